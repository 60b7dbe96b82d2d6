// zelkor-cli's words in the character set the user's locale names (nl_langinfo(CODESET)): the
// catalogue and the source's English are UTF-8, a terminal under ru_RU.KOI8-R or the C locale
// is not.
#pragma once

#include <string>
#include <string_view>

namespace zelkor::cli {

// utf8 as the locale's character set writes it. A character that the set cannot show becomes
// its ASCII stand-in ("-" for a dash, "u" for micro, so that "µs" reads "us"), else "?".
std::string InLocaleCharset(std::string_view utf8);

}  // namespace zelkor::cli
