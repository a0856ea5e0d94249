// The register console of the main window on an in-memory module: the value
// text of its write and read, the three outcomes of its queries, the restore
// frame, the control panel it shows, and the keyboard that reaches it.

#include "shell/panel_fixture.h"
#include "support/platform_input.h"

#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

// Drives the register console through its widgets, then compares the frames that reached the
// in-memory module, the texts left in the edits and the message boxes shown. Each test builds its
// own window and module. The hex text in Edit1 feeds two paths: Button5 writes it to the register
// selected in ComboBox5, and a key choice in ComboBox6 sends it along with a read whose reply
// lands in Edit2. Button7 queries the status into Edit3, Button6 sends the restore frame and
// Button8 shows the control panel. In an expected frame the first byte is the command and the last
// two are data, high byte first.
class RegisterConsoleTest : public QObject {
    Q_OBJECT

    static void valueTexts();

private slots:
    // Qt Test runs the private slots as tests and takes a slot's rows from the slot of the same
    // name plus _data. valueTexts stays outside this section so that it is not run as a test
    // itself.
    void writeSendsTheValue();
    void writeSendsTheValue_data() { valueTexts(); }
    void readSendsTheValue();
    void readSendsTheValue_data() { valueTexts(); }
    void writeGoesToTheSelectedCommand();
    void writeWithNoCommandSelectedSendsNothing();
    void choosingACommandReads();
    void queryOutcomes_data();
    void queryOutcomes();
    void statusLeavesTheReadAsItWas();
    void restoreSendsZeroAndDrawsNothing();
    void showingThePanelTwiceReadsOnce();
    void spacePressesTheConsoleButtons();
    void receiverConsoleIsInert();
};

// The value texts of Edit1, shared by the write and the read.
void RegisterConsoleTest::valueTexts()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("writeData"); // data bytes of the write frame
    QTest::addColumn<int>("readData");  // data bytes of the read frame
    QTest::newRow("designed 0000") << "0000" << true << 0x0000 << 0x0000;
    // More than four digits are accepted, and only the low 16 bits go out: 0x12345 is sent as 23
    // 45.
    QTest::newRow("12345") << "12345" << true << 0x2345 << 0x2345;
    QTest::newRow("lower case c0e0") << "c0e0" << true << 0xC0E0 << 0xC0E0;
    // As a signed 32-bit number this is -1. The write carries its low 16 bits; the read carries
    // the bytes of a signed division by 256: quotient 0, remainder -1, so 00 FF.
    QTest::newRow("FFFFFFFF") << "FFFFFFFF" << true << 0xFFFF << 0x00FF;
    // The same split for -32767: divided by 256 it truncates to -127, byte 81, and leaves -255,
    // byte 01. A shift would give 80 01, as the write does, so the two frames need separate
    // columns.
    QTest::newRow("FFFF8001") << "FFFF8001" << true << 0x8001 << 0x8101;
    QTest::newRow("empty") << "" << false << 0 << 0;
    QTest::newRow("blank") << " " << false << 0 << 0;
    QTest::newRow("leading blank") << " C0E0" << false << 0 << 0;
    QTest::newRow("trailing blank") << "C0E0 " << false << 0 << 0;
    // The read puts its own $ in front of the text, as its error report shows, so a typed one
    // makes "$$C0E0".
    QTest::newRow("operator's $") << "$C0E0" << false << 0 << 0;
    // Eight digits fill 32 bits; 0x123456789 needs 33 and is refused, not cut down.
    QTest::newRow("nine digits") << "123456789" << false << 0 << 0;
}

void RegisterConsoleTest::writeSendsTheValue()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, writeData);
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.Edit1->setText(text);
    // click() does not move the focus, so it is put on the button first. Finding it on Edit1
    // afterwards then proves that the refusal moved it there.
    w.form.Button5->setFocus(Qt::OtherFocusReason);
    w.form.Button5->click();
    if (valid) {
        QCOMPARE(w.frames(), (Frames{frame(0x13, 0x01, writeData >> 8, writeData & 0xFF)}));
        QVERIFY(w.boxes.shown.empty());
    } else {
        QVERIFY(w.frames().empty());
        QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Message, "error format!"}}));
        QCOMPARE(QApplication::focusWidget(), w.form.Edit1);
        QCOMPARE(w.form.Edit1->text(), text); // nothing the operator typed is lost
    }
    // Holds for both branches: a write costs no delay unit, while a valid read costs one.
    QCOMPARE(w.delay.count(), 0);
}

void RegisterConsoleTest::readSendsTheValue()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, readData);
    WindowOnSim w;
    w.show();
    w.module->setReg(3, 0xA620);
    w.form.Edit2->setText(QStringLiteral("BEEF"));
    w.form.Edit1->setText(text);
    // One Down from 2 lands on 3, the register preset above. Position and register number are the
    // same in this list.
    w.form.ComboBox6->setPosition(2);
    QTest::keyClick(w.form.ComboBox6, Qt::Key_Down); // the operator moves to FREQ_SET
    QCOMPARE(w.form.ComboBox6->position(), 3);
    if (valid) {
        QCOMPARE(w.frames(), (Frames{frame(0x12, 0x03, readData >> 8, readData & 0xFF)}));
        QCOMPARE(w.form.Edit2->text(), QStringLiteral("A620"));
        QCOMPARE(w.delay.count(), 1);
        QVERIFY(w.boxes.shown.empty());
    } else {
        QVERIFY(w.frames().empty());
        // The report quotes the text with the $ in front: an empty edit gives '$', and "$C0E0"
        // gives '$$C0E0'. Unlike the write, a refused read shows an error report and not the
        // "error format!" message.
        const std::string report = "'$" + text.toStdString() + "' is not a valid integer value";
        QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::ErrorReport, report}}));
        QCOMPARE(w.form.Edit2->text(), QStringLiteral("BEEF"));
    }
}

void RegisterConsoleTest::writeGoesToTheSelectedCommand()
{
    WindowOnSim w;
    w.show();
    w.form.Edit1->setText(QStringLiteral("0000"));
    // Selecting a position sends nothing by itself; each click adds one frame whose second byte is
    // that position.
    for (int reg : {0, 3, 12}) {
        w.form.ComboBox5->setPosition(reg);
        w.form.Button5->click();
    }
    QCOMPARE(w.frames(), (Frames{frame(0x13, 0, 0, 0), frame(0x13, 3, 0, 0), frame(0x13, 12, 0, 0)}));
    QCOMPARE(w.module->reg(3), std::uint16_t(0));
}

void RegisterConsoleTest::writeWithNoCommandSelectedSendsNothing()
{
    WindowOnSim w;
    QVERIFY(w.showActive());
    QCOMPARE(w.form.ComboBox5->currentText(), QStringLiteral("CFG_SET"));
    // The operator turns the command into a text that names none.
    QTest::keyClicks(w.form.ComboBox5->lineEdit(), QStringLiteral("X"));
    QCOMPARE(w.form.ComboBox5->position(), -1);
    // A valid value, so the refusal can come only from the missing command.
    w.form.Edit1->setText(QStringLiteral("1234"));
    const QString typed = w.form.ComboBox5->currentText();
    w.form.Button5->click();
    QVERIFY(w.frames().empty());
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Message, "error format!"}}));
    QWidget* focus = QApplication::focusWidget();
    // The list is editable, so the focus may rest on the list itself or on the line edit inside
    // it.
    QVERIFY(focus == w.form.ComboBox5 || (focus && focus->parentWidget() == w.form.ComboBox5));
    QCOMPARE(w.form.ComboBox5->currentText(), typed);
}

void RegisterConsoleTest::choosingACommandReads()
{
    WindowOnSim w;
    w.show();
    QCOMPARE(w.form.ComboBox6->position(), -1);
    QVERIFY(!w.form.ComboBox6->isEditable());
    // Setting the position from the program reads nothing.
    w.form.ComboBox6->setPosition(5);
    QVERIFY(w.frames().empty());
    w.module->setReg(12, 0x0102);
    // Down moves the list from 11 to 12. The reply 0x0102 must show as four digits, with its
    // leading zero kept.
    w.form.ComboBox6->setPosition(11);
    QTest::keyClick(w.form.ComboBox6, Qt::Key_Down);
    QCOMPARE(w.frames(), (Frames{frame(0x12, 12, 0, 0)}));
    QCOMPARE(w.form.Edit2->text(), QStringLiteral("0102"));
}

// The value sits in the third and fourth bytes of the reply, and bytes that did not arrive count
// as zero: three bytes of a 0x1234 reply give 1200, one byte gives 0000. Silence empties the edit,
// while an overlong reply leaves the old text.
void RegisterConsoleTest::queryOutcomes_data()
{
    QTest::addColumn<int>("replyLength"); // 0: the module stays silent
    QTest::addColumn<QString>("edit");    // what the edit shows after the query
    QTest::newRow("reply") << 6 << "1234";
    QTest::newRow("reply of four bytes") << 4 << "1234";
    QTest::newRow("reply of three bytes") << 3 << "1200";
    QTest::newRow("reply of one byte") << 1 << "0000";
    QTest::newRow("nothing waiting") << 0 << "";
    QTest::newRow("overflow") << 7 << "OLD";
}

void RegisterConsoleTest::queryOutcomes()
{
    QFETCH(int, replyLength);
    QFETCH(QString, edit);
    // Length 0 stands for silence and is passed on as the silent option, with the full length of 6
    // beside it.
    WindowOnSim w(sim::Options{.silent = replyLength == 0, .replyLength = replyLength == 0 ? 6 : replyLength});
    w.show();
    w.module->setReg(4, 0x1234);
    w.module->setStatus(0x1234);
    // A preset text tells the outcomes apart: emptied by silence, untouched by the overflow.
    w.form.Edit2->setText(QStringLiteral("OLD"));
    w.form.Edit3->setText(QStringLiteral("OLD"));

    w.form.ComboBox6->setPosition(3);
    QTest::keyClick(w.form.ComboBox6, Qt::Key_Down);
    QCOMPARE(w.form.Edit2->text(), edit);
    w.form.Button7->click();
    QCOMPARE(w.form.Edit3->text(), edit);

    QCOMPARE(w.frames(), (Frames{frame(0x12, 4, 0, 0), frame(0x11, 0, 0, 0)}));
    QCOMPARE(w.delay.count(), 2); // one unit each
    QVERIFY(w.boxes.shown.empty());
}

void RegisterConsoleTest::statusLeavesTheReadAsItWas()
{
    WindowOnSim w(sim::Options{.silent = true});
    w.show();
    w.form.Edit2->setText(QStringLiteral("A620"));
    w.form.Edit3->setText(QStringLiteral("0081"));
    w.form.Button7->click();
    QCOMPARE(w.form.Edit3->text(), QString());
    QCOMPARE(w.form.Edit2->text(), QStringLiteral("A620"));
    QCOMPARE(w.frames(), (Frames{frame(0x11, 0, 0, 0)}));
}

void RegisterConsoleTest::restoreSendsZeroAndDrawsNothing()
{
    PanelOnSim w;
    w.show();
    w.form.Button6->click();
    w.form.Button6->click();
    QCOMPARE(w.delay.count(), 0);
    // The panel's presses send the drawn values 0, 0 and 8. The main window's two earlier presses
    // must take nothing from the generator; otherwise the 8 would turn up before the panel's third
    // press.
    w.panel.Button6->click();
    w.panel.Button6->click();
    w.panel.Button6->click();
    w.form.Button6->click();
    QCOMPARE(w.frames(), (Frames{frame(0x10, 0, 0, 0), frame(0x10, 0, 0, 0), frame(0x10, 0, 0, 0), frame(0x10, 0, 0, 0),
                                 frame(0x10, 8, 0, 0), frame(0x10, 0, 0, 0)}));
    QVERIFY(w.boxes.shown.empty());
}

void RegisterConsoleTest::showingThePanelTwiceReadsOnce()
{
    PanelOnSim w;
    w.show();
    w.form.Button8->click();
    QVERIFY(w.panel.isVisible());
    // The panel is already visible, so this press must not read. A second pass would show up as
    // extra frames and extra delay units.
    w.form.Button8->click();
    QCOMPARE(w.frames(), readAllFrames());
    QCOMPARE(w.delay.count(), 26);

    // Hidden again, the next press reads again.
    w.panel.close();
    // Drops the frames of the first pass, so the comparison below sees only the new one.
    w.forget();
    w.form.Button8->click();
    QCOMPARE(w.frames(), readAllFrames());
}

void RegisterConsoleTest::spacePressesTheConsoleButtons()
{
    PanelOnSim w;
    QVERIFY(w.showActive());
    w.module->setStatus(0x00C3);
    // Keys go to the window, as the platform delivers them, and reach the
    // focused control. Tab leads from the main window's last visible button.
    w.form.Button4->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus == w.form.ComboBox5 || (focus && focus->parentWidget() == w.form.ComboBox5));
    w.form.Button7->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    QCOMPARE(w.form.Edit3->text(), QStringLiteral("00C3"));
    w.form.Button6->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    w.form.Button5->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    QCOMPARE(w.frames(), (Frames{frame(0x11, 0, 0, 0), frame(0x10, 0, 0, 0), frame(0x13, 1, 0, 0)}));
    // The list starts without a selection, so Down picks item 0 and reads register 0. The frame
    // count is checked before Button8, because showing the panel reads too.
    w.form.ComboBox6->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Down);
    QCOMPARE(w.frames().size(), std::size_t(4));
    QCOMPARE(w.frames().back(), frame(0x12, 0, 0, 0));
    w.form.Button8->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    QVERIFY(w.panel.isVisible());
}

void RegisterConsoleTest::receiverConsoleIsInert()
{
    WindowOnSim w;
    w.show();
    for (QPushButton* b : {w.form.Button9, w.form.Button10, w.form.Button11, w.form.Button12})
        b->click();
    // Keys are used because a position set by the program would not count as an operator's choice
    // in ComboBox6 either.
    QTest::keyClick(w.form.ComboBox12, Qt::Key_Down);
    QTest::keyClick(w.form.ComboBox13, Qt::Key_Down);
    QVERIFY(w.frames().empty());
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.form.Edit4->text(), QStringLiteral("Edit4"));
    QCOMPARE(w.form.GroupBox4->title(), QStringLiteral("TZ6控制台"));
}

// The test class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(RegisterConsoleTest)
#include "register_console_qtest.moc"
