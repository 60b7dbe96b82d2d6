// The window's box for an earlier run that was killed while it had programming voltage on
// the board: shown before the ports are opened, in the window's language.
#pragma once

#include <string>

#include "app/shared/run_record.h"

namespace zelkor {

std::string KilledRunBoxText(const RunRecord& record);

}  // namespace zelkor
