// A file name on the terminal as ls shows it (its shell-escape quoting): a name that needs
// nothing is shown as it is; one with a space or a character the shell reads is put in single
// quotes; a control character (a line feed, a tab, an escape) is written as $'\n' between
// them, so that the name stays on its line and can be pasted back into a shell.
#pragma once

#include <string>

namespace zelkor::cli {

std::string QuotedName(const std::string& name);

}  // namespace zelkor::cli
