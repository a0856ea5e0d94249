// The console and the control panel of the whole program over a real
// pseudo-terminal, with the simulator on the other side and clock delay units.

#include "shell/program_qt.h"
#include "support/window_on_line.h"

#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

namespace {

// The whole program; the panel, which lives apart from the main window, goes
// with it.
struct ProgramOnLine : WindowOnLine<Program> {
    using WindowOnLine::WindowOnLine;
    ~ProgramOnLine() { window->form3().hide(); }
};

} // namespace

class ChipOnLineTest : public QObject {
    Q_OBJECT

private slots:
    void panelReadsWritesAndRestoresOverTheLine();
    void consoleOverTheLine();
    void consoleReadTooEarlyForALateModule();
};

void ChipOnLineTest::panelReadsWritesAndRestoresOverTheLine()
{
    ProgramOnLine p;
    QVERIFY(p.link.isOpen());
    p.server.withModule([](sim::ModuleSim& m) {
        m.setReg(1, 0x1FFF);
        m.setReg(3, 0x0000);
        m.setReg(4, 0x0023);
        m.setReg(6, 0x00BF);
        m.setReg(9, 0x1F80);
        m.setStatus(0x0042);
    });
    TForm3& panel = p.window->form3();
    p.window->form1().Button8->click();
    QVERIFY(panel.isVisible());
    Frames reads;
    for (std::uint8_t i = 0; i < 13; ++i)
        reads.push_back({0x12, i, 0, 0});
    QCOMPARE(p.frames(13), reads);
    QVERIFY(p.boxes.shown.empty());
    QCOMPARE(panel.ComboBox1->currentText(), QStringLiteral("915频段"));
    QCOMPARE(panel.Edit1->text(), QStringLiteral("900"));
    QCOMPARE(panel.Edit2->text(), QStringLiteral("9578.54"));
    QCOMPARE(panel.ComboBox6->position(), -1); // code 31
    QCOMPARE(panel.Edit3->text(), QStringLiteral("31"));
    QCOMPARE(panel.Edit4->text(), QStringLiteral("128"));

    p.clearFrames();
    panel.ComboBox5->setPosition(3);
    panel.Button5->click();
    QCOMPARE(p.frames(13).size(), std::size_t(13));
    QCOMPARE(p.reg(1), std::uint16_t(0x9FFF));
    QCOMPARE(p.reg(5), std::uint16_t(0xB300));
    QCOMPARE(p.reg(6), std::uint16_t(0xC2BF)); // the code the list could not show survives
    QCOMPARE(p.reg(9), std::uint16_t(0x1F80));

    p.clearFrames();
    panel.Button3->click();
    QCOMPARE(panel.Edit4->text(), QStringLiteral("0042"));
    QVERIFY(panel.CheckBox[14]->isChecked());
    QVERIFY(panel.CheckBox[19]->isChecked());
    panel.Button6->click();
    QCOMPARE(p.frames(2), (Frames{{0x11, 0, 0, 0}, {0x10, 0, 0, 0}}));
    QVERIFY(p.boxes.shown.empty());
}

void ChipOnLineTest::consoleOverTheLine()
{
    ProgramOnLine p;
    p.server.withModule([](sim::ModuleSim& m) {
        m.setReg(3, 0xA620);
        m.setStatus(0x0081);
    });
    TForm1& f = p.window->form1();
    f.Edit1->setText(QStringLiteral("c0e0"));
    f.ComboBox6->setPosition(2);
    QTest::keyClick(f.ComboBox6, Qt::Key_Down);
    QCOMPARE(f.Edit2->text(), QStringLiteral("A620"));
    f.Button7->click();
    QCOMPARE(f.Edit3->text(), QStringLiteral("0081"));
    f.Button5->click();
    QCOMPARE(p.frames(3), (Frames{{0x12, 3, 0xC0, 0xE0}, {0x11, 0, 0, 0}, {0x13, 1, 0xC0, 0xE0}}));
    QCOMPARE(p.reg(1), std::uint16_t(0xC0E0));
    QVERIFY(p.boxes.shown.empty());
    QVERIFY(!p.window->form3().isVisible());
}

void ChipOnLineTest::consoleReadTooEarlyForALateModule()
{
    // The console waits one unit where the panel waits two: a module answering
    // after that unit leaves the console with nothing waiting.
    ProgramOnLine p(sim::Options{.answerDelayMs = 200});
    TForm1& f = p.window->form1();
    f.Edit2->setText(QStringLiteral("OLD"));
    f.ComboBox6->setPosition(0);
    QTest::keyClick(f.ComboBox6, Qt::Key_Down);
    QCOMPARE(f.Edit2->text(), QString());
    QCOMPARE(p.frames(1), (Frames{{0x12, 1, 0, 0}}));
}

QTEST_MAIN(ChipOnLineTest)
#include "chip_on_line_qtest.moc"
