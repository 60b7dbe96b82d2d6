#include "app/cli/json_report.h"

#include <gtest/gtest.h>

namespace zelkor::cli {
namespace {

TEST(JsonReport, AFailedVerifyCarriesItsCountsKindsAndTheFirstSixteen) {
  CommandReport report;
  report.command = "verify";
  report.chip = "27C256";
  report.file = "fw.bin";
  report.outcome = "mismatches";
  report.exitCode = 1;
  report.duration = std::chrono::milliseconds(1500);
  std::vector<ChipMismatch> dead;
  for (std::uint32_t a = 20; a-- > 0;) dead.push_back({0x100 + a, 0x00, 0xFF});
  report.mismatches = dead;
  report.checksums = ChipChecksums{0xDEADBEEF, 0x1234};
  const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
  EXPECT_EQ(json["command"], "verify");
  EXPECT_EQ(json["algorithm"], nullptr);
  EXPECT_EQ(json["exit_code"], 1);
  EXPECT_DOUBLE_EQ(json["duration_s"].get<double>(), 1.5);
  EXPECT_EQ(json["counts"]["mismatches"], 20);
  EXPECT_EQ(json["counts"]["not_programmed_bits"], 160);
  EXPECT_EQ(json["counts"]["not_erased_bits"], 0);
  EXPECT_EQ(json["mismatches"]["dominant"], "not_programmed");
  ASSERT_EQ(json["mismatches"]["first"].size(), 16u);
  EXPECT_EQ(json["mismatches"]["first"][0]["address"], 0x100) << "in address order";
  EXPECT_EQ(json["mismatches"]["first"][0]["not_programmed"], 0xFF);
  EXPECT_EQ(json["crc32"], 0xDEADBEEFu);
  EXPECT_EQ(json["sum"], 0x1234);
  EXPECT_EQ(json["pulses"], nullptr);
}

TEST(JsonReport, WhatACommandDidNotReachIsNullUnderTheSameNames) {
  CommandReport report;
  report.command = "write";
  report.outcome = "refused";
  report.exitCode = 1;
  report.pulses = PulsesGiven{};
  report.needErasure = std::vector<std::uint32_t>{1, 2, 3};
  report.firstNonBlank = 0x0123;
  report.firstNonBlankValue = 0x5A;
  const nlohmann::json json = nlohmann::json::parse(ToJson(report).dump());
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

}  // namespace
}  // namespace zelkor::cli
