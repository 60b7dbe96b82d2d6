#include "app/shared/words.h"

#include <locale.h>

#include <cstring>

namespace zelkor {

namespace {

// Only an ASCII capital is lowered: a capital of another script is left as the locale has it.
std::string AsReason(std::string text) {
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
    text.front() = static_cast<char>(text.front() - 'A' + 'a');
  }
  return text;
}

std::string EnglishSystemText(int errorNumber) {
  static const locale_t english = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return english ? ::strerror_l(errorNumber, english) : std::strerror(errorNumber);
}

}  // namespace

std::string Words::Text(const char* english) const {
  // A catalogue's entry for the empty text is its header.
  if (*english == '\0') return english;
  return catalogue_ ? catalogue_->Text(english) : english;
}

std::string Words::Plural(const char* one, const char* many, unsigned long n) const {
  if (catalogue_) return catalogue_->Plural(one, many, n);
  return n == 1 ? one : many;
}

std::string Words::SystemText(int errorNumber) const {
  return AsReason(SystemSentence(errorNumber));
}

std::string Words::SystemSentence(int errorNumber) const {
  std::optional<std::string> said = catalogue_ ? catalogue_->SystemText(errorNumber) : std::nullopt;
  return said ? *std::move(said) : EnglishSystemText(errorNumber);
}

std::string Words::Name(const std::string& name) const {
  return catalogue_ ? catalogue_->Name(name) : name;
}

}  // namespace zelkor
