// The two operations that only read the chip: the blank check, interactive from its button
// or silent before a write, and the read of the whole chip into the image buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "image/image_buffer.h"
#include "operations/operation_frame.h"

namespace zelkor {

inline constexpr const char* kReadingPrefix = "Читаем адрес ";
inline constexpr const char* kBlankCheckingText = "Проверка чистоты...";
inline constexpr const char* kNotBlankText = "ПЗУ не чистая!";
inline constexpr const char* kBlankText = "ПЗУ чистая";
inline constexpr const char* kReadCountSuffix = " байт, отличных от FF.";

enum class BlankCheckMode { Interactive, Silent };

// The byte at which a blank check stopped, for a caller that names it.
struct NonBlankByte {
  std::uint16_t bufferOffset;
  std::uint8_t value;
};

// Leaves isBlank true only when the board answered, every byte read 0xFF and the counting
// check passed. firstNonBlank, when given, is set only when a byte other than 0xFF ended the
// check.
void BlankCheck(OperationContext& op, BlankCheckMode mode, bool& isBlank,
                std::optional<NonBlankByte>* firstNonBlank = nullptr);

// Replaces the chip's range of the buffer only when the whole scan has passed its counting
// check, so a failed read never leaves data the operator did not choose.
void ReadChip(OperationContext& op, ImageBytes& buffer);

}  // namespace zelkor
