// What zelkor-cli tells the script that ran it.
#pragma once

namespace zelkor::cli {

inline constexpr int kExitDone = 0;        // done, and verified where the command verifies
inline constexpr int kExitDiffers = 1;     // the chip differs, is not blank or cannot be programmed
inline constexpr int kExitBadUsage = 2;    // a bad command line or a bad image file
inline constexpr int kExitBoardFault = 3;  // no board answered, or the board is faulty
inline constexpr int kExitInterrupted = 4;  // a termination signal ended the command

}  // namespace zelkor::cli
