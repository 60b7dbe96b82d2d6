/*
 * Builds the warning text about an earlier run that ended while the board was powered, choosing
 * between a voltage-step wording and a chip-write wording.
 */
#include "app/model/killed_run_text.h"

#include <fmt/format.h>

#include "app/shared/run_record_words.h"

namespace zelkor {

std::string KilledRunBoxText(const RunRecord& record) {
  const std::string began = LocalTimeText(record.began);
  const std::string port = PortText(record.base, record.device);
  if (record.operation == VoltageOperation::VoltageSteps) {
    return fmt::format(
        "Предыдущий запуск программы (процесс {}, начат {}) был прерван во время проверки "
        "напряжений платы через порт {}.\nПлата оставалась под напряжением до этого момента.",
        record.process.pid, began, port);
  }
  // Every other operation gets the write wording; a record without a chip names the chip with a
  // generic word.
  return fmt::format(
      "Предыдущий запуск программы (процесс {}, начат {}) был прерван во время записи "
      "микросхемы {} через порт {}.\nМикросхема в панели может оказаться записанной не "
      "полностью. Плата оставалась под напряжением до этого момента.",
      record.process.pid, began, record.chip ? ChipName(*record.chip) : "ПЗУ", port);
}

}  // namespace zelkor
