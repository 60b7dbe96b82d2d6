// The language a program speaks in on a terminal. Its texts are English in the source, marked
// for the catalogue by the calls below (xgettext keywords Text, Plural:1,2, Format and
// FormatPlural:1,2, Marked, MarkedPlural:1,2), and come out in the user's language where a
// catalogue has them. The window's programs speak English() alone: they never look a word up, so
// that nothing they say depends on a catalogue.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

namespace zelkor {

// Where a language's words are found.
class Catalogue {
 public:
  virtual ~Catalogue() = default;
  // The translation, or the English itself where the catalogue has none.
  virtual std::string Text(const char* english) const = 0;
  virtual std::string Plural(const char* one, const char* many, unsigned long n) const = 0;
  // The system's own sentence for an errno in the catalogue's language; none where the
  // catalogue's language is not to be spoken, so that a reason stays in the line's language.
  virtual std::optional<std::string> SystemText(int errorNumber) const = 0;
  // A file name as the reader of these words is shown it; the name itself unless the
  // catalogue's reader needs it otherwise.
  virtual std::string Name(const std::string& name) const { return name; }
};

class Words {
 public:
  // The English of the source, whatever the locale.
  static Words English() { return Words(nullptr); }
  // The words of a catalogue that lives as long as they are used.
  static Words Of(const Catalogue& catalogue) { return Words(&catalogue); }

  std::string Text(const char* english) const;
  std::string Plural(const char* one, const char* many, unsigned long n) const;
  // The system's own words for an errno, as a reason in the middle of a line: "no space left
  // on device". English from the C locale, or the user's locale's own words.
  std::string SystemText(int errorNumber) const;
  // The same words as the system writes them, its capital kept: "No space left on device".
  std::string SystemSentence(int errorNumber) const;
  // A file name within a line: exact in English, as the JSON object and the window take it;
  // in the user's words on a terminal, quoted where it would otherwise not stay one line.
  std::string Name(const std::string& name) const;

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
  explicit Words(const Catalogue* catalogue) : catalogue_(catalogue) {}
  const Catalogue* catalogue_;  // none: the source's English
};

// Marks a text for the catalogue where it is only named, to be said later through Words.
constexpr const char* Marked(const char* english) {
  return english;
}

// A text with a form for one and one for many, named for the catalogue; many is empty where
// the text takes no count.
struct PluralText {
  const char* one = nullptr;
  const char* many = nullptr;
};
constexpr PluralText MarkedPlural(const char* one, const char* many) {
  return {one, many};
}

}  // namespace zelkor
