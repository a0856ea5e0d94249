// Write, Read and Default over a real pseudo-terminal with the simulator on
// the other side and the real 20 ms delay unit.

#include "serial/delay.h"
#include "shell/tform1_qt.h"
#include "sim/pty_server.h"
#include "support/frames_on_line.h"
#include "support/recording_boxes.h"
#include "support/scoped_env.h"

#include <QtTest>

#include <memory>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

namespace {

struct WindowOnLine {
    explicit WindowOnLine(sim::Options options = {}) : server(options)
    {
        {
            ScopedEnv port("QVLK_COM1", server.start());
            form = std::make_unique<TForm1>(link);
        }
        form->show();
    }
    Frames frames(std::size_t count) { return framesTaken(server, count); }

    sim::PtyServer server;
    RecordingBoxes boxes;
    // Longer than the tool's own 20 ms so that a loaded test machine still
    // answers in time; the 20 ms unit is proven by the exchange tests.
    ClockDelay delay{std::chrono::milliseconds(50)};
    SerialLink link{delay};
    std::unique_ptr<TForm1> form;
};

} // namespace

class SettingsOnLineTest : public QObject {
    Q_OBJECT

private slots:
    void writeReachesTheModule();
    void readFillsTheDialogFromTheModule();
    void defaultAndAFailedProbe();
};

void SettingsOnLineTest::writeReachesTheModule()
{
    WindowOnLine w;
    QVERIFY(w.link.isOpen());
    w.form->ComboBox9->setPosition(2);
    w.form->ComboBox3->setPosition(6);
    w.form->Button1->click();
    const Frames expected = {{0x12, 0x01, 0x00, 0x00}, {0x13, 0x01, 0x80, 0xD8}, {0x13, 0x03, 0xA6, 0x20},
                             {0x13, 0x09, 0x98, 0x52}, {0x13, 0x05, 0x94, 0xA0}, {0x16, 0x00, 0x63, 0x00}};
    QCOMPARE(w.frames(expected.size()), expected);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.server.withModule([](sim::ModuleSim& m) { return m.reg(9); }), std::uint16_t(0x9852));
    QCOMPARE(w.server.withModule([](sim::ModuleSim& m) { return m.comFormat(); }), std::uint16_t(0x6300));
}

void SettingsOnLineTest::readFillsTheDialogFromTheModule()
{
    WindowOnLine w;
    w.server.withModule([](sim::ModuleSim& m) {
        m.setReg(1, 0x80F3);
        m.setReg(3, 0xA620);
        m.setReg(9, 0x98A2);
        m.setReg(5, 0x94A0);
        m.setComFormat(0x5300);
    });
    w.form->Button2->click();
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.form->ComboBox1->currentText(), QStringLiteral("915波段"));
    QCOMPARE(w.form->ComboBox2->currentText(), QStringLiteral("10pF"));
    QCOMPARE(w.form->ComboBox8->currentText(), QStringLiteral("+/-165kHz"));
    QCOMPARE(w.form->ComboBox9->currentText(), QStringLiteral("-6dBm"));
    QCOMPARE(w.form->LabeledEdit1->text(), QStringLiteral("911.76"));
    QCOMPARE(w.frames(5).back(), (sim::Frame{0x15, 0x05, 0x00, 0x00}));
}

void SettingsOnLineTest::defaultAndAFailedProbe()
{
    {
        WindowOnLine w;
        w.form->Button4->click();
        QCOMPARE(w.frames(2), (Frames{{0x12, 0x01, 0, 0}, {0x10, 0x00, 0, 0}}));
        QVERIFY(w.boxes.shown.empty());
    }
    {
        WindowOnLine w(sim::Options{.zeroConfig = true});
        w.form->Button1->click();
        QCOMPARE(w.frames(1), (Frames{{0x12, 0x01, 0, 0}}));
        QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}}));
    }
}

QTEST_MAIN(SettingsOnLineTest)
#include "settings_on_line_qtest.moc"
