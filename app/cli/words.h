// The language zelkor-cli speaks in. Its texts are English in the source, marked for the
// catalogue by the calls below (xgettext keywords Text, Plural:1,2, Format and FormatPlural:1,2),
// and come out in the user's language where the catalogue has them. The JSON object speaks
// English whatever the locale, so scripts read the same words everywhere.
#pragma once

#include <fmt/format.h>

#include <string>
#include <utility>

namespace zelkor::cli {

// The catalogue's name: zelkor.mo under <locale dir>/<language>/LC_MESSAGES.
inline constexpr const char* kTextDomain = "zelkor";

class Words {
 public:
  // The English of the source, whatever the locale.
  static Words English() { return Words(false); }
  // The catalogue of the locale the environment names, once the program set it up.
  static Words OfLocale() { return Words(true); }

  std::string Text(const char* english) const;
  std::string Plural(const char* one, const char* many, unsigned long n) const;
  // The system's own words for an errno, as a reason in the middle of a line: "no space left
  // on device". English from the C locale, or the user's locale's own words.
  std::string SystemText(int errorNumber) const;

  // english holds fmt's named fields, e.g. "{count} bytes did not verify", so that a
  // translation may put them in its own order.
  template <typename... Fields>
  std::string Format(const char* english, Fields&&... fields) const {
    return fmt::format(fmt::runtime(Text(english)), std::forward<Fields>(fields)...);
  }
  template <typename... Fields>
  std::string FormatPlural(const char* one, const char* many, unsigned long n,
                           Fields&&... fields) const {
    return fmt::format(fmt::runtime(Plural(one, many, n)), std::forward<Fields>(fields)...);
  }

 private:
  explicit Words(bool translated) : translated_(translated) {}
  bool translated_;
};

// Marks a text for the catalogue where it is only named, to be said later through Words.
constexpr const char* Marked(const char* english) {
  return english;
}

}  // namespace zelkor::cli
