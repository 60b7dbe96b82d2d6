// A board link's settings changed for a while and put back: a tap between the link and the
// board, waits held on a test's clock, pauses at the safe points.
#pragma once

#include "line_protocol/board_link.h"

namespace zelkor::testing {

class TappedLink {
 public:
  TappedLink(BoardLink& link, Port& tap) : link_(link), before_(link.Ports()) { link_.Attach(tap); }
  ~TappedLink() { link_.Attach(before_); }
  TappedLink(const TappedLink&) = delete;
  TappedLink& operator=(const TappedLink&) = delete;

 private:
  BoardLink& link_;
  Port& before_;
};

class HeldWaits {
 public:
  HeldWaits(BoardLink& link, WaitClock& clock, ClockHold hold = ClockHold::Alone)
      : link_(link), before_(link.Clock()), beforeHold_(link.Hold()) {
    link_.HoldWaitsTo(&clock, hold);
  }
  ~HeldWaits() { link_.HoldWaitsTo(before_, beforeHold_); }
  HeldWaits(const HeldWaits&) = delete;
  HeldWaits& operator=(const HeldWaits&) = delete;

 private:
  BoardLink& link_;
  WaitClock* before_;
  ClockHold beforeHold_;
};

class PacedLink {
 public:
  PacedLink(BoardLink& link, SafePointPauses& pauses) : link_(link), before_(link.Pauses()) {
    link_.PaceWith(&pauses);
  }
  ~PacedLink() { link_.PaceWith(before_); }
  PacedLink(const PacedLink&) = delete;
  PacedLink& operator=(const PacedLink&) = delete;

 private:
  BoardLink& link_;
  SafePointPauses* before_;
};

}  // namespace zelkor::testing
