// The programming pulses of one write as the link's wait clock measured them: how many, how
// wide, and which ones fell outside the window the chip's datasheet allows. A pulse is timed
// from user space between two port writes, so anything that takes the processor away in
// between (an interrupt, the scheduler, a page fault, a virtual machine's host) stretches it;
// a chip written with stretched pulses may still verify, and the operator must know.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelkor {

// The fast-programming tables of the 27C256/27C512 makers give the 100 us pulse as +-5 %; the
// 2 ms pulse of the NORMAL algorithm is held to the same share.
inline constexpr std::uint64_t kPulseTolerancePercent = 5;

struct PulseWindow {
  std::uint64_t lowNs = 0;
  std::uint64_t highNs = 0;

  bool Holds(std::uint64_t widthNs) const { return widthNs >= lowNs && widthNs <= highNs; }
};

PulseWindow WindowFor(std::uint16_t units);

// A pulse this many times its prescribed width or more held the chip at programming voltage
// far beyond its datasheet: the process was stopped or the machine paused inside it.
inline constexpr std::uint64_t kOverlongFactor = 10;

std::uint64_t OverlongFrom(std::uint16_t units);

struct StretchedPulse {
  std::uint32_t address;  // the chip address the pulse programmed
  std::uint64_t widthNs;
};

inline constexpr std::size_t kStretchedPulsesKept = 8;

// What a write's pulses came to, for the operator and the benchmark.
struct PulseFigures {
  std::uint16_t units = 0;  // the prescribed width, in delay units
  PulseWindow window;
  std::uint64_t count = 0;
  std::uint64_t minNs = 0;
  std::uint64_t p50Ns = 0;
  std::uint64_t p99Ns = 0;
  std::uint64_t p999Ns = 0;
  std::uint64_t maxNs = 0;
  std::uint64_t outside = 0;                  // pulses outside the window
  std::vector<StretchedPulse> firstOutside;   // the first of them, in the order given
  std::uint64_t overlongFromNs = 0;           // the width from which a pulse is overlong
  std::uint64_t overlong = 0;                 // pulses at least kOverlongFactor times the width
  std::vector<StretchedPulse> firstOverlong;  // the first of them, in the order given

  bool AllInside() const { return outside == 0; }
};

// Collects the widths of one write's pulses. Recording a pulse costs a few additions and never
// allocates: the histogram is made when the audit is, before the first pulse.
class PulseAudit {
 public:
  explicit PulseAudit(std::uint16_t units);

  void Record(std::uint32_t address, std::uint64_t widthNs);
  PulseFigures Figures() const;

 private:
  std::uint64_t Percentile(std::uint64_t perThousand) const;

  std::uint16_t units_;
  PulseWindow window_;
  std::vector<std::uint32_t> bins_;
  std::uint64_t count_ = 0;
  std::uint64_t minNs_ = 0;
  std::uint64_t maxNs_ = 0;
  std::uint64_t outside_ = 0;
  std::array<StretchedPulse, kStretchedPulsesKept> firstOutside_{};
  std::uint64_t overlongFromNs_;
  std::uint64_t overlong_ = 0;
  std::array<StretchedPulse, kStretchedPulsesKept> firstOverlong_{};
};

}  // namespace zelkor
