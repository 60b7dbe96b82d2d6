// zelkor-cli's Russian for a count: the noun, its adjective and its verb take the form the
// number asks for (one: 1, 21; few: 2-4, 22; many: 5-20, 0), and where the line is one of the
// window's, the form for many is the window's own text. Run on the simulated board under
// ru_RU.UTF-8, each line compared whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// Runs zelkor-cli under a Russian locale on the simulated board and compares its lines with the
// expected Russian text. Each CountCase is a command line together with the lines it must print.
// Image, DeadBytes and FlakyBytes put the counted bytes at kFirstAddress and every kStep after it,
// so a given count always names the same addresses. ExpectLines runs a case through RunRussian,
// splits both streams into lines with Lines, and looks each expected line up with Says. Each run
// may take up to 60 seconds.
constexpr std::chrono::seconds kRunLimit{60};
constexpr std::size_t kChipBytes = 32768;  // 27C256
// With kStep 0x10, the 22nd byte, the most any case asks for, sits at 0x100 + 21 × 0x10 = 0x250,
// well inside the chip.
constexpr std::uint32_t kFirstAddress = 0x100;
constexpr std::uint32_t kStep = 0x10;

// The nth address of a case's bytes.
std::string Address(std::size_t n) {
  char text[16];
  // n = 2 gives 0x0120: at least four hex digits with leading zeros, the form the expected lines
  // use for addresses.
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(kFirstAddress + n * kStep));
  return text;
}

struct CountCase {
  const char* what;
  std::vector<std::string> args;  // after --sim
  // Whole lines of its output or its standard error; one ending in "…" is the start of its line.
  std::vector<std::string> lines;
};

ProcessEnd RunRussian(const std::vector<std::string>& args) {
  std::vector<std::string> all{"--sim"};
  all.insert(all.end(), args.begin(), args.end());
  // LANGUAGE, LC_ALL and LC_MESSAGES are emptied because each takes precedence over LANG in
  // choosing the message language. If the caller's environment set any of them, it could override
  // ru_RU.
  const std::map<std::string, std::string> env{{"LANG", "ru_RU.UTF-8"},
                                               {"LANGUAGE", ""},
                                               {"LC_ALL", ""},
                                               {"LC_MESSAGES", ""},
                                               {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}};
  ChildProcess cli(ZELKOR_CLI_PATH, all, env);
  // The exit code is not checked here; the cases are judged by their lines alone.
  return cli.Wait(kRunLimit);
}

class CliRussianCountsTest : public TempDirTest {
 protected:
  // count bytes at kFirstAddress, kStep apart, hold value; the rest holds the fill.
  std::string Image(const std::string& name, std::uint8_t fill, std::size_t count,
                    std::uint8_t value) {
    // A count of 0 gives a chip wholly of fill, which is how zeros.bin and ones.bin are made.
    std::vector<std::uint8_t> bytes(kChipBytes, fill);
    for (std::size_t n = 0; n < count; ++n) bytes[kFirstAddress + n * kStep] = value;
    WriteFile(name, bytes);
    return PathOf(name);
  }

  // --dead-byte for count bytes that never clear the bits of mask.
  static std::vector<std::string> DeadBytes(std::size_t count, const char* mask) {
    std::vector<std::string> args;
    for (std::size_t n = 0; n < count; ++n) {
      // For n = 1 and mask 0x03 this gives "--dead-byte 0x0110:0x03".
      args.insert(args.end(), {"--dead-byte", Address(n) + ":" + mask});
    }
    return args;
  }

  static std::vector<std::string> FlakyBytes(std::size_t count) {
    std::vector<std::string> args;
    for (std::size_t n = 0; n < count; ++n) {
      // Every flaky byte gets the same mask, 0x01.
      args.insert(args.end(), {"--flaky-byte", Address(n) + ":0x01"});
    }
    return args;
  }

  // first is taken by value, so the options can be appended to it and returned without touching
  // the caller's vector.
  static std::vector<std::string> Joined(std::vector<std::string> first,
                                         const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  }
};

// The lines of a terminal's text: a progress line ends in a carriage return.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    // A \r\n pair leaves an empty line between the two breaks, which no expected line matches, so
    // it does no harm.
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text after the last break is kept as a line of its own.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool Says(const std::vector<std::string>& lines, const std::string& expected) {
  // The ellipsis is three bytes in UTF-8, so its byte size is what gets cut from the end of
  // expected.
  const std::string ellipsis = "…";
  const bool start = expected.ends_with(ellipsis);
  const std::string text = start ? expected.substr(0, expected.size() - ellipsis.size()) : expected;
  for (const std::string& line : lines) {
    if (start ? line.starts_with(text) : line == text) return true;
  }
  return false;
}

void ExpectLines(const CountCase& c) {
  const ProcessEnd end = RunRussian(c.args);
  // An unfinished run ends only this call, so its lines go unchecked and the caller's loop moves
  // on to the next case.
  ASSERT_TRUE(end.finished) << c.what;
  // The newline between the two streams keeps the output's last line from running into the error's
  // first line.
  const std::vector<std::string> lines = Lines(end.out + "\n" + end.err);
  for (const std::string& expected : c.lines) {
    EXPECT_TRUE(Says(lines, expected)) << c.what << ": no line\n"
                                       << expected << "\nin\n"
                                       << end.err;
  }
}

TEST_F(CliRussianCountsTest, EachCountTakesTheFormItsNumberAsks) {
  const std::string chip[] = {"--chip", "27c256"};
  // Zero bytes in an otherwise erased chip, loaded with --image, make blank report count bytes
  // that are not FF.
  auto blank = [&](std::size_t count) {
    return std::vector<std::string>{
        "--image", Image("not-blank-" + std::to_string(count) + ".bin", 0xFF, count, 0x00), "blank",
        chip[0], chip[1]};
  };
  // A chip of zeros written with NORMAL, count bytes keeping the bits of mask at 1.
  const std::string zeros = Image("zeros.bin", 0x00, 0, 0x00);
  // Each dead byte keeps the bits of mask at 1, so the verdict's bit count is count times the bits
  // in mask: 3 bytes with 0x03 make 6 bits, and 11 bytes with 0x01 make 11.
  auto dead = [&](std::size_t count, const char* mask) {
    return Joined(DeadBytes(count, mask),
                  {"write", "--algorithm", "normal", chip[0], chip[1], zeros});
  };
  // The chip of zeros compared with a file whose count bytes have bit 0 at 1.
  auto verify = [&](std::size_t count) {
    // Each file byte is 0x01 against the chip's 0x00, one bit apiece, so 4 bytes give 4 bits.
    const std::string file = Image("one-bit-" + std::to_string(count) + ".bin", 0x00, count, 0x01);
    return std::vector<std::string>{"--image", zeros, "verify", chip[0], chip[1], file};
  };
  auto flaky = [&](std::size_t count) {
    // Five passes give the read the chance to see the flaky bytes change between passes.
    return Joined(FlakyBytes(count), {"--image", zeros, "read", "--passes", "5", "--force", chip[0],
                                      chip[1], PathOf("read.bin")});
  };
  // A write over count bytes at 0 where the image has bits at 1: refused for erasure.
  auto erasure = [&](std::size_t count) {
    return std::vector<std::string>{
        "--image",
        Image("zeros-at-" + std::to_string(count) + ".bin", 0xFF, count, 0x00),
        "write",
        "--force",
        chip[0],
        chip[1],
        Image("ones.bin", 0xFF, 0, 0xFF)};
  };
  // A blank chip compared with a file whose count bytes are 0: bytes no write reached.
  auto neverProgrammed = [&](std::size_t count) {
    const std::string file = Image("data-" + std::to_string(count) + ".bin", 0xFF, count, 0x00);
    return std::vector<std::string>{"verify", chip[0], chip[1], file};
  };
  // Given whole only in the case with one dead byte; the other dead cases match the same line only
  // up to the colon.
  const std::string advice =
      "слабые или мёртвые ячейки, которые длинные импульсы NORMAL не запрограммировали; запишите "
      "микросхему ещё раз с --force и замените её, если биты останутся в 1.";
  // The counts reach every form. 21 takes the one form because 21 mod 10 is 1 and 21 mod 100 is
  // not 11, while 11 ends in 1 yet takes many because 11 mod 100 is 11. Bit counts go through the
  // same rule, so 2 bits take few and 6 take many.
  const std::vector<CountCase> cases = {
      {"1 byte not FF", blank(1), {"1 байт, отличный от FF."}},
      {"2 bytes not FF", blank(2), {"2 байта, отличных от FF."}},
      {"5 bytes not FF: the window's text", blank(5), {"5 байт, отличных от FF."}},
      {"11 bytes not FF: the window's text", blank(11), {"11 байт, отличных от FF."}},
      {"21 bytes not FF", blank(21), {"21 байт, отличный от FF."}},
      {"22 bytes not FF", blank(22), {"22 байта, отличных от FF."}},
      {"1 byte did not verify",
       dead(1, "0x01"),
       {"Обнаружен 1 неверно записанный байт.", "1 байт отличается:",
        "В основном не запрограммировано (1 бит читается как 1 там, где в образе 0, 0 бит "
        "читаются как 0 там, где в образе 1): " +
            advice,
        "27C256 записана, но 1 байт не прошёл проверку, первый по адресу 0x0100"}},
      {"3 bytes did not verify, 2 bits each",
       dead(3, "0x03"),
       {"Обнаружено 3 неверно записанных байта.", "3 байта отличаются:",
        "В основном не запрограммировано (6 бит читаются как 1 там, где в образе 0, 0 бит "
        "читаются как 0 там, где в образе 1): …",
        "27C256 записана, но 3 байта не прошли проверку, первый по адресу 0x0100"}},
      {"1 byte with 2 bits that did not verify",
       dead(1, "0x03"),
       {"В основном не запрограммировано (2 бита читаются как 1 там, где в образе 0, 0 бит "
        "читаются как 0 там, где в образе 1): …"}},
      {"11 bytes did not verify: the window's text",
       dead(11, "0x01"),
       {"Обнаружено 11 неверно записанных байт.", "11 байт отличаются:",
        "В основном не запрограммировано (11 бит читаются как 1 там, где в образе 0, 0 бит "
        "читаются как 0 там, где в образе 1): …",
        "27C256 записана, но 11 байт не прошли проверку, первый по адресу 0x0100"}},
      {"1 byte differs",
       verify(1),
       {"1 байт отличается:", "  0x0100: ожидалось 0x01, прочитано 0x00, не стёрты биты 0x01",
        "В основном не стёрто (1 бит читается как 0 там, где в образе 1, 0 бит читаются как 1 "
        "там, где в образе 0): …",
        "27C256 отличается от " + PathOf("one-bit-1.bin") + " в 1 байте, первый по адресу 0x0100"}},
      {"4 bytes differ",
       verify(4),
       {"4 байта отличаются:",
        "В основном не стёрто (4 бита читаются как 0 там, где в образе 1, 0 бит читаются как 1 "
        "там, где в образе 0): …",
        "27C256 отличается от " + PathOf("one-bit-4.bin") +
            " в 4 байтах, первый по адресу 0x0100"}},
      {"5 bytes differ",
       verify(5),
       {"5 байт отличаются:",
        "В основном не стёрто (5 бит читаются как 0 там, где в образе 1, 0 бит читаются как 1 "
        "там, где в образе 0): …"}},
      {"1 unstable byte",
       flaky(1),
       {"1 байт читался по-разному в разных проходах:",
        "1 байт читался по-разному в разных проходах, первый по адресу 0x0100"}},
      {"2 unstable bytes",
       flaky(2),
       {"2 байта читались по-разному в разных проходах:",
        "2 байта читались по-разному в разных проходах, первый по адресу 0x0100"}},
      {"1 address needs erasure",
       erasure(1),
       {"zelkor-cli: 27C256 нужно стереть для этого образа: в 1 адресе бит в 0 нужно вернуть в 1, "
        "а это делает только ультрафиолет; ничего не записано. Если микросхему только что "
        "стёрли, такие биты нестабильны: read --passes 5 их покажет",
        "zelkor-cli: Не записано: 1 адрес требует стирания, первый — 0x0100"}},
      {"2 addresses need erasure",
       erasure(2),
       {"zelkor-cli: Не записано: 2 адреса требуют стирания, первый — 0x0100"}},
      {"5 addresses need erasure",
       erasure(5),
       {"zelkor-cli: 27C256 нужно стереть для этого образа: в 5 адресах биты в 0 нужно вернуть в "
        "1, а это делает только ультрафиолет; ничего не записано. Если микросхему только что "
        "стёрли, такие биты нестабильны: read --passes 5 их покажет",
        "zelkor-cli: Не записано: 5 адресов требуют стирания, первый — 0x0100"}},
      {"1 byte never programmed",
       neverProgrammed(1),
       {"Не запрограммировано (1 байт читается как FF, хотя в образе там данные): так бывает "
        "после прерванной записи; write --force с тем же образом запишет микросхему целиком, а "
        "если байт останется FF, замените микросхему."}},
      {"2 bytes never programmed",
       neverProgrammed(2),
       {"Не запрограммировано (2 байта читаются как FF, хотя в образе там данные): …"}},
      {"5 bytes never programmed",
       neverProgrammed(5),
       {"Не запрограммировано (5 байт читаются как FF, хотя в образе там данные): так бывает "
        "после прерванной записи; write --force с тем же образом запишет микросхему целиком, а "
        "если байты останутся FF, замените микросхему."}},
  };
  // ExpectLines checks each line with EXPECT, so one wrong line does not stop the remaining cases.
  for (const CountCase& c : cases) ExpectLines(c);
}

// The program's own lines in Russian: a capital at the start, after "zelkor-cli: " too; one
// name for the board and for its data latch; no pronoun without its noun before it.
TEST_F(CliRussianCountsTest, TheProgramsOwnLinesReadAsOne) {
  // A chip's worth of zeros, the image each write in this test offers.
  const std::string zeros = Image("zeros.bin", 0x00, 0, 0x00);
  const std::vector<CountCase> cases = {
      {"detect",
       {"detect"},
       {"0x378: имитация, программатор ответил", "Программатор найден по адресу 0x378"}},
      {"a latch that fails its check",
       {"--fault", "latch-q0-stuck1", "write", "--chip", "27c256", zeros},
       {"Ошибка программатора 595/157",
        "zelkor-cli: Регистр данных программатора (595/157) не прошёл проверку: …"}},
      {"RAPID gives up on a byte",
       {"--weak-byte", "0x100:30", "write", "--chip", "27c256", zeros},
       {"ПЗУ не программируется!",
        "zelkor-cli: Байт по адресу 0x0100 должен быть 0x00, а после 8 импульсов всё ещё читался "
        "как 0xFF; ещё один импульс остался без проверки",
        "zelkor-cli: Запись на этом остановилась: байты, идущие после него в порядке счётчика, "
        "получили по одному импульсу без проверки; zelkor-cli verify с тем же образом назовёт "
        "каждый отличающийся байт",
        "zelkor-cli: 27C256 забракована: запрограммирована вся, кроме байта по адресу 0x0100, и "
        "уже не чистая; запишите её снова с --force --algorithm normal, а если этот байт "
        "останется неверным, замените микросхему"}},
      {"a write refused by its blank check",
       {"--image", Image("one-byte.bin", 0xFF, 1, 0x00), "write", "--chip", "27c256", zeros},
       {"zelkor-cli: 27C256 не чистая: проверка чистоты остановилась на адресе 0x0100, там "
        "читается 0x00. Сотрите микросхему ультрафиолетом или дайте --force, если образу не "
        "нужно возвращать в 1 ни одного бита, стоящего в 0; если микросхему только что стёрли, "
        "read --passes 5 покажет, нестабилен ли этот байт"}},
      {"a blank check whose byte then read FF",
       {"--flaky-byte", "0x2345:0x10", "blank", "--chip", "27c256"},
       {"1 байт читался по-разному в разных проходах:",
        "ПЗУ не чистая, хотя после проверки чистоты вся микросхема прочиталась как FF: "
        "нестабильные биты, их покажет read --passes 5"}},
  };
  for (const CountCase& c : cases) ExpectLines(c);
}

}  // namespace
}  // namespace zelkor::testing
