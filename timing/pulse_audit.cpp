#include "timing/pulse_audit.h"

#include <algorithm>
#include <bit>

#include "timing/wait_clock.h"

namespace zelkor {

namespace {

// Widths go into a histogram of 1024 bins for each power of two, exact below 2048 ns: the
// percentiles come out within a tenth of a percent of the width, 0.06 us at 100 us.
constexpr unsigned kSubBits = 10;
constexpr std::uint64_t kSubBins = std::uint64_t{1} << kSubBits;
constexpr std::uint64_t kExactBins = 2 * kSubBins;
// Anything from about 18 minutes up shares the last bin; the maximum stays exact.
constexpr unsigned kLargestShift = 30;
constexpr std::size_t kBins = kExactBins + kLargestShift * kSubBins;
constexpr std::uint64_t kPercent = 100;
constexpr std::uint64_t kPerThousand = 1000;

std::size_t BinOf(std::uint64_t widthNs) {
  if (widthNs < kExactBins) return static_cast<std::size_t>(widthNs);
  const unsigned shift = std::min<unsigned>(std::bit_width(widthNs) - 1 - kSubBits, kLargestShift);
  const std::uint64_t top = std::min(widthNs >> shift, kExactBins - 1);
  return static_cast<std::size_t>(kExactBins + (shift - 1) * kSubBins + (top - kSubBins));
}

// The middle of a bin: its lowest width plus half its span.
std::uint64_t MiddleOf(std::size_t bin) {
  if (bin < kExactBins) return bin;
  const std::uint64_t above = bin - kExactBins;
  const unsigned shift = static_cast<unsigned>(above / kSubBins) + 1;
  const std::uint64_t low = (kSubBins + above % kSubBins) << shift;
  return low + (std::uint64_t{1} << shift) / 2;
}

}  // namespace

PulseWindow WindowFor(std::uint16_t units) {
  const std::uint64_t nominal = units * kNanosecondsPerUnit;
  return {nominal * (kPercent - kPulseTolerancePercent) / kPercent,
          nominal * (kPercent + kPulseTolerancePercent) / kPercent};
}

std::uint64_t OverlongFrom(std::uint16_t units) {
  return units * kNanosecondsPerUnit * kOverlongFactor;
}

PulseAudit::PulseAudit(std::uint16_t units)
    : units_(units),
      window_(WindowFor(units)),
      bins_(kBins, 0),
      overlongFromNs_(OverlongFrom(units)) {}

void PulseAudit::Record(std::uint32_t address, std::uint64_t widthNs) {
  ++bins_[BinOf(widthNs)];
  minNs_ = count_ == 0 ? widthNs : std::min(minNs_, widthNs);
  maxNs_ = std::max(maxNs_, widthNs);
  ++count_;
  if (window_.Holds(widthNs)) return;
  if (outside_ < kStretchedPulsesKept) firstOutside_[outside_] = {address, widthNs};
  ++outside_;
  if (widthNs < overlongFromNs_) return;
  if (overlong_ < kStretchedPulsesKept) firstOverlong_[overlong_] = {address, widthNs};
  ++overlong_;
}

// The width at or below which the given thousandths of the pulses lie.
std::uint64_t PulseAudit::Percentile(std::uint64_t perThousand) const {
  const std::uint64_t rank =
      std::max<std::uint64_t>(1, (count_ * perThousand + kPerThousand - 1) / kPerThousand);
  std::uint64_t seen = 0;
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
    seen += bins_[bin];
    if (seen >= rank) return std::clamp(MiddleOf(bin), minNs_, maxNs_);
  }
  return maxNs_;
}

PulseFigures PulseAudit::Figures() const {
  PulseFigures figures;
  figures.units = units_;
  figures.window = window_;
  figures.count = count_;
  figures.outside = outside_;
  figures.overlongFromNs = overlongFromNs_;
  figures.overlong = overlong_;
  if (count_ == 0) return figures;
  figures.minNs = minNs_;
  figures.p50Ns = Percentile(500);
  figures.p99Ns = Percentile(990);
  figures.p999Ns = Percentile(999);
  figures.maxNs = maxNs_;
  const std::size_t kept = std::min<std::size_t>(outside_, kStretchedPulsesKept);
  figures.firstOutside.assign(firstOutside_.begin(), firstOutside_.begin() + kept);
  const std::size_t keptOverlong = std::min<std::size_t>(overlong_, kStretchedPulsesKept);
  figures.firstOverlong.assign(firstOverlong_.begin(), firstOverlong_.begin() + keptOverlong);
  return figures;
}

}  // namespace zelkor
