#include "app/cli/words.h"

#include <libintl.h>

namespace zelkor::cli {

std::string Words::Text(const char* english) const {
  return translated_ ? ::dgettext(kTextDomain, english) : english;
}

std::string Words::Plural(const char* one, const char* many, unsigned long n) const {
  if (translated_) return ::dngettext(kTextDomain, one, many, n);
  return n == 1 ? one : many;
}

}  // namespace zelkor::cli
