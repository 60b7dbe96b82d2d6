// The faults the line protocol itself sees on the board, kept as values so that an operation
// can tell what went wrong without reading what the operator was shown.
#pragma once

namespace zelkor {

enum class BoardFault {
  NoBoard,     // the counter answered at neither port address
  LatchFault,  // a byte loaded into the data latch did not read back
};

}  // namespace zelkor
