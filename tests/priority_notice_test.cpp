#include "app/priority_notice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/zelkor_logic.h"
#include "board_fixture.h"
#include "support/recording_timing.h"

namespace zelkor::testing {
namespace {

TEST(PriorityNotice, NamesBothWaysToAllowRealTimePriority) {
  RecordingTiming refusing;
  refusing.refuseTimeCritical = true;
  refusing.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
  std::ostringstream out;
  EXPECT_TRUE(ReportPriorityRefusal(refusing, "/usr/bin/zelkor", out));
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("zelkor: real-time priority was refused", 0), 0u) << text;
  EXPECT_NE(text.find("/etc/security/limits.d/zelkor-rtprio.conf"), std::string::npos);
  EXPECT_NE(text.find("setcap cap_sys_nice+ep /usr/bin/zelkor"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line";
}

class PriorityAtStartUp : public BoardFixture {};

TEST_F(PriorityAtStartUp, OnlyARefusedStartUpSaysSoOnStandardErrorOnce) {
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "granted");
    Attach(std::make_unique<sim::ProgrammerBoard>());
    RecordingTiming timing;
    timing.refuseTimeCritical = refuse;
    ZelkorLogic logic(feedback_, timing, "/opt/zelkor/bin/zelkor");
    ::testing::internal::CaptureStderr();
    logic.FormCreate();
    logic.FormClose();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (refuse) {
      EXPECT_EQ(err.find("zelkor: real-time priority was refused"), 0u) << err;
      EXPECT_EQ(err.find("was refused", 40), std::string::npos) << "once";
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

}  // namespace
}  // namespace zelkor::testing
