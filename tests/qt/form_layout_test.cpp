// The window's controls where the operator knows them: place, size, caption, first check
// and tab order, and the window's own fixed frame.
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QWhatsThis>
#include <cstdio>

#include "form_fixture.h"

namespace zelkor::testing {
namespace {

// The window's table of components as its specification gives it, row for row: name, the
// control that holds it, caption, "left, top" and "width x height".
struct Component {
  const char* name;
  const char* parent;
  const char* caption;  // nullptr: none to check
  const char* leftTop;
  const char* size;
  int checked;  // -1: not a radio button
};

const Component kComponents[] = {
    {"Progress", "FormZelkor", nullptr, "5, 160", "451 x 20", -1},
    {"lbMsg", "FormZelkor", nullptr, "5, 135", "451 x 13", -1},
    {"lbBuf", "FormZelkor", nullptr, "5, 110", "451 x 13", -1},
    {"ButtonClose", "FormZelkor", "Закрыть", "380, 190", "75 x 25", -1},
    {"bRead", "FormZelkor", "Read", "245, 40", "75 x 25", -1},
    {"bWrite", "FormZelkor", "Write", "245, 70", "75 x 25", -1},
    {"bBlanc", "FormZelkor", "Blank check", "245, 10", "75 x 25", -1},
    {"bFRead", "FormZelkor", "Считать из файла", "335, 10", "121 x 25", -1},
    {"bFSave", "FormZelkor", "Сохранить в файл", "335, 40", "121 x 25", -1},
    {"bDiag", "FormZelkor", "Диагностика", "5, 190", "86 x 25", -1},
    {"GroupBox1", "FormZelkor", "Тип ПЗУ", "5, 5", "96 x 91", -1},
    {"rb256", "GroupBox1", "27C256", "10, 25", "76 x 17", 0},
    {"rb512", "GroupBox1", "27C512", "10, 50", "76 x 17", 1},
    {"GroupBox2", "FormZelkor", "Алгоритм записи", "110, 5", "126 x 91", -1},
    {"rbNormal", "GroupBox2", "NORMAL", "10, 25", "101 x 17", 0},
    {"rbFast", "GroupBox2", "ATMEL RAPID™", "10, 50", "111 x 17", 1},
    {"bAbout", "FormZelkor", "О программе...", "336, 72", "119 x 25", -1},
};

// "245, 40" and "75 x 25" as the rectangle they describe.
QRect PlaceOf(const Component& c) {
  int left = -1;
  int top = -1;
  int width = -1;
  int height = -1;
  EXPECT_EQ(std::sscanf(c.leftTop, "%d, %d", &left, &top), 2) << c.leftTop;
  EXPECT_EQ(std::sscanf(c.size, "%d x %d", &width, &height), 2) << c.size;
  return {left, top, width, height};
}

QString CaptionOf(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return {};
}

using FormLayout = FormFixture;

TEST_F(FormLayout, EveryComponentHasItsPlaceCaptionAndFirstCheck) {
  Start();
  for (const Component& c : kComponents) {
    SCOPED_TRACE(c.name);
    QWidget* w = Find(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
    EXPECT_EQ(w->geometry(), PlaceOf(c));
    if (c.caption) {
      EXPECT_EQ(CaptionOf(w), QString::fromUtf8(c.caption));
    }
    if (c.checked >= 0) {
      EXPECT_EQ(qobject_cast<QRadioButton*>(w)->isChecked(), c.checked == 1);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }
}

TEST_F(FormLayout, WindowIsAFixedDialogWithTheProgramsCaptionAndFont) {
  Start();
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Программатор 27Cxxx"));
  EXPECT_EQ(form_->size(), QSize(462, 222));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form_->font().pixelSize(), 11);
  // The face the system found in its place must have the Cyrillic letters the window shows.
  const QFontMetrics metrics(Find("bFRead")->font());
  for (QChar letter : QString::fromUtf8("ПрограмторЗкыСчфйлДиусьОТЖ")) {
    EXPECT_TRUE(metrics.inFont(letter)) << QString(letter).toStdString();
  }
}

class FormKeyboard : public FormFixture {
 protected:
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // Where the focus stops, press by press, from the control that has it.
  std::vector<std::string> TabStops(int presses) {
    std::vector<std::string> stops;
    for (int i = 0; i < presses; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      stops.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return stops;
  }

  std::vector<std::string> VisibleWindows() const {
    std::vector<std::string> names;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) names.push_back(top->metaObject()->className());
    }
    return names;
  }
};

// Each group is entered at its checked button, whichever that is; the arrow keys still move
// the check within the group.
TEST_F(FormKeyboard, TabGoesRoundTheWindowStoppingAtEachGroupsCheckedButton) {
  for (const bool select256 : {false, true}) {
    SCOPED_TRACE(select256 ? "27C256 checked" : "27C512 checked");
    Start();
    ShowActive();
    if (select256) {
      Find("rb512")->setFocus(Qt::TabFocusReason);
      QTest::keyClick(Find("rb512"), Qt::Key_Up);
      ASSERT_TRUE(Find<QRadioButton>("rb256")->isChecked());
      EXPECT_EQ(form_->Logic().ChipType, Chip::C27C256);
    }
    Find("bBlanc")->setFocus(Qt::TabFocusReason);

    const std::vector<std::string> expected{
        "bRead",  "bWrite", "bFRead",      "bFSave", "bDiag", select256 ? "rb256" : "rb512",
        "rbFast", "bAbout", "ButtonClose", "bBlanc"};
    EXPECT_EQ(TabStops(10), expected);
    form_.reset();
  }
}

TEST_F(FormKeyboard, TheHelpButtonAndF1BringUpNothing) {
  Start();
  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  ShowActive();
  const auto before = VisibleWindows();
  Find("bBlanc")->setFocus(Qt::TabFocusReason);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ShiftModifier);
  // The caption bar's help button asks for help on the next control clicked.
  QWhatsThis::enterWhatsThisMode();
  QTest::mouseClick(Find("bFRead"), Qt::LeftButton);
  QApplication::processEvents();

  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_EQ(VisibleWindows(), before);
  EXPECT_TRUE(watcher_.seen.empty());
}

}  // namespace
}  // namespace zelkor::testing
