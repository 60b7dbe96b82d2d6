#include "app/cli/terminal_feedback.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "operations/operation_frame.h"

namespace zelkor::cli {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
class TerminalFeedbackTest : public ::testing::Test {
 protected:
  TerminalFeedback Make(bool progressLine) {
    return TerminalFeedback(err_, progressLine, [this] { return now_; });
  }

  // One pass as the operations report it: a status text every 256 steps with the pass's
  // progress after it, then the closing status line and the completed pass.
  void Pass(TerminalFeedback& feedback, zelkor::Pass pass, const std::string& prefix) {
    for (int step = 0; step < kScanSteps; step += kStatusEverySteps) {
      feedback.StatusLine(prefix + ProgressAddress(step, 4));
      feedback.Progress({pass, step, kScanSteps});
      now_ += 100ms;
    }
    feedback.StatusLine(prefix + "FFFC");
    feedback.Progress({pass, kScanSteps, kScanSteps});
  }

  std::ostringstream err_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(TerminalFeedbackTest, WithoutATerminalOnlyTheStartAndEndOfEachPassAreWritten) {
  TerminalFeedback feedback = Make(false);
  feedback.StatusLine("Инициализация...");  // no pass: nothing to write
  Pass(feedback, Pass::RapidPhase2, "Фаза 2, проверка и восстановление ");
  Pass(feedback, Pass::Verify, "Проверка адреса ");
  feedback.ShowMessage("ПЗУ записана без ошибок.");
  feedback.StatusLine("Готов");
  feedback.Finish();
  EXPECT_EQ(err_.str(),
            "Фаза 2, проверка и восстановление 0000\n"
            "Фаза 2, проверка и восстановление FFFC  100%  0:06 elapsed\n"
            "Проверка адреса 0000\n"
            "Проверка адреса FFFC  100%  0:06 elapsed\n"
            "ПЗУ записана без ошибок.\n");
  EXPECT_EQ(err_.str().find('\r'), std::string::npos);
  EXPECT_EQ(err_.str().find('\x1b'), std::string::npos);
}

TEST_F(TerminalFeedbackTest, PassesAreToldApartByTheirProgressNotByTheirTexts) {
  // The same status text for two passes, and a pass that stops half way: each start and end
  // comes from the passes reported.
  TerminalFeedback feedback = Make(false);
  feedback.StatusLine("Проверка чистоты...");
  feedback.Progress({Pass::BlankCheck, 0, kScanSteps});
  now_ += 2s;
  feedback.Progress({Pass::BlankCheck, 8192, kScanSteps});
  feedback.Progress({Pass::Read, 0, kScanSteps});
  now_ += 1s;
  feedback.Progress({Pass::Read, kScanSteps, kScanSteps});
  EXPECT_EQ(err_.str(),
            "Проверка чистоты...\n"
            "Проверка чистоты...  50%  0:02 elapsed, 0:02 left\n"
            "Проверка чистоты...\n"
            "Проверка чистоты...  100%  0:01 elapsed\n");
}

TEST_F(TerminalFeedbackTest, OnATerminalOneLineShowsPercentAddressAndTimes) {
  TerminalFeedback feedback = Make(true);
  feedback.StatusLine("Читаем адрес 0000");
  feedback.Progress({Pass::Read, 0, kScanSteps});
  now_ += 30s;
  feedback.StatusLine("Читаем адрес 4000");
  feedback.Progress({Pass::Read, 4096, kScanSteps});
  const std::string line = err_.str().substr(err_.str().rfind('\r'));
  EXPECT_EQ(line, "\rЧитаем адрес 4000  25%  0:30 elapsed, 1:30 left\x1b[K");
  EXPECT_EQ(err_.str().find('\n'), std::string::npos) << "redrawn in place";

  feedback.ShowMessage("ПЗУ чистая");
  EXPECT_NE(err_.str().find("\r\x1b[KПЗУ чистая\n"), std::string::npos)
      << "the progress line is cleared before the message";
}

TEST_F(TerminalFeedbackTest, QuestionsGetTheAnswerGivenInAdvance) {
  TerminalFeedback feedback = Make(false);
  EXPECT_EQ(feedback.Confirm("Записывать?"), ConfirmAnswer::No);
  feedback.AnswerQuestions(ConfirmAnswer::Yes);
  EXPECT_EQ(feedback.Confirm("Записывать?"), ConfirmAnswer::Yes);
  EXPECT_EQ(err_.str(), "Записывать? -- no\nЗаписывать? -- yes (--force)\n");
}

}  // namespace
}  // namespace zelkor::cli
