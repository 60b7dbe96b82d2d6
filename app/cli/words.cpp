// The catalogue zelkor-cli looks its words up in, through gettext.
#include "app/cli/words.h"

#include <libintl.h>

#include <cstring>

#include "app/cli/locale_charset.h"
#include "app/cli/quoted_name.h"

namespace zelkor::cli {

namespace {

// gettext gives a catalogue's header for the empty text, and nothing where no catalogue of the
// user's language is found: zelkor-cli then speaks English, its reasons included.
bool CatalogueFound() {
  // Named, not written in the call, so that the extraction of the texts passes it by.
  constexpr const char* kHeaderEntry = "";
  const char* header = ::dgettext(kTextDomain, kHeaderEntry);
  return header != nullptr && *header != '\0';
}

class LocaleCatalogue final : public Catalogue {
 public:
  std::string Text(const char* english) const override {
    return InLocaleCharset(::dgettext(kTextDomain, english));
  }
  std::string Plural(const char* one, const char* many, unsigned long n) const override {
    return InLocaleCharset(::dngettext(kTextDomain, one, many, n));
  }
  std::optional<std::string> SystemText(int errorNumber) const override {
    if (!CatalogueFound()) return std::nullopt;
    return std::strerror(errorNumber);
  }
  std::string Name(const std::string& name) const override { return QuotedName(name); }
};

}  // namespace

Words LocaleWords() {
  static const LocaleCatalogue catalogue;
  return Words::Of(catalogue);
}

}  // namespace zelkor::cli
