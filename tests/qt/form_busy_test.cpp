// The window while a command runs: no click and no key reaches a control, also not once the
// window is enabled again, and the lines the operator watches keep their colours.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <functional>

#include "form_fixture.h"
#include "sim/eprom.h"
#include "support/link_settings.h"
#include "tapped_port.h"

namespace zelkor::testing {
namespace {

class FormBusy : public FormFixture {
 protected:
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // What an impatient operator does: clicks About and the other chip type, and presses Space
  // on the focused About button. Queued as input is while the program is busy.
  void QueueInput() {
    for (const char* name : {"bAbout", "rb256"}) {
      QWidget* control = Find(name);
      const QPointF centre = QRectF(control->rect()).center();
      const QPointF global = control->mapToGlobal(centre);
      QCoreApplication::postEvent(
          control, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                   Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(
          control, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                   Qt::NoButton, Qt::NoModifier));
    }
    QWidget* about = Find("bAbout");
    QCoreApplication::postEvent(
        about, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(
        about, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
  }

  bool InputReachedAControl() {
    const bool about = !watcher_.Texts().empty() &&
                       watcher_.Texts().back().find("Программатор микросхем") != std::string::npos;
    return about || Find<QRadioButton>("rb256")->isChecked();
  }

  // The status line, the buffer line and the gauge, as they are drawn now.
  std::vector<QImage> Lines() {
    std::vector<QImage> images;
    for (const char* name : {"lbMsg", "lbBuf", "Progress"}) {
      images.push_back(Find(name)->grab().toImage());
    }
    return images;
  }
};

// Without this the other tests here could not fail: the same input does reach an enabled
// window.
TEST_F(FormBusy, TheQueuedInputReachesAnEnabledWindow) {
  Start();
  ShowActive();
  Find("bAbout")->setFocus(Qt::TabFocusReason);
  QueueInput();
  QApplication::processEvents();
  EXPECT_TRUE(InputReachedAControl());
  EXPECT_EQ(form_->Logic().ChipType, Chip::C27C256);
}

TEST_F(FormBusy, InputThatCameWhileDisabledReachesNoControlOnceEnabled) {
  Start();
  ShowActive();
  Find("bAbout")->setFocus(Qt::TabFocusReason);

  form_->Feedback().SetWindowEnabled(false);
  QueueInput();
  form_->Feedback().SetWindowEnabled(true);
  QApplication::processEvents();

  EXPECT_TRUE(form_->isEnabled());
  EXPECT_FALSE(InputReachedAControl());
  EXPECT_TRUE(watcher_.seen.empty());
  EXPECT_EQ(form_->Logic().ChipType, Chip::C27C512);
}

TEST_F(FormBusy, DuringAReadTheLinesKeepTheirColoursAndNoInputGetsThrough) {
  Start();
  board_->InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512,
                                                  std::vector<std::uint8_t>(65536, 0x00)));
  ShowActive();
  Find("bAbout")->setFocus(Qt::TabFocusReason);
  bool tapped = false;
  bool enabledMeanwhile = true;
  std::vector<QImage> busyLines;
  QImage busyButton;
  QString busyStatus, busyBuffer;
  int busyMaximum = 0, busyPosition = 0;
  // Well into the scan, with the address on the status line and the gauge moved on.
  TappedPort tap(*recorder_, 400000, [&] {
    tapped = true;
    enabledMeanwhile = form_->isEnabled();
    busyLines = Lines();
    busyButton = Find("bRead")->grab().toImage();
    busyStatus = Text("lbMsg");
    busyBuffer = Text("lbBuf");
    busyMaximum = Find<Gauge>("Progress")->Maximum();
    busyPosition = Find<Gauge>("Progress")->Position();
    QueueInput();
  });
  const TappedLink tappedLink(*link_, tap);

  Click("bRead");
  QApplication::processEvents();

  ASSERT_TRUE(tapped) << "the read ended before the tap";
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_TRUE(busyStatus.startsWith(QString::fromUtf8("Читаем адрес ")))
      << busyStatus.toStdString();
  EXPECT_GT(busyPosition, 0);
  EXPECT_EQ(watcher_.Texts(), std::vector<std::string>{"65536 байт, отличных от FF."});
  EXPECT_FALSE(InputReachedAControl());
  EXPECT_EQ(form_->Logic().ChipType, Chip::C27C512);

  // The same texts and gauge in the enabled window look the same, pixel for pixel; a button
  // does not, so the pictures do show the disabled state.
  ASSERT_TRUE(form_->isEnabled());
  Find<QLabel>("lbMsg")->setText(busyStatus);
  Find<QLabel>("lbBuf")->setText(busyBuffer);
  Find<Gauge>("Progress")->SetMaximum(busyMaximum);
  Find<Gauge>("Progress")->SetPosition(busyPosition);
  const std::vector<QImage> idleLines = Lines();
  ASSERT_EQ(idleLines.size(), busyLines.size());
  for (std::size_t i = 0; i < idleLines.size(); ++i) {
    EXPECT_TRUE(idleLines[i] == busyLines[i]) << "line " << i << " changed colour";
  }
  EXPECT_FALSE(Find("bRead")->grab().toImage() == busyButton);
}

}  // namespace
}  // namespace zelkor::testing
