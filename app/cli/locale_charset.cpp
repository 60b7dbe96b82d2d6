#include "app/cli/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zelkor::cli {

namespace {

constexpr std::string_view kUtf8 = "UTF-8";
// What a character stands for where the character set has no room for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kStandIns{{
    {"\u2013", "-"},   // en dash
    {"\u2014", "-"},   // em dash
    {"\u2212", "-"},   // minus
    {"\u00B5", "u"},   // micro: "us"
    {"\u00AB", "\""},  // guillemets
    {"\u00BB", "\""},
    {"\u2026", "..."},  // ellipsis
}};
constexpr std::string_view kUnknown = "?";
constexpr std::size_t kRoomPerByte = 4;

// The bytes of the UTF-8 character that text starts with, at least one.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return std::min(length, text.size());
}

std::string_view StandInFor(std::string_view character) {
  for (const auto& [shown, standIn] : kStandIns) {
    if (shown == character) return standIn;
  }
  return kUnknown;
}

// An iconv descriptor, closed when it goes.
class Converter {
 public:
  explicit Converter(const char* charset) : cd_(::iconv_open(charset, kUtf8.data())) {}
  ~Converter() {
    if (Opened()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // As much of text as converts, appended to out; how many bytes of text it took.
  std::size_t Convert(std::string_view text, std::string& out) {
    std::string room(text.size() * kRoomPerByte, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* put = room.data();
    std::size_t putLeft = room.size();
    ::iconv(cd_, &in, &inLeft, &put, &putLeft);
    out.append(room.data(), room.size() - putLeft);
    return text.size() - inLeft;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string InLocaleCharset(std::string_view utf8) {
  const char* charset = ::nl_langinfo(CODESET);
  if (charset == nullptr || kUtf8 == charset) return std::string(utf8);
  Converter converter(charset);
  if (!converter.Opened()) return std::string(utf8);
  std::string out;
  while (!utf8.empty()) {
    utf8.remove_prefix(converter.Convert(utf8, out));
    if (utf8.empty()) break;
    // A character the set has no room for, or a broken one.
    const std::size_t length = CharacterLength(utf8);
    converter.Convert(StandInFor(utf8.substr(0, length)), out);
    utf8.remove_prefix(length);
  }
  return out;
}

}  // namespace zelkor::cli
