// The write: a silent blank check, the operator's word before a chip that is not blank is
// overwritten, the programming passes of the chosen algorithm at 6 V, and a verify pass at
// 5 V that counts every byte that does not read back as its image byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "image/image_buffer.h"
#include "link/pulse_audit.h"
#include "operations/operation_frame.h"

namespace zelkor {

inline constexpr const char* kOverwriteQuestion =
    "Микросхема содержит информацию, все равно записывать?";
inline constexpr const char* kNormalPrefix = "Пишем адрес ";
inline constexpr const char* kRapidPhase1Prefix = "Фаза 1, программирование ";
inline constexpr const char* kRapidPhase2Prefix = "Фаза 2, проверка и восстановление ";
inline constexpr const char* kVerifyPrefix = "Проверка адреса ";
inline constexpr const char* kNotProgrammableText = "ПЗУ не программируется!";
inline constexpr const char* kWrittenWithoutErrorsText = "ПЗУ записана без ошибок.";
inline constexpr const char* kMismatchPrefix = "Обнаружено ";
inline constexpr const char* kMismatchSuffix = " неверно записанных байт.";

// Phase 2 declares a byte unprogrammable at this attempt, after nine verifications.
inline constexpr int kRapidGiveUpAttempt = 10;

enum class WriteAlgorithm { Normal, Rapid };

// How a write ended, for callers that act on it (the window only shows the messages).
enum class WriteOutcome {
  Verified,         // every byte read back as its image byte
  Mismatches,       // the verify pass counted bytes that differ
  NotProgrammable,  // a byte resisted all of phase 2's pulses
  Refused,          // the chip was not blank and the operator did not answer Yes
  Stopped,          // a latch fault or a counting error ended a pass
  Interrupted,      // a termination request ended it at an address step
};

// A byte of the verify pass that did not read back as its image byte.
using MismatchSeen =
    std::function<void(std::uint16_t bufferOffset, std::uint8_t expected, std::uint8_t read)>;

struct WriteRequest {
  const ImageBytes& image;
  // Read once, at the end of the programming power-up.
  std::function<WriteAlgorithm()> algorithm;
  // The blank check in its silent mode, which leaves its verdict in isBlank.
  std::function<void()> silentBlankCheck;
  const bool& isBlank;
  // Told of every mismatch the verify pass counts; may be empty.
  MismatchSeen mismatchSeen = {};
  // Where a clock is bound, given the widths of the write's pulses; may be null.
  std::optional<PulseFigures>* pulseFigures = nullptr;
};

WriteOutcome WriteChip(OperationContext& op, const WriteRequest& request);

}  // namespace zelkor
