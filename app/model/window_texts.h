// The window's words for what the operations tell the operator: the texts its operators know,
// byte for byte, with the buffer line's texts beside them.
#pragma once

#include <cstdint>
#include <string>

#include "line_protocol/operator_message.h"

namespace zelkor {

inline constexpr const char* kBufferEmptyText = "Буфер пустой (0FFh)";
inline constexpr const char* kBufferFromChipText = "В буфере данные, считанные из ПЗУ";
inline constexpr const char* kBufferFromFilePrefix = "В буфере данные из файла ";
inline constexpr const char* kBufferSavedPrefix = ", сохранены в файл ";
inline constexpr const char* kBufferWrittenSuffix = ", записаны в ПЗУ";

// The window's own text for what the operations tell.
std::string WindowText(const OperatorMessage& message);
std::string WindowText(const StatusReport& status);
std::string WindowText(Question question);

}  // namespace zelkor
