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

  // One pass as the operations show it: a status text every 256 steps, the gauge after it,
  // and the closing status line.
  void Pass(TerminalFeedback& feedback, const std::string& prefix) {
    feedback.SetGaugeMax(kLastScanIndex);
    for (int step = 0; step < kScanSteps; step += kStatusEverySteps) {
      feedback.StatusLine(prefix + ProgressAddress(step, 4));
      feedback.SetGaugePosition(step);
      now_ += 100ms;
    }
    feedback.StatusLine(prefix + "FFFC");
    feedback.SetGaugePosition(kLastScanIndex);
  }

  std::ostringstream err_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(TerminalFeedbackTest, WithoutATerminalOnlyTheStartAndEndOfEachPassAreWritten) {
  TerminalFeedback feedback = Make(false);
  feedback.StatusLine(kInitialisingText);
  Pass(feedback, "Фаза 2, проверка и восстановление ");
  // The next pass resets the gauge before its first status text.
  feedback.SetGaugePosition(0);
  Pass(feedback, "Проверка адреса ");
  feedback.ShowMessage("ПЗУ записана без ошибок.");
  feedback.StatusLine(kReadyText);
  EXPECT_EQ(err_.str(),
            "Инициализация...\n"
            "Фаза 2, проверка и восстановление 0000\n"
            "Фаза 2, проверка и восстановление FFFC  100%  0:06 elapsed\n"
            "Проверка адреса 0000\n"
            "Проверка адреса FFFC  100%  0:06 elapsed\n"
            "ПЗУ записана без ошибок.\n");
  EXPECT_EQ(err_.str().find('\r'), std::string::npos);
  EXPECT_EQ(err_.str().find('\x1b'), std::string::npos);
}

TEST_F(TerminalFeedbackTest, OnATerminalOneLineShowsPercentAddressAndTimes) {
  TerminalFeedback feedback = Make(true);
  feedback.SetGaugeMax(kLastScanIndex);
  feedback.StatusLine("Читаем адрес 0000");
  now_ += 30s;
  feedback.StatusLine("Читаем адрес 4000");
  feedback.SetGaugePosition(4096);
  const std::string line = err_.str().substr(err_.str().rfind('\r'));
  EXPECT_EQ(line, "\rЧитаем адрес 4000  25%  0:30 elapsed, 1:29 left\x1b[K");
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

TEST_F(TerminalFeedbackTest, OnlyTheBoardsOwnFaultsCountAsBoardFaults) {
  for (const char* text :
       {"Программатор не найден.", "Ошибка программатора 595/157", "Ошибка счета."}) {
    TerminalFeedback feedback = Make(false);
    feedback.ShowMessage("ПЗУ не чистая!");
    EXPECT_FALSE(feedback.BoardFaultShown());
    feedback.ShowMessage(text);
    EXPECT_TRUE(feedback.BoardFaultShown()) << text;
  }
}

}  // namespace
}  // namespace zelkor::cli
