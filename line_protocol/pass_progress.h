// How far an operation has come, as values: the pass under way, its steps done and its steps
// in all. zelkor-cli draws its progress line from it; the window's gauge keeps its own calls.
#pragma once

namespace zelkor {

// The passes an operation reports its progress in.
enum class Pass {
  BlankCheck,
  Read,
  Programming,  // the NORMAL algorithm's one pass
  RapidPhase1,
  RapidPhase2,
  Verify,
  CounterTest,
  LatchTest,
  VoltageCheck,
  DelayTest,
};
inline constexpr int kPasses = static_cast<int>(Pass::DelayTest) + 1;

// step of steps done; step == steps when the pass has completed.
struct PassProgress {
  Pass pass;
  int step;
  int steps;
};

}  // namespace zelkor
