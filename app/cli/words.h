// zelkor-cli's words: the user's language, from the catalogue of kTextDomain. The JSON object
// speaks English whatever the locale, so scripts read the same words everywhere.
#pragma once

#include "app/shared/words.h"

namespace zelkor::cli {

// The catalogue's name: zelkor.mo under <locale dir>/<language>/LC_MESSAGES.
inline constexpr const char* kTextDomain = "zelkor";

using zelkor::Marked;
using zelkor::Words;

// The catalogue of the locale the environment names, once SetUpUserLanguage() ran: the one
// place zelkor-cli calls gettext.
Words LocaleWords();

}  // namespace zelkor::cli
