/*
 * Tests ToJson, which turns a command-line CommandReport into a JSON object. Each test fills a
 * report, dumps and reparses the JSON as a script would see it, and checks fields by name. Fields
 * a command never reached are still present, as null. The later tests tie the object to the man
 * page: the JSON RESULT section is cut out of the page, and every outcome name, exit code, stop
 * name, port key and diagnostics key the object can give must appear in it.
 */
#include "app/cli/json_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "app/cli/command_outcome.h"
#include "app/cli/ports_searched.h"
#include "app/cli/production_run.h"

namespace zelkor::cli {
namespace {

// Each of the 20 mismatches differs in all eight bits, so 20 × 8 = 160 bits count as not
// programmed and none as not erased.
TEST(JsonReport, AFailedVerifyCarriesItsCountsKindsAndTheFirstSixteen) {
  CommandReport report;
  report.command = Command::Verify;
  report.chip = "27C256";
  report.file = "fw.bin";
  report.outcome = CommandOutcome::Mismatches;
  report.duration = std::chrono::milliseconds(1500);
  std::vector<ChipMismatch> dead;
  // a runs from 19 down to 0, adding 0x113 first and 0x100 last, so first[0] being 0x100 shows the
  // list is sorted by address.
  for (std::uint32_t a = 20; a-- > 0;) dead.push_back({0x100 + a, 0x00, 0xFF});
  report.mismatches = dead;
  report.checksums = ChipChecksums{0xDEADBEEF, 0x1234};
  // Dumping and parsing again checks the serialised form rather than the in-memory object.
  const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
  EXPECT_EQ(json["command"], "verify");
  EXPECT_EQ(json["algorithm"], nullptr);
  EXPECT_EQ(json["exit_code"], 1);
  // 1500 ms is reported as 1.5 seconds.
  EXPECT_DOUBLE_EQ(json["duration_s"].get<double>(), 1.5);
  EXPECT_EQ(json["counts"]["mismatches"], 20);
  EXPECT_EQ(json["counts"]["not_programmed_bits"], 160);
  EXPECT_EQ(json["counts"]["not_erased_bits"], 0);
  EXPECT_EQ(json["mismatches"]["dominant"], "not_programmed");
  // Only the first 16 of the 20 mismatches are listed, while the counts cover all 20.
  ASSERT_EQ(json["mismatches"]["first"].size(), 16u);
  EXPECT_EQ(json["mismatches"]["first"][0]["address"], 0x100) << "in address order";
  EXPECT_EQ(json["mismatches"]["first"][0]["not_programmed"], 0xFF);
  EXPECT_EQ(json["crc32"], 0xDEADBEEFu);
  EXPECT_EQ(json["sum"], 0x1234);
  EXPECT_EQ(json["pulses"], nullptr);
}

TEST(JsonReport, WhatACommandDidNotReachIsNullUnderTheSameNames) {
  CommandReport report;
  report.command = Command::Write;
  report.outcome = CommandOutcome::Refused;
  // A default PulsesGiven still makes the pulses field an object, with zero counts.
  report.pulses = PulsesGiven{};
  // need_erasure in the JSON lists only the first field of each entry, so these three give [1,2,3]
  // and a count of 3.
  report.needErasure =
      std::vector<ErasureNeeded>{{1, 0x00, 0x01}, {2, 0x00, 0x02}, {3, 0x00, 0x03}};
  report.firstNonBlank = 0x0123;
  report.firstNonBlankValue = 0x5A;
  const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
  // Unset fields must exist with a null value rather than be left out.
  for (const char* field : {"chip", "file", "mismatches", "unstable", "crc32", "message"}) {
    EXPECT_TRUE(json.contains(field)) << field;
    EXPECT_EQ(json[field], nullptr) << field;
  }
  EXPECT_EQ(json["counts"]["need_erasure"], 3);
  EXPECT_EQ(json["need_erasure"], nlohmann::json::parse("[1,2,3]"));
  EXPECT_EQ(json["first_non_blank"]["address"], 0x123);
  EXPECT_EQ(json["first_non_blank"]["value"], 0x5A);
  EXPECT_EQ(json["pulses"]["rapid_phase2"], 0);
}

TEST(JsonReport, TheRunRecordsAreAListOfMessagesTheKilledRunReadableInIt) {
  CommandReport report;
  report.command = Command::Blank;
  // With no run records the field is an empty array, not null.
  EXPECT_EQ(nlohmann::json::parse(ToJson(report).dump())["run_records"], nlohmann::json::array());
  // Port 0x278 appears as 632 in the record's fields, and the empty device and chip appear as
  // null.
  RunRecord steps{{4242, "boot", 7}, 1765650084,   0x278,
                  std::nullopt,      std::nullopt, VoltageOperation::VoltageSteps};
  report.runRecords = {
      KilledRunMessage(steps),
      MessageOf(RecordTrouble{RecordTroubleKind::NotWritable, "/s/zelkor", EROFS})};
  // One killed-run note and one note that a run record could not be kept, each with a kind, text
  // and fields.
  const nlohmann::json notes = nlohmann::json::parse(ToJson(report).dump())["run_records"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["kind"], "killed_run");
  EXPECT_EQ(notes[0]["fields"], nlohmann::json::parse(R"({"port": 632, "device": null,
      "chip": null, "operation": "voltage_steps", "pid": 4242,
      "began": "2025-12-13T18:21:24Z"})"));
  EXPECT_NE(notes[0]["text"].get<std::string>().find("process 4242"), std::string::npos);
  EXPECT_EQ(notes[1]["kind"], "run_record_not_kept");
  EXPECT_EQ(notes[1]["fields"]["file"], "/s/zelkor");
  EXPECT_EQ(notes[1]["fields"]["errno"], EROFS);
}

// Every outcome with the exit code the man page gives it.
struct DocumentedOutcome {
  // Name as the JSON outcome field gives it.
  const char* name;
  int exitCode;
};
// Exit codes group the outcomes: 0 for done, 1 for chip results, 2 for usage and file troubles, 3
// for board troubles, 4 for an interrupt.
constexpr DocumentedOutcome kDocumented[] = {
    {"done", 0},
    {"not_blank", 1},
    {"mismatches", 1},
    {"not_programmable", 1},
    {"refused", 1},
    {"unstable", 1},
    {"chips_failed", 1},
    {"no_chips", 1},
    {"bad_usage", 2},
    {"bad_file", 2},
    {"log_failed", 2},
    {"output_failed", 2},
    {"state_not_saved", 2},
    {"trace_not_written", 2},
    {"no_board", 3},
    {"latch_fault", 3},
    {"count_error", 3},
    {"interrupted", 4},
};

// Reads the page named by ZELKOR_MAN_PAGE_PATH and keeps everything from the JSON RESULT heading
// up to the next .SH. If no heading follows, npos - start as the length takes the rest of the
// page. A missing heading or an unreadable page gives an empty string, which the callers assert
// against.
std::string ManPageJsonSection() {
  std::ifstream in(ZELKOR_MAN_PAGE_PATH);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  const auto start = page.find(".SH JSON RESULT");
  return start == std::string::npos ? std::string()
                                    : page.substr(start, page.find(".SH", start + 1) - start);
}

TEST(JsonReport, EveryOutcomeGivesTheObjectItsNameAndExitCodeAsTheManPageLists) {
  const std::string section = ManPageJsonSection();
  ASSERT_FALSE(section.empty());
  int outcomes = 0;
  for (const OutcomeRow& row : kOutcomes) {
    CommandReport report;
    report.outcome = row.outcome;
    const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
    const std::string name = json["outcome"];
    const auto documented = std::find_if(std::begin(kDocumented), std::end(kDocumented),
                                         [&](const auto& d) { return name == d.name; });
    ASSERT_NE(documented, std::end(kDocumented)) << name << " is not documented";
    EXPECT_EQ(json["exit_code"], documented->exitCode) << name;
    // The JSON's exit code must match both the documented table and ExitCodeOf.
    EXPECT_EQ(json["exit_code"], ExitCodeOf(report.outcome)) << name;
    EXPECT_NE(section.find(name), std::string::npos) << name << " is not in the man page";
    ++outcomes;
  }
  // Equal counts mean that kOutcomes and the documented table have the same length.
  EXPECT_EQ(outcomes, static_cast<int>(std::size(kDocumented)));
  // Each way a run can stop must be named in the section as well.
  for (const RunEnd end : {RunEnd::Quit, RunEnd::EndOfInput, RunEnd::SerialsUsedUp}) {
    const std::string name = StopName(end);
    EXPECT_NE(section.find(name), std::string::npos) << "stopped_by " << name;
  }
}

// The ports' field names are what a script picks a port by: each key, and each way a port was
// reached, must be in the man page as the object gives it.
TEST(JsonReport, TheManPageNamesEveryFieldOfThePortsSearched) {
  const std::string section = ManPageJsonSection();
  ASSERT_FALSE(section.empty());
  CommandReport report;
  for (const AccessRow& row : kAccessRows) {
    // One port per access row, so every backend's way of reaching a port appears in the object.
    report.searched.push_back({0x378, PortWay{"/dev/parport0", row.backend}, true, false});
  }
  const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
  EXPECT_NE(section.find(".B ports\n"), std::string::npos);
  ASSERT_EQ(json["ports"].size(), kAccessRows.size());
  for (const nlohmann::json& port : json["ports"]) {
    for (const auto& [key, value] : port.items()) {
      // Each key must appear as a ".B key" line of its own.
      EXPECT_NE(section.find(".B " + key + "\n"), std::string::npos) << key;
    }
    // Access may be null, so only string values are looked up in the page.
    if (port["access"].is_string()) {
      const std::string access = port["access"];
      EXPECT_NE(section.find(access), std::string::npos) << access;
    }
  }
}

// diag's object: each check's key and each result a script may meet are in the man page.
TEST(JsonReport, TheManPageNamesEveryFieldAndResultOfTheDiagnostics) {
  const std::string section = ManPageJsonSection();
  ASSERT_FALSE(section.empty());
  EXPECT_NE(section.find(".B diagnostics\n"), std::string::npos);
  // A default report has no diagnostics.
  EXPECT_EQ(nlohmann::json::parse(ToJson(CommandReport{}).dump())["diagnostics"], nullptr)
      << "null where the command is not diag";
  for (const CheckResult result : {CheckResult::NotRun, CheckResult::Passed, CheckResult::Failed,
                                   CheckResult::Shown, CheckResult::Interrupted}) {
    CommandReport report;
    // Every check result is set to the one value under test.
    report.diagnostics.emplace().results.fill(result);
    const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
    ASSERT_TRUE(json["diagnostics"].is_object());
    // The object holds kBoardChecks + 2 keys.
    EXPECT_EQ(json["diagnostics"].size(), kBoardChecks + 2);
    for (const auto& [key, value] : json["diagnostics"].items()) {
      EXPECT_NE(section.find(key), std::string::npos) << key;
      // Only string values are results that a script compares, so only those are looked up.
      if (value.is_string()) {
        EXPECT_NE(section.find(value.get<std::string>()), std::string::npos) << value;
      }
    }
  }
}

}  // namespace
}  // namespace zelkor::cli
