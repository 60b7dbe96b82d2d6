#include "app/cli/user_language.h"

#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <system_error>

#include "app/cli/words.h"

namespace zelkor::cli {

namespace {

constexpr const char* kInstalledLocaleDir = ZELKOR_INSTALLED_LOCALE_DIR;

// Whether dir holds <language>/LC_MESSAGES/<domain>.mo for some language.
bool HoldsCatalogue(const std::filesystem::path& dir) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return false;
  const std::string file = std::string(kTextDomain) + ".mo";
  for (const auto& language : std::filesystem::directory_iterator(dir, error)) {
    if (std::filesystem::is_regular_file(language.path() / "LC_MESSAGES" / file, error)) {
      return true;
    }
  }
  return false;
}

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

std::filesystem::path CatalogueDirectory(const std::string& named,
                                         const std::filesystem::path& programDirectory,
                                         const std::filesystem::path& installed) {
  if (!named.empty()) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(named, error);
    return error ? std::filesystem::path(named) : absolute;
  }
  if (!programDirectory.empty() && HoldsCatalogue(programDirectory / "locale")) {
    return programDirectory / "locale";
  }
  return installed;
}

void SetUpUserLanguage() {
  // LC_NUMERIC and the rest stay "C": a count or an address reads the same in every language.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // Not taken from the environment of a program run with raised privileges.
  const char* named = ::secure_getenv("ZELKOR_LOCALE_DIR");
  const std::filesystem::path dir =
      CatalogueDirectory(named != nullptr ? named : "", ProgramDirectory(), kInstalledLocaleDir);
  ::bindtextdomain(kTextDomain, dir.c_str());
  // Its texts come out in UTF-8 whatever character set the locale names, as everything else
  // zelkor-cli writes. Words names the domain on every call: it need not be the default one.
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace zelkor::cli
