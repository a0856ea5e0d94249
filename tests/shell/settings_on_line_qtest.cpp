// Write, Read and Default over a real pseudo-terminal with the simulator on
// the other side and the real 20 ms delay unit.

#include "shell/tform1_qt.h"
#include "support/window_on_line.h"

#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

using FormOnLine = WindowOnLine<TForm1>;

class SettingsOnLineTest : public QObject {
    Q_OBJECT

private slots:
    void writeReachesTheModule();
    void readFillsTheDialogFromTheModule();
    void defaultAndAFailedProbe();
};

void SettingsOnLineTest::writeReachesTheModule()
{
    FormOnLine w;
    QVERIFY(w.link.isOpen());
    w.window->ComboBox9->setPosition(2);
    w.window->ComboBox3->setPosition(6);
    w.window->Button1->click();
    // The comparison depends on order: the probe comes first, then the words for registers 1, 3, 9
    // and 5, then the 0x16 frame. Each word travels high byte first, so 0x98, 0x52 for register 9
    // must come back as 0x9852 from reg(9).
    const Frames expected = {{0x12, 0x01, 0x00, 0x00}, {0x13, 0x01, 0x80, 0xD8}, {0x13, 0x03, 0xA6, 0x20},
                             {0x13, 0x09, 0x98, 0x52}, {0x13, 0x05, 0x94, 0xA0}, {0x16, 0x00, 0x63, 0x00}};
    QCOMPARE(w.frames(expected.size()), expected);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.server.withModule([](sim::ModuleSim& m) { return m.reg(9); }), std::uint16_t(0x9852));
    QCOMPARE(w.server.withModule([](sim::ModuleSim& m) { return m.comFormat(); }), std::uint16_t(0x6300));
}

void SettingsOnLineTest::readFillsTheDialogFromTheModule()
{
    FormOnLine w;
    // The module is given a state unlike the designed dialog, which shows 433波段 and 433.92, so a
    // Read that changed nothing would fail the checks below.
    w.server.withModule([](sim::ModuleSim& m) {
        m.setReg(1, 0x80F3);
        m.setReg(3, 0xA620);
        m.setReg(9, 0x98A2);
        m.setReg(5, 0x94A0);
        m.setComFormat(0x5300);
    });
    w.window->Button2->click();
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.window->ComboBox1->currentText(), QStringLiteral("915波段"));
    QCOMPARE(w.window->ComboBox2->currentText(), QStringLiteral("10pF"));
    QCOMPARE(w.window->ComboBox8->currentText(), QStringLiteral("+/-165kHz"));
    QCOMPARE(w.window->ComboBox9->currentText(), QStringLiteral("-6dBm"));
    QCOMPARE(w.window->LabeledEdit1->text(), QStringLiteral("911.76"));
    QCOMPARE(w.frames(5).back(), (sim::Frame{0x15, 0x05, 0x00, 0x00}));
}

void SettingsOnLineTest::defaultAndAFailedProbe()
{
    {
        FormOnLine w;
        w.window->Button4->click();
        // Default is two frames, the probe and a single 0x10; it writes no register word of its
        // own.
        QCOMPARE(w.frames(2), (Frames{{0x12, 0x01, 0, 0}, {0x10, 0x00, 0, 0}}));
        QVERIFY(w.boxes.shown.empty());
    }
    {
        // With this option the Write gets no further than its probe: no 0x13 frame follows, and
        // the operator gets the failure box. The block above has already destroyed the first
        // window, so the two lines don't overlap.
        FormOnLine w(sim::Options{.zeroConfig = true});
        w.window->Button1->click();
        QCOMPARE(w.frames(1), (Frames{{0x12, 0x01, 0, 0}}));
        QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}}));
    }
}

QTEST_MAIN(SettingsOnLineTest)
#include "settings_on_line_qtest.moc"
