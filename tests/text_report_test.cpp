// zelkor-cli's text from a command's report: with --json the results and the faults share
// standard error, so each part must come in the order the command met it.
#include "app/cli/text_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "app/cli/chip_report.h"
#include "app/shared/pulse_report.h"

namespace zelkor::cli {
namespace {

// Each write case starts from this report for a 27C256 written with Rapid and then fills only the
// fields its outcome uses.
CommandReport Write(CommandOutcome outcome) {
  CommandReport report;
  report.command = Command::Write;
  report.chip = "27C256";
  report.algorithm = WriteAlgorithm::Rapid;
  report.outcome = outcome;
  return report;
}

// Both the text and the verdict go into one stream, so the result shows how their parts are
// interleaved. WriteText's output comes first and WriteVerdict's last, in the order a caller would
// use.
std::string OnOneStream(const CommandReport& report) {
  std::ostringstream both;
  WriteText(report, {both, both, "zelkor-cli"});
  WriteVerdict(report, {both, both, "zelkor-cli"});
  return both.str();
}

TEST(TextReport, EachPartComesInTheOrderTheCommandMetItOnOneStream) {
  CommandReport unsaved;
  unsaved.command = Command::Read;
  unsaved.outcome = CommandOutcome::BadFile;
  // The expected text shows the CRC-32 in eight hex digits and the sum in four, ahead of the
  // reason for the failed save.
  unsaved.checksums = ChipChecksums{0x1234ABCD, 0x00FF};
  unsaved.reason = FileMessage(CliMessageKind::FileNotSaved, "out.bin");
  // With EACCES, the line after the file name reads "permission denied".
  unsaved.reason->systemError = EACCES;

  PulseFigures stretched;
  stretched.count = 3;
  stretched.outside = 1;
  // The count is 60'000'000 ns, which is 60 ms. The warning's wording comes from
  // StretchedPulseWarning, so this test checks where the warning goes, not what it says.
  stretched.maxNs = 60'000'000;
  stretched.firstOutside = {{0x0010, 60'000'000}};
  CommandReport differs = Write(CommandOutcome::Mismatches);
  differs.pulseWidths = stretched;
  differs.checksums = ChipChecksums{0xCAFEF00D, 0x0102};
  // The byte should read 0x00 but reads 0x01. The "not programmed 0x01" column is the bit that
  // should be 0 but reads 1.
  differs.mismatches = std::vector<ChipMismatch>{{0x0010, 0x00, 0x01}};

  CommandReport givenUp = Write(CommandOutcome::NotProgrammable);
  // Nine pulses in all: the text says "after 8 pulses; one more went unchecked", so the last pulse
  // has no check behind it.
  givenUp.givenUp = GivenUp{0x0201, 0x34, 0xFF, 9};
  givenUp.reason = CliMessage{CliMessageKind::RapidGaveUp};
  givenUp.reason->address = 0x0201;
  givenUp.reason->expected = 0x34;
  givenUp.reason->value = 0xFF;
  givenUp.reason->pulses = 9;

  // A signal after the first pulse leaves a chip partly written; before it, the chip as it was.
  CommandReport cutShort = Write(CommandOutcome::Interrupted);
  // Any pulse given makes the message say "partly written". An empty PulsesGiven, as in the next
  // report, gives only the short interrupted line.
  cutShort.pulses = PulsesGiven{0, 5400, 0};
  cutShort.reason = CliMessage{CliMessageKind::Interrupted};
  CommandReport stoppedBeforePulses = Write(CommandOutcome::Interrupted);
  stoppedBeforePulses.pulses = PulsesGiven{};
  stoppedBeforePulses.reason = CliMessage{CliMessageKind::Interrupted};

  CommandReport notBlank = Write(CommandOutcome::Refused);
  notBlank.firstNonBlank = 0x0123;
  notBlank.firstNonBlankValue = 0x5A;
  notBlank.reason = CliMessage{CliMessageKind::NotBlankWithoutForce};
  notBlank.reason->chip = "27C256";
  notBlank.reason->address = 0x0123;
  notBlank.reason->value = 0x5A;

  CommandReport needsErasure = Write(CommandOutcome::Refused);
  needsErasure.reason = CliMessage{CliMessageKind::NeedsErasure};
  needsErasure.reason->chip = "27C256";
  // With one address more than kMismatchesListed, the list is cut short. The checks below expect
  // 17 addresses and list only 0x0000 to 0x000F.
  needsErasure.reason->count = kMismatchesListed + 1;
  std::vector<ErasureNeeded>& need = needsErasure.needErasure.emplace();
  // Every address reads 0x00 against an image of 0x81. The bits the image needs at 1, 0x81, show
  // as "not erased 0x81".
  for (std::uint32_t a = 0; a < kMismatchesListed + 1; ++a) need.push_back({a, 0x00, 0x81});

  // The blank check met 0x2345 reading 0xEF; the whole chip's read found it FF, and 0x0100
  // lowest.
  CommandReport notBlankUnstable;
  notBlankUnstable.command = Command::Blank;
  notBlankUnstable.outcome = CommandOutcome::NotBlank;
  notBlankUnstable.firstNonBlank = 0x0100;
  notBlankUnstable.firstNonBlankValue = 0x12;
  // The two passes read 0xEF and 0xFF, and 0xEF XOR 0xFF is 0x10, the unstable bits.
  notBlankUnstable.unstable = std::vector<UnstableByte>{{0x2345, 0x10, {0xEF, 0xFF}}};

  // The cases hold references to the reports above, so those reports must outlive the loop. The
  // field what labels a failing case.
  const struct {
    const char* what;
    const CommandReport& report;
    std::string text;
  } cases[] = {
      {"a read whose file could not be saved: its checksums, then why", unsaved,
       "CRC-32: 0x1234ABCD\nSum: 0x00FF\nzelkor-cli: out.bin: permission denied\n"},
      {"a write: its pulses, its checksums, then the bytes that differ", differs,
       "zelkor-cli: " + StretchedPulseWarning(stretched, Words::English()) +
           "\nCRC-32: 0xCAFEF00D\nSum: 0x0102\n1 byte differs:\n"
           "  0x0010: expected 0x00, read 0x01, not programmed 0x01\n" +
           MismatchVerdict(CountMismatchBits(*differs.mismatches), Words::English(),
                           {WriteAlgorithm::Rapid}) +
           "\n27C256 written, but 1 byte did not verify, first at 0x0010\n"},
      {"a byte RAPID gave up on: the byte, what the stop left unchecked, and a chip that is no "
       "longer blank",
       givenUp,
       "zelkor-cli: the byte at 0x0201 should hold 0x34, and still read 0xFF after 8 pulses; one "
       "more went unchecked\n"
       "zelkor-cli: the write stopped there: the bytes after it in the counter's order had one "
       "pulse and no check; zelkor-cli verify with the same image names every byte that "
       "differs\n"
       "zelkor-cli: 27C256 failed: programmed except the byte at 0x0201, so no longer blank; "
       "write it again with --force --algorithm normal, and replace it if that byte stays "
       "wrong\n"},
      {"a chip that is not blank, refused by the write's blank check: the byte it met, and "
       "what each way on needs",
       notBlank,
       "zelkor-cli: the 27C256 is not blank: its blank check stopped at 0x0123, which reads "
       "0x5A. Erase it with ultraviolet light, or give --force if the image needs no bit at 0 "
       "set back to 1; on a chip just erased, read --passes 5 shows whether that byte is "
       "unstable\n"},
      {"a write a signal stopped after its first pulse", cutShort,
       "zelkor-cli: interrupted while programming; the board is left in its safe state, and the "
       "27C256 is partly written: write --force with the same image writes it whole\n"},
      {"a chip not blank whose byte the blank check met read otherwise the second time",
       notBlankUnstable,
       "1 byte read differently between the passes:\n"
       "  0x2345: unstable bits 0x10, read 0xEF 0xFF\n"
       "not blank: first byte not FF at 0x0100 (0x12); and unstable bits, which read --passes 5 "
       "shows\n"},
      {"a write a signal stopped before its first pulse", stoppedBeforePulses,
       "zelkor-cli: interrupted; the board is left in its safe state\n"},
  };
  // The whole text must match, so any part that moves out of order fails the case.
  for (const auto& c : cases) EXPECT_EQ(OnOneStream(c.report), c.text) << c.what;

  // The refusal first, then the first sixteen bytes that need erasure, each with its bits, and
  // the verdict last.
  const std::string erasure = OnOneStream(needsErasure);
  // Calling rfind from position 0 checks only the start: the refusal, then the first listed byte.
  EXPECT_EQ(erasure.rfind("zelkor-cli: the 27C256 needs erasure for this image: 17 addresses "
                          "need a bit at 0 set back to 1, which only ultraviolet light does; "
                          "nothing was written. On a chip just erased, such bits are unstable "
                          "instead: read --passes 5 shows them\n"
                          "  0x0000: reads 0x00, image 0x81, not erased 0x81\n",
                          0),
            0u)
      << erasure;
  // 0x000F, the sixteenth address, is still listed.
  EXPECT_NE(erasure.find("  0x000F: reads"), std::string::npos) << erasure;
  // 0x0010, the seventeenth address, appears nowhere: it is not listed, and the verdict names only
  // the first address, 0x0000.
  EXPECT_EQ(erasure.find("0x0010"), std::string::npos) << erasure;
  EXPECT_TRUE(
      erasure.ends_with("\nzelkor-cli: not written: 17 addresses need erasure, first at 0x0000\n"))
      << erasure;
}

}  // namespace
}  // namespace zelkor::cli
