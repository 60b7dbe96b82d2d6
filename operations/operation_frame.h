// The frame every chip operation runs in: the opening with its board search, the chip's
// power-up, the 16384-step address scan with its status line and gauge, the counting check,
// and the closing. The operations compose these phases; the scan's variants are parameters.
#pragma once

#include <cstdint>
#include <functional>

#include "line_protocol/chip_geometry.h"
#include "line_protocol/line_protocol.h"
#include "line_protocol/operation_feedback.h"
#include "operations/operation_outcome.h"

namespace zelkor {

inline constexpr int kStatusEverySteps = 256;

// What a chip operation does when its opening's search finds the board faulty (its data latch
// failing the safe state's load): the window goes on with its sequence and names the fault at
// the end; the command line ends the operation there, before any verdict on the chip.
enum class OpeningFault { GoesOn, EndsOperation };

// What an operation works with: the board, the operator and the window's fields it uses.
struct OperationContext {
  LineProtocol& line;
  OperationFeedback& feedback;
  const Chip& chipType;
  bool& lastStepChanged;
  OpeningFault openingFault = OpeningFault::GoesOn;
};

// The access made at one sub-address, given its scan value; false stops the scan at once.
using SubAddressAccess = std::function<bool(std::uint16_t scanValue)>;

struct ScanVariant {
  Pass pass;
  bool statusEvery256 = true;
  bool outputsOnAtStepStart = true;
  bool closingStatusLine = true;
  SubAddressAccess access;
};

// Interrupted: a termination request ended the scan at the start of a step, as a failed
// access would, with no message.
enum class ScanOutcome { Completed, AccessStopped, CountError, Interrupted };

// ScanIndex x StepBytes within the buffer's 64 KiB: the bytes handled so far.
std::uint16_t ScanAddress(int scanIndex, int stepBytes);

// Opening, the initialising status, board search; false when no board answered, or when the
// board answered faulty and the operation ends at such a fault.
bool OpenOperation(OperationContext& op);

// True where the opening's search found the board faulty and the operation ends there.
bool EndedAtOpening(const OperationContext& op);

// Supply 5 V with its settle, chip enable low, counter synchronised, gauge range 16383.
void PowerUpForReading(OperationContext& op);

// What a scan's own ending says; a stopped access has its own reason (a byte, or a board
// fault the line protocol notes), so it says Done, as a completed scan does.
Outcome OutcomeOf(ScanOutcome scan);

ScanOutcome RunAddressScan(OperationContext& op, const ScanVariant& variant);

// The operation's outcome as its own steps decided it, unless something weighs more: a
// termination request, then the first board fault the line protocol saw.
Outcome FinalOutcome(const OperationContext& op, Outcome own);

// The operation's closing stage; its power-down follows.
void CloseOperation(OperationContext& op);

// The power-down of the operations that only read: programming voltage, then supply, off;
// nothing where the line protocol leaves an unfound board alone.
void PowerDownAfterReading(OperationContext& op);

}  // namespace zelkor
