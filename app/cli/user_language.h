// The language zelkor-cli speaks in, taken from the environment as every program of the
// system takes it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from the catalogue of kTextDomain.
#pragma once

#include <filesystem>
#include <string>

namespace zelkor::cli {

// First thing in main: the user's language for messages and character set, and where the
// catalogue is. Numbers, addresses and byte counts keep the C locale's form in every locale.
void SetUpUserLanguage();

// The directory of the catalogues: the one named (ZELKOR_LOCALE_DIR) if any; else the
// "locale" directory beside the program when it holds a catalogue of the text domain, as in
// the build tree; else the installed one.
std::filesystem::path CatalogueDirectory(const std::string& named,
                                         const std::filesystem::path& programDirectory,
                                         const std::filesystem::path& installed);

}  // namespace zelkor::cli
