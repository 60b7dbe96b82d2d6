/*
 * Tests the notices that tell the operator when real-time priority, memory locking or the
 * scheduler's settings could not be had. RecordingTiming stands in for the timing layer, and its
 * refuseTimeCritical flag makes the time-critical priority request fail. The last test drives
 * ZelkorLogic through FormCreate and FormClose and captures standard error, to check that startup
 * reports a refusal once and says nothing when priority is granted.
 */
#include "app/shared/priority_notice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/model/zelkor_logic.h"
#include "board_fixture.h"
#include "support/recording_timing.h"

namespace zelkor::testing {
namespace {

TEST(PriorityNotice, NamesBothWaysToAllowRealTimePriority) {
  RecordingTiming refusing;
  refusing.refuseTimeCritical = true;
  // The request is made before the report, so the report sees a refusal that has already been
  // recorded.
  refusing.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
  std::ostringstream out;
  EXPECT_TRUE(ReportPriorityRefusal(refusing, "/usr/bin/zelkor", out));
  const std::string text = out.str();
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // phrase.
  EXPECT_EQ(text.rfind("zelkor: real-time priority was refused", 0), 0u) << text;
  EXPECT_NE(text.find("/etc/security/limits.d/zelkor-rtprio.conf"), std::string::npos);
  EXPECT_NE(text.find("setcap cap_sys_nice+ep /usr/bin/zelkor"), std::string::npos);
  // The notice names both remedies, the limits file and setcap, yet must stay on a single line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line";
}

TEST(RealTimeDisciplineNotice, SaysOneLineForEachOfTheTwoThatCouldNotBeHad) {
  struct Case {
    std::optional<std::string> lockRefusal;
    bool throttleRead;
    std::vector<std::string> lines;  // the start of each line said
  };
  // One case for each combination of a lock refusal and an unreadable throttle setting. The
  // expected lines are prefixes, listed in the order the notice says them.
  const std::vector<Case> cases{
      {std::nullopt, true, {}},
      {"the memlock limit is 8192 KiB", true, {"zelkor: the memory could not be locked"}},
      {std::nullopt, false, {"zelkor: /proc/sys/kernel/sched_rt_period_us"}},
      {"mlockall: Cannot allocate memory",
       false,
       {"zelkor: the memory could not be locked", "zelkor: /proc/sys/kernel/sched_rt_period_us"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockRefusal.value_or("locked") + (c.throttleRead ? "" : ", no settings"));
    std::ostringstream out;
    // The function returns true exactly when it has something to say, so the no-refusal case
    // expects false and no output.
    EXPECT_EQ(ReportRealTimeDiscipline(c.lockRefusal, c.throttleRead, "/usr/bin/zelkor",
                                       Words::English(), out),
              !c.lines.empty());
    std::istringstream said(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << out.str();
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u);
    // The lock's line is always the first, so the reason and the limits file are sought in
    // lines[0].
    if (c.lockRefusal) {
      EXPECT_NE(lines[0].find(*c.lockRefusal), std::string::npos) << "says why";
      EXPECT_NE(lines[0].find("zelkor-rtprio.conf"), std::string::npos) << "and what to do";
    }
  }
}

class PriorityAtStartUp : public BoardFixture {};

TEST_F(PriorityAtStartUp, OnlyARefusedStartUpSaysSoOnStandardErrorOnce) {
  // Each pass attaches a fresh board and builds its own logic, so the refused run cannot leak into
  // the granted one.
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "granted");
    Attach(std::make_unique<sim::ProgrammerBoard>());
    RecordingTiming timing;
    timing.refuseTimeCritical = refuse;
    FileCalls files;
    ZelkorLogic logic(feedback_, link_, timing, files, "/opt/zelkor/bin/zelkor");
    ::testing::internal::CaptureStderr();
    logic.FormCreate();
    logic.FormClose();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (refuse) {
      EXPECT_EQ(err.find("zelkor: real-time priority was refused"), 0u) << err;
      // "was refused" first appears at index 27 of "zelkor: real-time priority was refused" and
      // ends at 38. A search from 40 only finds a second notice.
      EXPECT_EQ(err.find("was refused", 40), std::string::npos) << "once";
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

}  // namespace
}  // namespace zelkor::testing
