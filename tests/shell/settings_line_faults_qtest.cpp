// Write, Read and Default through the main window when the line itself is in
// trouble: stalled, pulled out in the middle of an action, pulled out and put
// back between actions (the simulator program itself, driven by its signals).

#include "platform/serial_device.h"
#include "serial/delay.h"
#include "shell/tform1_qt.h"
#include "sim/pty_server.h"
#include "support/pty_pair.h"
#include "support/pulling_delay.h"
#include "support/recording_boxes.h"
#include "support/scoped_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace qvlk;
using namespace qvlk::test;

namespace {

using std::chrono::milliseconds;

// Everything a Read could change in the dialog.
struct DialogState {
    std::vector<int> positions;
    QString frequency;
    std::uint16_t F;
    bool operator==(const DialogState&) const = default;
};

DialogState dialogOf(TForm1& form)
{
    DialogState state;
    for (DropDownList* list : {form.ComboBox1, form.ComboBox2, form.ComboBox8, form.ComboBox9, form.ComboBox4,
                               form.ComboBox3, form.ComboBox7, form.ComboBox10, form.ComboBox11})
        state.positions.push_back(list->position());
    state.frequency = form.LabeledEdit1->text();
    state.F = form.params().F;
    return state;
}

// A directory of its own for the fixed name of the line.
struct LinkDir {
    LinkDir()
    {
        char dir[] = "/tmp/qvlk-com1-XXXXXX";
        if (::mkdtemp(dir))
            path = dir;
    }
    ~LinkDir()
    {
        ::unlink(name().c_str());
        ::rmdir(path.c_str());
    }
    std::string name() const { return path + "/com1"; }
    bool linked() const
    {
        char buf[256];
        return ::readlink(name().c_str(), buf, sizeof buf) > 0;
    }
    std::string path;
};

const std::vector<ShownBox> kNone;

} // namespace

class SettingsLineFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void stalledLineEndsTheWriteWithinTheWriteLimit();
    void adapterPulledDuringAnAction_data();
    void adapterPulledDuringAnAction();
    void simulatorPulledOutAndPutBackByItsSignals();
    void lateReplyIsNotTakenByTheNextAction();
};

void SettingsLineFaultsTest::stalledLineEndsTheWriteWithinTheWriteLimit()
{
    PtyPair pty;
    QVERIFY2(pty.openMaster() && pty.openSlave(), pty.failure().c_str());
    RecordingBoxes boxes;
    ClockDelay delay;
    SerialLink link(delay);
    // Kept for the whole test: the port is opened again by this name.
    ScopedEnv port("QVLK_COM1", pty.path());
    auto form = std::make_unique<TForm1>(link);
    QVERIFY(link.isOpen());
    form->show();

    // The line stops taking bytes; a watchdog lets it go again after three
    // seconds, so that a write that blocks fails this test instead of hanging it.
    QCOMPARE(::tcflow(pty.slave(), TCOOFF), 0);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        ::tcflow(pty.slave(), TCOON);
    });

    QElapsedTimer clock;
    clock.start();
    form->Button1->click();
    const qint64 waited = clock.elapsed();
    done = true;
    watchdog.join();

    QCOMPARE(boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}}));
    // It stops at the first frame the line does not take: one write limit, and no delay unit.
    QVERIFY2(waited < (writeLimit(4) + milliseconds(150)).count(), qPrintable(QString::number(waited) + " ms"));
    QVERIFY(!link.isOpen());
    QVERIFY(pty.lineQuiet());

    // The line flows again: the next Write opens the port once more and sends its probe.
    QCOMPARE(::tcflow(pty.slave(), TCOON), 0);
    boxes.shown.clear();
    form->Button1->click();
    QVERIFY(link.isOpen());
    QCOMPARE(pty.lineReceives(4), (std::vector<std::uint8_t>{0x12, 0x01, 0x00, 0x00}));
    QCOMPARE(boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}})); // nobody answers here
}

void SettingsLineFaultsTest::adapterPulledDuringAnAction_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("afterFrames");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("band"); // after the next Read
    QTest::addColumn<QString>("frequency");
    // The Write's first word, the dialog's band, reached the module before the line went.
    // clang-format off
    QTest::newRow("Write, after its third frame") << 1 << 3 << "Write failure!" << "433波段" << "433.92";
    QTest::newRow("Read, after its second frame") << 2 << 2 << "Read failure!" << "915波段" << "911.76";
    QTest::newRow("Default, after its probe") << 4 << 1 << "Recovery failure!" << "915波段" << "911.76";
    // clang-format on
}

void SettingsLineFaultsTest::adapterPulledDuringAnAction()
{
    QFETCH(int, button);
    QFETCH(int, afterFrames);
    QFETCH(QString, message);
    QFETCH(QString, band);
    QFETCH(QString, frequency);

    LinkDir dir;
    QVERIFY(!dir.path.empty());
    sim::PtyServer server(sim::Options{.unplugAfter = afterFrames});
    server.withModule([](sim::ModuleSim& m) {
        m.setReg(1, 0x80F3);
        m.setReg(9, 0x98A2);
    });
    server.setLink(dir.name());
    server.start();
    RecordingBoxes boxes;
    PullingDelay delay(server, afterFrames, milliseconds(50));
    SerialLink link(delay);
    std::unique_ptr<TForm1> form;
    {
        ScopedEnv port("QVLK_COM1", dir.name());
        form = std::make_unique<TForm1>(link);
        form->show();
        const SettingsWords before = form->params().words;
        const DialogState shown = dialogOf(*form);

        QPushButton* buttons[] = {nullptr, form->Button1, form->Button2, nullptr, form->Button4};
        buttons[button]->click();
        QCOMPARE(boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, message.toStdString()}}));
        QVERIFY(dialogOf(*form) == shown);
        QVERIFY(form->params().words == before);
        QVERIFY(!link.isOpen());

        // Put back: the next Read opens port 1 again and fills the dialog.
        boxes.shown.clear();
        server.start();
        form->Button2->click();
    }
    QCOMPARE(boxes.shown, kNone);
    QCOMPARE(form->ComboBox1->currentText(), band);
    QCOMPARE(form->ComboBox9->currentText(), QStringLiteral("-6dBm"));
    QCOMPARE(form->LabeledEdit1->text(), frequency);
}

void SettingsLineFaultsTest::simulatorPulledOutAndPutBackByItsSignals()
{
    LinkDir dir;
    QVERIFY(!dir.path.empty());
    QProcess sim;
    sim.start(QStringLiteral(QVLK_SIM_PROGRAM), {"--link", QString::fromStdString(dir.name()), "--unplug-after", "2",
                                                 "--reg", "1=80F3", "--reg", "9=98A2"});
    QVERIFY(sim.waitForReadyRead(5000));
    QVERIFY(dir.linked());
    const auto signal = [&](int sig) { QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), sig), 0); };

    RecordingBoxes boxes;
    ClockDelay delay(milliseconds(50));
    SerialLink link(delay);
    ScopedEnv port("QVLK_COM1", dir.name());
    TForm1 form(link);
    form.show();
    QVERIFY(link.isOpen());
    const auto readFails = [&](const DialogState& kept) {
        form.Button2->click();
        QCOMPARE(boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Read failure!"}}));
        QVERIFY(dialogOf(form) == kept);
        QVERIFY(!link.isOpen());
        boxes.shown.clear();
    };
    const auto readWorks = [&] {
        form.Button2->click();
        QCOMPARE(boxes.shown, kNone);
        QVERIFY(link.isOpen());
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("915波段"));
        QCOMPARE(form.ComboBox9->currentText(), QStringLiteral("-6dBm"));
        QCOMPARE(form.LabeledEdit1->text(), QStringLiteral("911.76"));
    };

    // Pulled out after the Read's second frame, then not to be found at all.
    const DialogState designed = dialogOf(form);
    readFails(designed);
    QVERIFY(!dir.linked());
    readFails(designed);

    signal(SIGUSR2);
    QVERIFY(QTest::qWaitFor([&] { return dir.linked(); }, 5000));
    readWorks();

    // Pulled out between two actions: the line hangs up under the open port.
    const DialogState read = dialogOf(form);
    signal(SIGUSR1);
    QVERIFY(QTest::qWaitFor([&] { return !dir.linked(); }, 5000));
    readFails(read);
    signal(SIGUSR2);
    QVERIFY(QTest::qWaitFor([&] { return dir.linked(); }, 5000));
    readWorks();

    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!dir.linked());
}

void SettingsLineFaultsTest::lateReplyIsNotTakenByTheNextAction()
{
    // Later than the two units of every query.
    constexpr milliseconds kLate{200};
    sim::PtyServer server(sim::Options{.answerDelayMs = static_cast<int>(kLate.count())});
    server.withModule([](sim::ModuleSim& m) {
        m.setReg(1, 0x80F3);
        m.setReg(9, 0x98A2);
    });
    RecordingBoxes boxes;
    ClockDelay delay;
    SerialLink link(delay);
    ScopedEnv port("QVLK_COM1", server.start());
    TForm1 form(link);
    form.show();
    const auto frames = [&] { return server.withModule([](sim::ModuleSim& m) { return m.frames().size(); }); };
    const DialogState designed = dialogOf(form);

    form.Button2->click();
    QTest::qWait(static_cast<int>((kLate + milliseconds(150)).count()));
    form.Button1->click();
    QTest::qWait(static_cast<int>((kLate + milliseconds(150)).count()));
    QCOMPARE(boxes.shown,
             (std::vector<ShownBox>{{ShownBox::Error, "Read failure!"}, {ShownBox::Error, "Write failure!"}}));
    QCOMPARE(frames(), std::size_t(2)); // no Write went ahead on the Read's late reply
    QVERIFY(dialogOf(form) == designed);

    // In time again: the Read shows what the module holds, not the late replies.
    server.withModule([](sim::ModuleSim& m) { m.options().answerDelayMs = 0; });
    boxes.shown.clear();
    form.Button2->click();
    QCOMPARE(boxes.shown, kNone);
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("915波段"));
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("10pF"));
    QCOMPARE(form.ComboBox9->currentText(), QStringLiteral("-6dBm"));
    QCOMPARE(form.LabeledEdit1->text(), QStringLiteral("911.76"));
}

QTEST_MAIN(SettingsLineFaultsTest)
#include "settings_line_faults_qtest.moc"
