// What the operator sees of the feedback: the status lines, the boxes, the notice, the busy
// state and the file dialogs.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "app/qt/calibration_notice.h"
#include "form_fixture.h"
#include "paint_counter.h"

namespace zelkor::testing {
namespace {

using QtFeedbackTest = FormFixture;

TEST_F(QtFeedbackTest, StatusLinePaintsAtOnceButTheBufferLineWaits) {
  Start();
  form_->show();
  // Lets the first show finish painting before the counters are installed, so they count only what
  // the two calls below cause.
  QCoreApplication::processEvents();
  PaintCounter status, buffer;
  Find("lbMsg")->installEventFilter(&status);
  Find("lbBuf")->installEventFilter(&buffer);

  form_->Feedback().StatusLine("Читаем адрес 1000");
  form_->Feedback().SetBufferStatus("В буфере данные, считанные из ПЗУ");
  // No events were processed in between: StatusLine repaints its label at once, while
  // SetBufferStatus leaves its label unpainted for now.
  EXPECT_EQ(status.paints, 1);
  EXPECT_EQ(buffer.paints, 0);
  EXPECT_EQ(Text("lbMsg"), QString::fromUtf8("Читаем адрес 1000"));
  EXPECT_EQ(form_->Feedback().BufferStatus(), "В буфере данные, считанные из ПЗУ");
}

TEST_F(QtFeedbackTest, ALongStatusIsCutOffAtTheRightEdgeOnOneLine) {
  Start();
  form_->show();
  // Two hundred 'W's are wider than the 451-pixel label, and the tag after them must come out as
  // text, since the label's format is plain.
  const std::string wide(200, 'W');
  form_->Feedback().StatusLine(wide + " <b>not markup</b>");
  QLabel* line = Find<QLabel>("lbMsg");
  EXPECT_EQ(line->size(), QSize(451, 13));
  EXPECT_EQ(line->textFormat(), Qt::PlainText);
  const QImage image = line->grab().toImage();
  // Ink in the last columns: the text runs on to the edge, not wrapped below or elided.
  const QColor background = image.pixelColor(0, 0);
  bool inkAtRightEdge = false;
  for (int x = image.width() - 6; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) inkAtRightEdge |= image.pixelColor(x, y) != background;
  }
  EXPECT_TRUE(inkAtRightEdge);
}

TEST_F(QtFeedbackTest, MessageBoxesCarryTheTitleIconAndButtons) {
  Start();
  // The "\n\r" in the input comes back as a single "\n" in the shown text, which the first check
  // relies on.
  form_->Feedback().ShowMessage("Первая\n\rвторая\nтретья");
  form_->Feedback().ShowError("File access denied");
  ASSERT_EQ(watcher_.seen.size(), 2u);
  EXPECT_EQ(watcher_.seen[0].text, "Первая\nвторая\nтретья");
  EXPECT_EQ(watcher_.seen[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(watcher_.seen[1].title, kTitle);
  EXPECT_EQ(watcher_.seen[1].icon, QMessageBox::Critical);
  EXPECT_EQ(watcher_.seen[1].buttons, std::vector<std::string>{"OK"});
}

// Sends only a key press, synchronously, with no release event.
void SendKey(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
}

// Matches the button's text exactly, mnemonic '&' included, and returns the first match, or
// nullptr when none matches.
QAbstractButton* ButtonNamed(QWidget* box, const char* text) {
  for (auto* b : box->findChildren<QAbstractButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

TEST_F(QtFeedbackTest, ConfirmReturnsTheButtonPressedAndCancelForEscapeOrClose) {
  Start();
  struct Case {
    const char* how;
    std::function<void(QWidget*)> answer;
    ConfirmAnswer expected;
  };
  // Six ways to answer: the three buttons, Enter (which lands on the default, Yes), Escape, and
  // closing the box, where the last two both count as Cancel.
  const Case cases[] = {
      {"Yes", [](QWidget* b) { ButtonNamed(b, "&Yes")->click(); }, ConfirmAnswer::Yes},
      {"No", [](QWidget* b) { ButtonNamed(b, "&No")->click(); }, ConfirmAnswer::No},
      {"Cancel", [](QWidget* b) { ButtonNamed(b, "Cancel")->click(); }, ConfirmAnswer::Cancel},
      {"Enter", [](QWidget* b) { SendKey(b, Qt::Key_Return); }, ConfirmAnswer::Yes},
      {"Esc", [](QWidget* b) { SendKey(b, Qt::Key_Escape); }, ConfirmAnswer::Cancel},
      {"close box", [](QWidget* b) { b->close(); }, ConfirmAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Cleared for each case, so that the size check below counts only the box this Confirm call
    // showed.
    watcher_.seen.clear();
    watcher_.answer = c.answer;
    EXPECT_EQ(form_->Feedback().Confirm("ПЗУ не чистая. Продолжить?"), c.expected);
    ASSERT_EQ(watcher_.seen.size(), 1u);
    EXPECT_EQ(watcher_.seen[0].title, "Confirm");
    EXPECT_EQ(watcher_.seen[0].icon, QMessageBox::Question);
    // The platform's button box decides the order on screen.
    std::vector<std::string> buttons = watcher_.seen[0].buttons;
    // Sorted before comparing, so only which buttons are there is checked, not their order.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"&No", "&Yes", "Cancel"}));
    EXPECT_EQ(watcher_.seen[0].defaultButton, "&Yes");
  }
}

// The notice that start-up itself shows, looked at while the calibration measures.
TEST_F(QtFeedbackTest, TheNoticeHasNoButtonNorCloseBoxAndGoesAway) {
  struct Seen {
    QString title, text;
    int height = 0;
    Qt::WindowFlags flags;
    qsizetype buttons = -1;
  };
  std::optional<Seen> seen;
  // Called for every timing call Start makes; it records the notice once, at the first "tick"
  // during which a notice is visible, and skips every later call because seen is already set.
  timing_.onCall = [&](const std::string& call) {
    CalibrationNotice* notice = VisibleNotice();
    if (call != "tick" || seen || !notice) return;
    const auto* label = notice->findChild<QLabel*>();
    seen = Seen{notice->windowTitle(), label ? label->text() : QString(),
                notice->frameGeometry().height(), notice->windowFlags(),
                notice->findChildren<QAbstractButton*>().size()};
  };

  Start();

  ASSERT_TRUE(seen.has_value()) << "no notice while the calibration measured";
  EXPECT_EQ(seen->title, kTitle);
  EXPECT_EQ(seen->text, QString::fromUtf8("Калибровка... подождите."));
  EXPECT_EQ(seen->height, 70);
  EXPECT_FALSE(seen->flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(seen->flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(seen->buttons, 0);
  // Once Start has returned, no notice is left on screen.
  EXPECT_EQ(VisibleNotice(), nullptr);
}

TEST_F(QtFeedbackTest, TheBusyHalvesDisableTheWindowAndShowOneHourglass) {
  Start();
  form_->Feedback().SetWindowEnabled(false);
  EXPECT_FALSE(form_->isEnabled());
  form_->Feedback().SetHourglass(true);
  // Set twice but cleared once below, and then no override cursor is left, so repeated calls do
  // not stack cursors.
  form_->Feedback().SetHourglass(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  form_->Feedback().SetHourglass(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  form_->Feedback().SetWindowEnabled(true);
  EXPECT_TRUE(form_->isEnabled());
}

// Types a name into the dialog and presses its accept button, as the operator would.
ModalWatcher::Answer TypeName(QString name, QStringList* filters, QString* directory) {
  // The lambda captures name and the two out pointers by value; it lists the type combo's items
  // and then its current text, so the last entry of filters is the selected filter.
  return [=](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
      for (int i = 0; i < types->count(); ++i) filters->append(types->itemText(i));
      filters->append(types->currentText());
    }
    *directory = dialog->directory().absolutePath();
    if (name.isEmpty()) {
      // An empty name stands for the operator cancelling.
      dialog->reject();
      return;
    }
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    // accept() is called through QDialog, where it is public; being virtual, it still reaches the
    // file dialog's own accept.
    static_cast<QDialog*>(dialog)->accept();
  };
}

TEST_F(QtFeedbackTest, FileDialogsOfferTheImageFilterAndReturnTheChosenPath) {
  Start();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The canonical path, so that the comparison with the dialog's absolute directory holds even
  // when the temporary directory is reached through a symbolic link.
  const QString base = QDir(dir.path()).canonicalPath();
  // An existing file, so the last save case writes over it.
  QFile existing(base + "/old.bin");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  struct Case {
    const char* what;
    bool save;
    QString typed;
    std::optional<std::string> expected;
  };
  // Open accepts a file that does not exist; save adds ".bin" only to a name without an extension,
  // and writes over an existing file without asking.
  const Case cases[] = {
      {"open a missing file", false, "missing.abs", (base + "/missing.abs").toStdString()},
      {"save adds .bin", true, "image", (base + "/image.bin").toStdString()},
      {"save keeps an extension", true, "image.abs", (base + "/image.abs").toStdString()},
      {"save over a file, unasked", true, "old.bin", (base + "/old.bin").toStdString()},
      {"cancel", false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList filters;
    QString directory;
    watcher_.answer = TypeName(c.typed, &filters, &directory);
    // The directory is passed with a trailing slash, yet the dialog is expected to report it
    // without one; only a save gets "bin" as its default suffix.
    const FileDialogSetup setup{(base + "/").toStdString(), c.save ? "bin" : ""};
    const auto chosen =
        c.save ? form_->Feedback().ChooseSaveFile(setup) : form_->Feedback().ChooseOpenFile(setup);
    EXPECT_EQ(chosen, c.expected);
    EXPECT_EQ(directory, base);
    // Three entries: the combo's two items, then its current text, which must be the image filter.
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("Двоичные файлы (*.bin, *.abs)"),
                                    QString::fromUtf8("Все файлы"),
                                    QString::fromUtf8("Двоичные файлы (*.bin, *.abs)")}));
  }
}

}  // namespace
}  // namespace zelkor::testing
