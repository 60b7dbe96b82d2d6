#include "app/priority_notice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/zelkor_logic.h"
#include "board_fixture.h"

namespace zelkor::testing {
namespace {

// Takes every priority asked for, unless told to refuse the real-time one.
class GrantingTiming final : public TimingServices {
 public:
  explicit GrantingTiming(bool refuseRealTime) : refuse_(refuseRealTime) {}
  void Sleep(std::uint32_t) override {}
  std::uint32_t GetTickCount() override { return tick_ += 1'000'000; }
  std::uint32_t GetPriorityClass() override { return class_; }
  void SetPriorityClass(std::uint32_t c) override { class_ = c; }
  int GetThreadPriority() override { return thread_; }
  void SetThreadPriority(int p) override {
    if (!(refuse_ && p == THREAD_PRIORITY_TIME_CRITICAL)) thread_ = p;
  }

 private:
  bool refuse_;
  std::uint32_t tick_ = 0;
  std::uint32_t class_ = NORMAL_PRIORITY_CLASS;
  int thread_ = THREAD_PRIORITY_NORMAL;
};

TEST(PriorityNotice, NamesBothWaysToAllowRealTimePriority) {
  GrantingTiming refusing(true);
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
    GrantingTiming timing(refuse);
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
