#include "image_files/image_placement.h"

#include <srecord/input/filter.h>
#include <srecord/input/filter/fill.h>
#include <srecord/input/filter/offset.h>
#include <srecord/input/filter/split.h>
#include <srecord/interval.h>
#include <srecord/record.h>

#include <boost/make_shared.hpp>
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
  return Reporting(
      srecord::input_filter_fill::create(in, placement.FillByte(), srecord::interval(0, chipSize)),
      faults);
}

}  // namespace zelkor
