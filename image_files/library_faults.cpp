#include "image_files/library_faults.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace zelkor {

namespace {

// Longer messages are cut: the file's name and line come first and survive.
constexpr std::size_t kMessageChars = 512;
constexpr const char* kWarningMark = ": warning: ";

// What the library only warns about yet is harmless: S-record files without the optional
// header or start-address record. Every other warning refuses the file.
constexpr std::array kHarmlessWarnings{"no header record", "no execution start address record"};

constexpr const char* kWarningWord = "warning: ";

std::string Formatted(const char* format, va_list args) {
  std::array<char, kMessageChars> text{};
  std::vsnprintf(text.data(), text.size(), format, args);
  return text.data();
}

// "12: the rest" as the library puts a line in front of its words; 0 where it puts none.
struct Located {
  long line = 0;
  std::string text;
};

Located LineInFront(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    ++digits;
  }
  if (digits == 0 || text.compare(digits, 2, ": ") != 0) return {0, text};
  return {std::strtol(text.c_str(), nullptr, 10), text.substr(digits + 2)};
}

std::string WithoutPrefix(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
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
  if (!kept_) kept_ = Fault(lastMessage_, ImageFileProblemKind::Records);
  if (holding_ || std::uncaught_exceptions() > 0) return;
  throw BadImageFile(*kept_);
}

void LibraryFaults::ThrowAnyKept() const {
  if (kept_) throw BadImageFile(*kept_);
  if (auto warning = RefusingWarning()) throw BadImageFile(std::move(*warning));
}

void LibraryFaults::Refuse(ImageFileProblem problem) const {
  problem.file = fileName_;
  throw BadImageFile(std::move(problem));
}

long LibraryFaults::LineOf(const srecord::input& in) const {
  return LineInFront(WithoutPrefix(in.filename_and_line() + ": ", standIn_ + ": ")).line;
}

ImageFileProblem LibraryFaults::Fault(const std::string& text, ImageFileProblemKind kind) const {
  const Located located = LineInFront(WithoutPrefix(text, fileName_ + ": "));
  ImageFileProblem problem{kind, fileName_};
  problem.line = located.line;
  problem.detail = WithoutPrefix(located.text, kWarningWord);
  return problem;
}

std::optional<ImageFileProblem> LibraryFaults::RefusingWarning() const {
  for (const std::string& warning : warnings_) {
    const bool harmless =
        std::any_of(kHarmlessWarnings.begin(), kHarmlessWarnings.end(),
                    [&](const char* known) { return warning.find(known) != std::string::npos; });
    // The library calls it a warning, but here it refuses the file.
    if (!harmless) return Fault(warning, ImageFileProblemKind::RecordsWarning);
  }
  return std::nullopt;
}

}  // namespace zelkor
