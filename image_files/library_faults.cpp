#include "image_files/library_faults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include "image_files/image_formats.h"

namespace zelkor {

namespace {

// Longer messages are cut: the file's name and line come first and survive.
constexpr std::size_t kMessageChars = 512;
constexpr const char* kWarningMark = ": warning: ";

// What the library only warns about yet is harmless: S-record files without the optional
// header or start-address record. Every other warning refuses the file.
constexpr std::array kHarmlessWarnings{"no header record", "no execution start address record"};

std::string Formatted(const char* format, va_list args) {
  std::array<char, kMessageChars> text{};
  std::vsnprintf(text.data(), text.size(), format, args);
  return text.data();
}

}  // namespace

LibraryFaults::LibraryFaults(std::string standIn, std::string fileName)
    : standIn_(std::move(standIn)), fileName_(std::move(fileName)) {}

void LibraryFaults::message_v(const char* format, va_list args) {
  std::string text = Formatted(format, args);
  if (text.rfind(standIn_, 0) == 0) text.replace(0, standIn_.size(), fileName_);
  if (text.find(kWarningMark) != std::string::npos) {
    warnings_.push_back(text);
  } else {
    lastMessage_ = text;
  }
}

void LibraryFaults::exit(int) {
  if (!kept_) kept_ = lastMessage_;
  if (holding_ || std::uncaught_exceptions() > 0) return;
  throw BadImageFile(*kept_);
}

void LibraryFaults::ThrowAnyKept() const {
  if (kept_) throw BadImageFile(*kept_);
  if (const auto warning = RefusingWarning()) throw BadImageFile(*warning);
}

namespace {

// The library's warning word, without the separator in front of it.
constexpr std::size_t kWarningWordStart = 2;

std::string RefusalOf(std::string warning) {
  if (const auto mark = warning.find(kWarningMark); mark != std::string::npos) {
    warning.erase(mark + kWarningWordStart,
                  std::char_traits<char>::length(kWarningMark) - kWarningWordStart);
  }
  return warning + "; the file is refused";
}

}  // namespace

std::optional<std::string> LibraryFaults::RefusingWarning() const {
  for (const std::string& warning : warnings_) {
    const bool harmless =
        std::any_of(kHarmlessWarnings.begin(), kHarmlessWarnings.end(),
                    [&](const char* known) { return warning.find(known) != std::string::npos; });
    // The library calls it a warning, but here it refuses the file: say so, not "warning".
    if (!harmless) return RefusalOf(warning);
  }
  return std::nullopt;
}

}  // namespace zelkor
