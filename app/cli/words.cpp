#include "app/cli/words.h"

#include <libintl.h>
#include <locale.h>

#include <cstring>

namespace zelkor::cli {

namespace {

// Only an ASCII capital is lowered: a capital of another script is left as the locale has it.
std::string AsReason(std::string text) {
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
    text.front() = static_cast<char>(text.front() - 'A' + 'a');
  }
  return text;
}

// gettext gives a catalogue's header for the empty text, and nothing where no catalogue of the
// user's language is found: zelkor-cli then speaks English, its reasons included.
bool CatalogueFound() {
  const char* header = ::dgettext(kTextDomain, "");
  return header != nullptr && *header != '\0';
}

}  // namespace

std::string Words::Text(const char* english) const {
  // The catalogue's entry for the empty text is its header.
  if (*english == '\0') return english;
  return translated_ ? ::dgettext(kTextDomain, english) : english;
}

std::string Words::Plural(const char* one, const char* many, unsigned long n) const {
  if (translated_) return ::dngettext(kTextDomain, one, many, n);
  return n == 1 ? one : many;
}

std::string Words::SystemText(int errorNumber) const {
  if (translated_ && CatalogueFound()) return AsReason(std::strerror(errorNumber));
  static const locale_t english = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return AsReason(english ? ::strerror_l(errorNumber, english) : std::strerror(errorNumber));
}

}  // namespace zelkor::cli
