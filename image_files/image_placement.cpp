#include "image_files/image_placement.h"

#include <srecord/input/filter.h>
#include <srecord/input/filter/fill.h>
#include <srecord/input/filter/offset.h>
#include <srecord/input/filter/split.h>
#include <srecord/interval.h>
#include <srecord/record.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstdlib>

#include "image/image_buffer.h"
#include "image_files/library_faults.h"

namespace zelkor {

namespace {

constexpr unsigned kLaneWidth = 1;  // one byte of each bus word goes to this chip
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// libsrecord's offset filter wraps an address below 0 round to the top of its 32-bit space;
// such data would then be refused with an address the file never had. This names it as the
// negative address the offset gave it.
class BelowZeroGuard final : public srecord::input_filter {
 public:
  BelowZeroGuard(const srecord::input::pointer& deeper, std::int64_t offset,
                 const LibraryFaults& faults)
      : srecord::input_filter(deeper), offset_(offset), faults_(faults) {}

  bool read(srecord::record& record) override {
    if (!srecord::input_filter::read(record)) return false;
    if (record.get_type() != srecord::record::type_data || offset_ >= 0) return true;
    const std::uint64_t fileAddress = (record.get_address() - offset_) % kAddressSpace;
    const std::int64_t first = static_cast<std::int64_t>(fileAddress) + offset_;
    if (first < 0) {
      ImageFileProblem problem{ImageFileProblemKind::DataBeforeChip, {}};
      problem.line = faults_.LineOf(*this);
      problem.first = first;
      problem.last = first + static_cast<std::int64_t>(record.get_length()) - 1;
      faults_.Refuse(problem);
    }
    return true;
  }

 private:
  std::int64_t offset_;
  const LibraryFaults& faults_;
};

// Data past the chip's last byte is refused with the whole span of the file's data beyond
// it, not the first record's alone, and with the offset that would place all the file's data
// in the chip: both take the file to its end. The line named is that of the first record
// beyond.
class BeyondChipGuard final : public srecord::input_filter {
 public:
  BeyondChipGuard(const srecord::input::pointer& deeper, std::uint32_t chipSize,
                  const ImagePlacement& placement, const LibraryFaults& faults)
      : srecord::input_filter(deeper),
        chipSize_(chipSize),
        placement_(placement),
        faults_(faults) {}

  bool read(srecord::record& record) override {
    if (!srecord::input_filter::read(record)) return false;
    if (!Note(record) || End(record) <= chipSize_) return true;
    ImageFileProblem problem{ImageFileProblemKind::DataBeyondChip, {}};
    problem.line = faults_.LineOf(*this);
    problem.chipSize = chipSize_;
    std::uint64_t first = std::max<std::uint64_t>(record.get_address(), chipSize_);
    std::uint64_t last = End(record) - 1;
    for (srecord::record rest; srecord::input_filter::read(rest);) {
      if (!Note(rest) || End(rest) <= chipSize_) continue;
      first = std::min(first, std::max<std::uint64_t>(rest.get_address(), chipSize_));
      last = std::max(last, End(rest) - 1);
    }
    problem.first = static_cast<std::int64_t>(first);
    problem.last = static_cast<std::int64_t>(last);
    problem.fittingOffset = FittingOffset(lowest_, highest_, chipSize_, placement_);
    faults_.Refuse(problem);
  }

 private:
  static std::uint64_t End(const srecord::record& record) {
    return std::uint64_t{record.get_address()} + record.get_length();
  }

  // Takes a record's bytes into the span of the file's data; false for a record with none.
  bool Note(const srecord::record& record) {
    if (record.get_type() != srecord::record::type_data || record.get_length() == 0) {
      return false;
    }
    lowest_ = std::min<std::uint64_t>(lowest_, record.get_address());
    highest_ = std::max(highest_, End(record) - 1);
    return true;
  }

  std::uint32_t chipSize_;
  ImagePlacement placement_;
  const LibraryFaults& faults_;
  std::uint64_t lowest_ = UINT64_MAX;
  std::uint64_t highest_ = 0;
};

// Once the file has said it has no more records it is never asked again: the fill filter asks
// on every call, and a file reader would go on counting lines past its end record.
class StopAtEnd final : public srecord::input_filter {
 public:
  explicit StopAtEnd(const srecord::input::pointer& deeper) : srecord::input_filter(deeper) {}

  bool read(srecord::record& record) override {
    if (ended_) return false;
    ended_ = !srecord::input_filter::read(record);
    return !ended_;
  }

 private:
  bool ended_ = false;
};

srecord::input::pointer Reporting(srecord::input::pointer in, LibraryFaults& faults) {
  in->set_quit(faults);
  return in;
}

}  // namespace

std::uint8_t ImagePlacement::FillByte() const {
  return fill.value_or(kErasedByte);
}

std::optional<std::int64_t> FittingOffset(std::uint64_t lowest, std::uint64_t highest,
                                          std::uint32_t chipSize, const ImagePlacement& placement) {
  if (lowest > highest || highest - lowest >= chipSize) return std::nullopt;
  const std::uint64_t chips = lowest / chipSize;
  const std::uint64_t move = chips == highest / chipSize ? chips * chipSize : lowest;
  // A chip address is a file address divided by the lanes: the file moves lanes times as far.
  const std::int64_t lanes = placement.lane ? placement.lane->count : 1;
  // No further below 0 than the file's own address: within the offsets the filter takes.
  return placement.offset - static_cast<std::int64_t>(move) * lanes;
}

std::optional<ImageLane> ParseLane(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string first = text.substr(0, slash), second = text.substr(slash + 1);
  char* end = nullptr;
  const long index = std::strtol(first.c_str(), &end, 10);
  if (first.empty() || *end != '\0') return std::nullopt;
  const long count = std::strtol(second.c_str(), &end, 10);
  if (second.empty() || *end != '\0') return std::nullopt;
  if ((count != 2 && count != 4) || index < 0 || index >= count) return std::nullopt;
  return ImageLane{static_cast<unsigned>(index), static_cast<unsigned>(count)};
}

srecord::input::pointer PlaceInput(const srecord::input::pointer& file,
                                   const ImagePlacement& placement, std::uint32_t chipSize,
                                   LibraryFaults& faults) {
  Reporting(file, faults);
  srecord::input::pointer in = Reporting(boost::make_shared<StopAtEnd>(file), faults);
  if (placement.offset != 0) {
    in = Reporting(srecord::input_filter_offset::create(in, static_cast<long>(placement.offset)),
                   faults);
    in = Reporting(boost::make_shared<BelowZeroGuard>(in, placement.offset, faults), faults);
  }
  if (placement.lane) {
    in = Reporting(srecord::input_filter_split::create(in, static_cast<int>(placement.lane->count),
                                                       static_cast<int>(placement.lane->index),
                                                       static_cast<int>(kLaneWidth)),
                   faults);
  }
  in = Reporting(boost::make_shared<BeyondChipGuard>(in, chipSize, placement, faults), faults);
  return Reporting(
      srecord::input_filter_fill::create(in, placement.FillByte(), srecord::interval(0, chipSize)),
      faults);
}

}  // namespace zelkor
