// Frequency entry, band selection and the first show, on an in-memory module.

#include "support/platform_input.h"
#include "support/window_fixture.h"
#include "widgets/locale_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// Selects a band the way the operator does: one arrow key from a neighbour.
void operatorSelectsBand(TForm1& form, int band)
{
    // Band 0 has no neighbour above it, so it is reached from 1 with the Up key; band 3, for
    // example, is reached from 2 with Down.
    const int from = band == 0 ? 1 : band - 1;
    // Setting the position from the program does not run the band change. Only the key press that
    // follows does, so exactly one change is handled.
    form.ComboBox1->setPosition(from);
    QTest::keyClick(form.ComboBox1, band == 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(form.ComboBox1->position(), band);
}

// Pins the regional decimal separator for one test.
struct SeparatorOverride {
    // The destructor also runs when a failing QCOMPARE returns early, so the override does not
    // leak into the next test.
    explicit SeparatorOverride(const char* separator) { setDecimalSeparatorOverride(separator); }
    ~SeparatorOverride() { setDecimalSeparatorOverride(""); }
};

// Leaving the edit is what runs the frequency entry, and it runs inside this call. Prepared
// answers and callbacks must be in place before it. The window has to be active, otherwise there
// may be no focus widget to receive the key.
void leaveEditWithTab(TForm1& form)
{
    form.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

} // namespace

// Each test starts with a new WindowOnSim, whose first show sets F to 1568. F counts steps above a
// base given by the band: 310 and 430 MHz in steps of 0.0025, 860 in steps of 0.005, 900 in steps
// of 0.0075. Most expected numbers follow from this, for example 430 + 1568 * 0.0025 = 433.92.
class FrequencyEntryTest : public QObject {
    Q_OBJECT

private slots:
    void firstShowSetsTheFrequencyWord();
    void leavingTheEdit_data();
    void leavingTheEdit();
    void textThatIsNoNumberChangesNothing_data();
    void textThatIsNoNumberChangesNothing();
    void bandChangeMovesTheShownFrequency();
    void bandChangeDoesNotClampButTheNextEntryDoes();
    void exitRunsOnTabAndClickButNotOnLabel();
    void clickEndedDuringTheQuestionIsDropped_data();
    void clickEndedDuringTheQuestionIsDropped();
    void regionalCommaSeparatorIsUsedThroughout();
    void closingOrLeavingTheWindowAsksNothing();
};

void FrequencyEntryTest::firstShowSetsTheFrequencyWord()
{
    WindowOnSim w;
    // F is not filled in by the constructor; the first show derives it from the text in the edit:
    // (433.92 - 430) / 0.0025 = 1568.
    QCOMPARE(w.form.params().F, std::uint16_t(0));
    w.show();
    QCOMPARE(w.form.params().F, std::uint16_t(1568));
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("433.92"));
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(w.frames().empty());
}

void FrequencyEntryTest::leavingTheEdit_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("typed");
    // Three states in one number, so that a row can also say that no question may appear.
    QTest::addColumn<int>("answer"); // -1: nothing asked, 0: No, 1: Yes
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<int>("F");

    QTest::newRow("exact") << 1 << "433.92" << -1 << "" << 1568;
    QTest::newRow("exact, one decimal") << 1 << "433.9" << -1 << "" << 1560;
    // Whether a text is exact is decided by its value, so a trailing zero or surrounding blanks
    // raise no question and are left as typed.
    QTest::newRow("exact, trailing zero kept") << 1 << "433.920" << -1 << "" << 1568;
    QTest::newRow("blanks around") << 1 << " 433.92 " << -1 << "" << 1568;
    // 3.921 / 0.0025 = 1568.4, which rounds to 1568, so 433.92 is proposed. The next row answers
    // No, and F is 1568 all the same.
    QTest::newRow("between steps, yes") << 1 << "433.921" << 1 << "433.92" << 1568;
    QTest::newRow("between steps, no") << 1 << "433.921" << 0 << "433.92" << 1568;
    // F is limited to 3900 here: 430 + 3900 * 0.0025 = 439.75.
    QTest::newRow("above the band") << 1 << "500" << 1 << "439.75" << 3900;
    // The lower limit is F = 96, which makes 310 + 96 * 0.0025 = 310.24.
    QTest::newRow("below the 315 band") << 0 << "300" << 1 << "310.24" << 96;
    // 29.27 / 0.0075 = 3902.67, rounded to 3903. This band accepts a value above the 3900 at which
    // the 315 and 433 bands stop.
    QTest::newRow("915 band's upper end") << 3 << "929.27" << 1 << "929.2725" << 3903;
    QTest::newRow("868 band's upper end") << 2 << "879.51" << -1 << "" << 3902;
    QTest::newRow("negative in the 915 band") << 3 << "-5" << 0 << "900.72" << 96;
}

void FrequencyEntryTest::leavingTheEdit()
{
    QFETCH(int, band);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, proposed);
    QFETCH(int, F);

    WindowOnSim w;
    QVERIFY(w.showActive());
    // A change by the program runs no handler, so the entry itself has to take the band from the
    // list when the edit is left.
    w.form.ComboBox1->setPosition(band);
    w.form.LabeledEdit1->setText(typed);
    if (answer >= 0)
        w.boxes.answers.push_back(answer == 1);
    // F is stored before the question is asked.
    std::uint16_t fWhileAsked = 0;
    // Records F at the moment the box appears, which tells a value stored before the question from
    // one stored after the answer.
    w.boxes.onShow = [&](const ShownBox&) { fWhileAsked = w.form.params().F; };

    leaveEditWithTab(w.form);

    QCOMPARE(int(w.form.params().F), F);
    if (answer < 0) {
        QVERIFY(w.boxes.shown.empty());
        QCOMPARE(w.form.LabeledEdit1->text(), typed);
        // Giving the focus to a control with a focus proxy lands it on the proxy, so that is the
        // widget to compare with.
        QCOMPARE(QApplication::focusWidget(),
                 w.form.ComboBox8->focusProxy() ? w.form.ComboBox8->focusProxy() : w.form.ComboBox8);
        return;
    }
    // The line break is \n\r in this order, and the recording boxes receive it unchanged. The real
    // box is checked elsewhere with a plain \n.
    const std::string message = "模块最接近的频率是" + proposed.toStdString() + "\n\r" + "使用这个设置吗？";
    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0], (ShownBox{ShownBox::Confirm, message}));
    QCOMPARE(int(fWhileAsked), F);
    if (answer == 1) {
        QCOMPARE(w.form.LabeledEdit1->text(), proposed);
    } else {
        // No keeps the typed text and brings the operator back to the edit, but does not undo F,
        // which already holds the nearest value.
        QCOMPARE(w.form.LabeledEdit1->text(), typed);
        QCOMPARE(QApplication::focusWidget(), w.form.LabeledEdit1);
    }
    QVERIFY(w.frames().empty());
}

void FrequencyEntryTest::textThatIsNoNumberChangesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("comma where the separator is a point") << "433,92";
}

void FrequencyEntryTest::textThatIsNoNumberChangesNothing()
{
    QFETCH(QString, typed);
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.ComboBox1->setPosition(3); // the band pair must not follow it
    // Taken after the list has moved, so it is still the pair of the previous band. The failed
    // conversion has to stop the entry before it stores a new pair or a new F.
    const BandRow before = w.form.params().band;
    w.form.LabeledEdit1->setText(typed);

    leaveEditWithTab(w.form);

    const std::string message =
        std::string("'").append(typed.toStdString()).append("' is not a valid floating point value");
    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0], (ShownBox{ShownBox::ErrorReport, message}));
    QCOMPARE(w.form.params().F, std::uint16_t(1568));
    QCOMPARE(w.form.params().band.m, before.m);
    QCOMPARE(w.form.params().band.b, before.b);
    QCOMPARE(w.form.LabeledEdit1->text(), typed);
}

void FrequencyEntryTest::bandChangeMovesTheShownFrequency()
{
    WindowOnSim w;
    w.show();
    // The same F of 1568 in each band: 310 + 3.92, 430 + 3.92, 860 + 7.84 and 900 + 11.76.
    const QStringList shown = {"313.92", "433.92", "867.84", "911.76"};
    for (int band : {0, 1, 2, 3}) {
        operatorSelectsBand(w.form, band);
        QCOMPARE(w.form.LabeledEdit1->text(), shown[band]);
        QCOMPARE(w.form.params().F, std::uint16_t(1568));
        QCOMPARE(w.form.params().band.m, bandRow(band).m);
    }
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(w.frames().empty());

    // A change the program makes runs nothing.
    w.form.ComboBox1->setPosition(0);
    // The text still belongs to band 3 although the list is now at 0.
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("911.76"));
}

void FrequencyEntryTest::bandChangeDoesNotClampButTheNextEntryDoes()
{
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.ComboBox1->setPosition(3);
    w.form.LabeledEdit1->setText(QStringLiteral("929.27"));
    // One answer for each of the two questions; the band change between them must not use one up.
    w.boxes.answers = {true, true};
    leaveEditWithTab(w.form);
    QCOMPARE(w.form.params().F, std::uint16_t(3903));

    operatorSelectsBand(w.form, 0);
    // 310 + 3903 * 0.0025 = 319.7575: F is carried over unlimited, although an entry in this band
    // stops at 3900. The box count stays at one, so nothing was asked.
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("319.7575"));
    QCOMPARE(w.boxes.shown.size(), size_t(1));

    // The text has not been touched since the band change. Leaving the edit is enough to limit F
    // to 3900 and to propose 319.75.
    leaveEditWithTab(w.form);
    QCOMPARE(w.form.params().F, std::uint16_t(3900));
    QCOMPARE(w.boxes.shown.size(), size_t(2));
    QCOMPARE(w.boxes.shown[1].text, std::string("模块最接近的频率是319.75\n\r使用这个设置吗？"));
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("319.75"));
}

void FrequencyEntryTest::exitRunsOnTabAndClickButNotOnLabel()
{
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    // A value between two steps, so that any run of the entry gives itself away by a question.
    w.form.LabeledEdit1->setText(QStringLiteral("433.921"));

    // Labels take no focus: clicking one leaves the focus in the edit.
    QTest::mouseClick(w.form.Label5, Qt::LeftButton);
    QTest::mouseClick(w.form.Label7, Qt::LeftButton);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(QApplication::focusWidget(), w.form.LabeledEdit1);

    // A click on a control that takes the focus runs the entry.
    w.boxes.answers = {true};
    QTest::mouseClick(w.form.Button2, Qt::LeftButton);
    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0].kind, ShownBox::Confirm);
    // The entry ran before the click: the Read that followed saw the focus
    // change finished and sent its five queries.
    QCOMPARE(w.frames().size(), size_t(5));
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("433.92"));
}

void FrequencyEntryTest::clickEndedDuringTheQuestionIsDropped_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("yes");

    for (const char* target : {"Read", "band list arrow"}) {
        // Four ways to answer for each target. Enter counts as Yes and Esc as No.
        QTest::addRow("%s, clicking Yes", target) << target << "click &Yes" << true;
        QTest::addRow("%s, clicking No", target) << target << "click &No" << false;
        QTest::addRow("%s, Enter", target) << target << "Enter" << true;
        QTest::addRow("%s, Esc", target) << target << "Esc" << false;
    }
}

// The press on a control moves the focus, the entry asks its question in the
// real modal box, and the operator lets go of the mouse over the blocked main
// window, which never sees that release.
void FrequencyEntryTest::clickEndedDuringTheQuestionIsDropped()
{
    QFETCH(QString, target);
    QFETCH(QString, answer);
    QFETCH(bool, yes);

    WindowOnSim w;
    QVERIFY(w.showActive());
    // Replaces the recording boxes with the real QMessageBox. Only a real modal box blocks the
    // main window, which is what makes the release go missing.
    setBoxes(nullptr);
    w.form.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    w.form.LabeledEdit1->setText(QStringLiteral("433.921"));
    DropDownList* band = w.form.ComboBox1;
    QWidget* control = target == "Read" ? static_cast<QWidget*>(w.form.Button2) : band;
    // The arrow is at the right end of the list.
    const QPoint at = target == "Read" ? QPoint() : QPoint(band->width() - 6, band->height() / 2);

    QString asked;
    // The watcher has to exist before the press, because the press moves the focus and so leads to
    // the modal question.
    WhenBoxShows operatorAnswers([&](QMessageBox& box) {
        asked = box.text();
        // The release comes while the box is still open, so the blocked window does not get it.
        // Answering first would turn this into an ordinary click.
        releaseOn(control, at);
        // Qualified because the local string of the same name hides the function.
        qvlk::test::answer(box, answer);
    });
    pressOn(control, at);
    QTRY_VERIFY(operatorAnswers.found);
    QVERIFY(!operatorAnswers.leftOpen);
    QCOMPARE(asked, QString::fromUtf8("模块最接近的频率是433.92\n使用这个设置吗？"));
    QCOMPARE(w.form.LabeledEdit1->text(), yes ? QStringLiteral("433.92") : QStringLiteral("433.921"));

    // The window manager hands the activation back to the main window.
    QApplication::setActiveWindow(&w.form);
    QVERIFY(QTest::qWaitForWindowActive(&w.form));

    // The click is gone: nothing drawn pressed, no action, no popup opening late.
    QTest::qWait(50);
    QVERIFY(!w.form.Button2->isDown());
    QVERIFY(!band->view()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(w.frames().empty());
    // Yes lets the focus change stand, so the pressed control has the focus; No returns it to the
    // edit.
    QCOMPARE(QApplication::focusWidget(), yes ? control : w.form.LabeledEdit1);

    // The next click is an ordinary one.
    if (!yes)
        w.form.LabeledEdit1->setText(QStringLiteral("433.92"));
    // After a No the edit was given the exact 433.92 first. With 433.921 still in it, this click
    // would run into the question again.
    clickOn(control, at);
    if (target == "Read") {
        QCOMPARE(w.frames().size(), size_t(5));
    } else {
        QTRY_VERIFY(band->view()->isVisible());
        // Closes the popup so that it is not still open when the window is destroyed.
        band->hidePopup();
    }
}

void FrequencyEntryTest::regionalCommaSeparatorIsUsedThroughout()
{
    // Declared outside the inner block, so the window is destroyed while the comma is still in
    // force.
    const SeparatorOverride comma(",");
    {
        WindowOnSim w;
        QVERIFY(w.showActive());
        QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("433,92"));
        QCOMPARE(w.form.params().F, std::uint16_t(1568));
        QVERIFY(w.boxes.shown.empty());

        operatorSelectsBand(w.form, 3);
        QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("911,76"));

        w.form.LabeledEdit1->setText(QStringLiteral("929,27"));
        w.boxes.answers = {true};
        leaveEditWithTab(w.form);
        QCOMPARE(w.boxes.shown.at(0).text, std::string("模块最接近的频率是929,2725\n\r使用这个设置吗？"));
        QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("929,2725"));

        // With a comma as separator a point is no longer part of a number, so the text accepted in
        // the other tests now ends in an error report.
        w.form.LabeledEdit1->setText(QStringLiteral("929.27"));
        leaveEditWithTab(w.form);
        QCOMPARE(w.boxes.shown.at(1).kind, ShownBox::ErrorReport);
    }
}

void FrequencyEntryTest::closingOrLeavingTheWindowAsksNothing()
{
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    w.form.LabeledEdit1->setText(QStringLiteral("433.921"));

    // Activating another window takes the keyboard focus from the edit without the operator having
    // moved on to another control, and that must not count as leaving it.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(w.boxes.shown.empty());

    QApplication::setActiveWindow(&w.form);
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(QApplication::focusWidget(), w.form.LabeledEdit1);
    w.form.close();
    QVERIFY(w.boxes.shown.empty());
    // The empty list of boxes above is the telling check: 433.921 rounds to 1568, the value F has
    // had since the first show.
    QCOMPARE(w.form.params().F, std::uint16_t(1568));
}

QTEST_MAIN(FrequencyEntryTest)
#include "frequency_entry_qtest.moc"
