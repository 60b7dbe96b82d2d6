#include "app/cli/words.h"

#include <libintl.h>

namespace zelkor::cli {

std::string Words::Text(const char* english) const {
  // The catalogue's entry for the empty text is its header.
  if (*english == '\0') return english;
  return translated_ ? ::dgettext(kTextDomain, english) : english;
}

std::string Words::Plural(const char* one, const char* many, unsigned long n) const {
  if (translated_) return ::dngettext(kTextDomain, one, many, n);
  return n == 1 ? one : many;
}

}  // namespace zelkor::cli
