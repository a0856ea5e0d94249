// The help window: as designed, shown from the main window's unseen Help
// button, one instance, its memo kept across closing and following the size.

#include "shell/tform2_qt.h"
#include "support/window_fixture.h"
#include "widgets/fonts_qt.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// The main window with its help window handed over, as start-up does.
struct WindowWithHelp : WindowOnSim {
    // help is a member, so it is fully built before this body hands its address to form, and it is
    // destroyed before the base's form. The second window is passed as null.
    WindowWithHelp() { form.attachWindows(&help, nullptr); }
    TForm2 help;
};

// Counts help windows that exist, hidden ones too, since topLevelWidgets() lists windows whether
// shown or not. A window closed but kept still counts as 1.
int helpWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TForm2*>(w) != nullptr;
    return n;
}

// The operator's way to Help: Tab from Read, then a key.
void pressHelpFromTheKeyboard(TForm1& form, Qt::Key key)
{
    form.Button2->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form.Button2, Qt::Key_Tab);
    // A failed check returns from this helper alone: the key below is not sent, but the calling
    // test goes on to its own checks.
    QCOMPARE(QApplication::focusWidget(), form.Button3);
    QTest::keyClick(form.Button3, key);
}

// Wrapped lines of the last paragraph, 1 when it fits the width. The number comes from the latest
// layout, so callers process pending events after changing the text or size.
int linesOfLastBlock(const QPlainTextEdit& memo) { return memo.document()->lastBlock().layout()->lineCount(); }

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }
    void isAsDesigned();
    void helpShowsOneWindowAndBringsItToTheFront();
    void typedTextSurvivesClosingAndShowing();
    void memoFillsTheWindowAndWrapsAtItsWidth();
    void staysAsItIsThroughTheEnglishSwitch();
};

void HelpWindowTest::isAsDesigned()
{
    TForm2 help;
    QCOMPARE(help.windowTitle(), QStringLiteral("QV-LK设置帮助"));
    QVERIFY(!help.isVisible());
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // pos() is the corner of the frame, while size() below is the area inside it.
    QCOMPARE(help.pos(), QPoint(187, 203));
    QCOMPARE(help.size(), QSize(482, 255)); // 490 x 282 with the borders and title bar
    const Qt::WindowFlags flags = help.windowFlags();
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(hint));
    // A window of fixed size would have equal limits, so a difference shows it can be resized.
    QVERIFY(help.minimumSize() != help.maximumSize());
    QCOMPARE(help.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(help.font().pixelSize(), 11);

    QPlainTextEdit* memo = help.Memo1;
    QCOMPARE(memo->objectName(), QStringLiteral("Memo1"));
    QCOMPARE(memo->geometry(), help.rect());
    QCOMPARE(memo->font(), help.font());
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Checked before the loop, because a failure returns here and keeps lines[11] within range.
    QCOMPARE(lines.size(), 12);
    for (int i = 0; i < 11; ++i)
        QVERIFY(lines[i].isEmpty());
    QVERIFY(!lines[11].trimmed().isEmpty());
}

void HelpWindowTest::helpShowsOneWindowAndBringsItToTheFront()
{
    WindowWithHelp w;
    QVERIFY(w.showActive());
    QVERIFY(!w.help.isVisible());

    pressHelpFromTheKeyboard(w.form, Qt::Key_Space);
    QVERIFY(w.help.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&w.help));
    QVERIFY(!w.help.isModal());

    // Behind the main window, the next press brings the same window back.
    QApplication::setActiveWindow(&w.form);
    // The main window must be active again before the keys are sent, as focusWidget() in the
    // helper follows the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    pressHelpFromTheKeyboard(w.form, Qt::Key_Return);
    QVERIFY(QTest::qWaitForWindowActive(&w.help));
    QCOMPARE(helpWindowCount(), 1);
    QCOMPARE(w.form.helpWindow(), &w.help);
    // Help talks to nobody.
    QVERIFY(w.frames().empty());
    QVERIFY(w.boxes.shown.empty());
}

void HelpWindowTest::typedTextSurvivesClosingAndShowing()
{
    WindowWithHelp w;
    QVERIFY(w.showActive());
    w.form.Button3Click();
    QVERIFY(QTest::qWaitForWindowActive(&w.help));
    // Typing at the start puts the word on the first, empty line, where startsWith() can find it.
    w.help.Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(w.help.Memo1, QStringLiteral("notes"));
    const QString typed = w.help.Memo1->toPlainText();
    QVERIFY(typed.startsWith(QLatin1String("notes")));
    // Differs from the designed 482 x 255, so a window reset on showing would fail the last check.
    w.help.resize(600, 300);
    const QRect placed = w.help.geometry();

    QVERIFY(w.help.close()); // the close button's event
    QVERIFY(!w.help.isVisible());
    QCOMPARE(helpWindowCount(), 1);

    w.form.Button3Click();
    QVERIFY(w.help.isVisible());
    QCOMPARE(w.help.Memo1->toPlainText(), typed);
    QCOMPARE(w.help.geometry(), placed);
}

void HelpWindowTest::memoFillsTheWindowAndWrapsAtItsWidth()
{
    TForm2 help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // repeated() acts on the whole joined string: 40 letters and 15 more characters, four times,
    // make one paragraph of 220 characters.
    help.Memo1->appendPlainText(QString(40, QLatin1Char('w')).append(QStringLiteral(" and more words")).repeated(4));
    QCoreApplication::processEvents();
    const int narrow = linesOfLastBlock(*help.Memo1);
    // With a single line here, the wider window could not show fewer.
    QVERIFY(narrow > 1);

    help.resize(1000, 500);
    QCoreApplication::processEvents();
    QCOMPARE(help.Memo1->geometry(), help.rect());
    const int wide = linesOfLastBlock(*help.Memo1);
    QVERIFY2(wide < narrow, qPrintable(QStringLiteral("%1 lines wide, %2 narrow").arg(wide).arg(narrow)));
    QVERIFY(!help.Memo1->horizontalScrollBar()->isVisible());
    QVERIFY(!help.Memo1->verticalScrollBar()->isVisible());

    help.resize(200, 120);
    QCoreApplication::processEvents();
    QCOMPARE(help.Memo1->geometry(), help.rect());
    QVERIFY(linesOfLastBlock(*help.Memo1) > narrow);
}

void HelpWindowTest::staysAsItIsThroughTheEnglishSwitch()
{
    WindowWithHelp w;
    QVERIFY(w.showActive());
    const QString text = w.help.Memo1->toPlainText();
    const QFont font = w.help.font();
    w.form.Label5Click();
    // Shows that the switch took place; without it an unchanged help window would prove nothing.
    QCOMPARE(w.form.Button3->text(), QStringLiteral("Help"));
    QCOMPARE(w.help.windowTitle(), QStringLiteral("QV-LK设置帮助"));
    QCOMPARE(w.help.font(), font);
    QCOMPARE(w.help.Memo1->toPlainText(), text);
}

QTEST_MAIN(HelpWindowTest)
#include "help_window_qtest.moc"
