// Start-up and shutdown on real devices: the port named by QVLK_COM1 is a
// missing path, a held pseudo-terminal, a plain file, or the simulator.

#include "platform/app_title.h"
#include "platform/file_descriptor_posix.h"
#include "serial/delay.h"
#include "shell/program_qt.h"
#include "shell/setup_command_line.h"
#include "sim/pty_server.h"
#include "support/frames_on_line.h"
#include "support/platform_input.h"
#include "support/pty_pair.h"
#include "support/recording_boxes.h"
#include "support/scoped_env.h"

#include <QApplication>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// Top-level widgets include hidden ones and those still under construction, so each has to be
// asked whether it is visible.
bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// Counts windows by object name, hidden ones included; each match adds 1. A count, unlike a yes or
// no, also shows when a window was built twice.
int windowCount(const char* name)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String(name);
    return n;
}

bool windowExists(const char* name) { return windowCount(name) > 0; }

// What the program writes to standard error while one lives.
class StderrCapture {
public:
    // Redirects the descriptor itself, not just the C stream, so output is caught whichever way it
    // is written. The flush comes first so that text buffered earlier still goes to the real
    // standard error and not into the capture.
    StderrCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(file_);
    }
    // Ends the capture as well as reading it: what is written after the first call goes to the
    // real standard error again. The rewind is needed because the redirected descriptor shares its
    // position with file_, and the writes have moved that to the end.
    std::string text()
    {
        restore();
        std::string out;
        std::rewind(file_);
        char buffer[1024];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            out.append(buffer, n);
        return out;
    }

private:
    void restore()
    {
        // A negative saved_ means the redirection is already undone, so the destructor may follow
        // text() without closing the descriptor a second time.
        if (saved_ < 0)
            return;
        // Text still buffered belongs to the capture, so it has to be pushed out before the
        // descriptor points back at the real standard error.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// Notes, at the watched window's first paint, whether the help window and
// the panel existed yet.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool painted = false;
    bool othersExisted = false;

protected:
    // A filter sees the event before the window does, so the check runs ahead of the first
    // painting. Later paints are ignored, as the other windows may rightly exist by then.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            othersExisted = windowExists("Form2") || windowExists("Form3");
        }
        // False passes the event on; true would swallow it and the window would never paint.
        return false;
    }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The title is shared by the whole
    // process, so without this a title left by an earlier Program could satisfy the check of the
    // title seen at the box.
    void init() { setAppTitle(""); }
    void portFailureIsReportedOnceBeforeAnyWindow_data();
    void portFailureIsReportedOnceBeforeAnyWindow();
    void portBoxComesBeforeAnyWindowOnTheRealBox();
    void simulatorPortOpensSilently();
    void portOptionNamesTheDeviceOfPortOne_data();
    void portOptionNamesTheDeviceOfPortOne();
    void hiddenWindowsComeAfterTheFirstPaintAndSendNothing();
    void buttonsShowTheirWindowsBeforeTheDeferredBuild_data();
    void buttonsShowTheirWindowsBeforeTheDeferredBuild();
    void closingTheMainWindowClosesThePortAndEndsTheProgram();
    void closingGivesTheLineBackAsItWasFound();
};

void StartupTest::portFailureIsReportedOnceBeforeAnyWindow_data()
{
    // Two different messages are expected: the missing and the held device fail at opening, while
    // the plain file is reported as a port that can't be set up.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("says"); // the log's line after "qvlk-setup: DEVICE: "
    QTest::newRow("no such device") << "missing" << QStringLiteral("打开通讯端口错误!")
                                    << "no such device; 'qvlk ports' lists the serial devices of this machine";
    QTest::newRow("held by another program")
        << "held" << QStringLiteral("打开通讯端口错误!") << "held by another program";
    QTest::newRow("not a terminal") << "file" << QStringLiteral("通讯端口设置错误!")
                                    << "not a serial line (not a character device)";
}

// After the port's box the window still comes up with its designed values,
// and the actions report their own failure without sending anything.
static void windowComesUpAndReportsItsOwnFailure(Program& program, const RecordingBoxes& boxes,
                                                 const CountingDelay& delay)
{
    // QVERIFY and QCOMPARE return only from this function when they fail, so the caller has to ask
    // afterwards whether the test has failed.
    program.show();
    TForm1& form = program.form1();
    QVERIFY(form.isVisible());
    QVERIFY(!program.form2().isVisible());
    QVERIFY(!program.form3().isVisible());
    QCOMPARE(form.params().F, std::uint16_t(1568));
    QCOMPARE(form.LabeledEdit1->text(), QStringLiteral("433.92"));
    QCOMPARE(form.ComboBox3->position(), 5);
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("433波段"));
    form.Button1->click();
    QCOMPARE(boxes.shown.back(), (ShownBox{ShownBox::Error, "Write failure!"}));
    // The counter has been running since before the Program was built, so 2 also shows that
    // neither the failed opening nor showing the window waited on the line.
    QCOMPARE(delay.count(), 2); // the probe's wait only
}

// A device of the kind that port 1 cannot open: missing, held by another
// program (holder), or a plain file. Empty when it could not be set up.
static std::string unopenableDevice(const QString& kind, sim::PtyServer& server, QTemporaryFile& file,
                                    FileDescriptor& holder)
{
    // The lock lives as long as the holder, which belongs to the caller and so outlasts this
    // function. An flock belongs to one opening of the file, so it stands in the way of a second
    // opening even within this same process.
    if (kind == "held") {
        std::string device = server.start();
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        // LOCK_NB below makes a lock that can't be had a failed set-up instead of a hang.
        holder.reset(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        if (!holder.valid() || ::flock(holder.get(), LOCK_EX | LOCK_NB) != 0)
            return {};
        return device;
    }
    // A QTemporaryFile has no name until it is opened, and the file goes when the caller's object
    // does.
    if (kind == "file")
        return file.open() ? file.fileName().toStdString() : std::string();
    return "/nonexistent/qvlk-no-such-device";
}

void StartupTest::portFailureIsReportedOnceBeforeAnyWindow()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, says);

    sim::PtyServer server;
    QTemporaryFile file;
    FileDescriptor holder;
    const std::string device = unopenableDevice(kind, server, file, holder);
    QVERIFY(!device.empty());
    ScopedEnv port("QVLK_COM1", device);

    RecordingBoxes boxes;
    struct Seen {
        std::string title;
        bool windowVisible;
        bool helpExists;
        bool panelExists;
        std::string prefix;
    };
    std::vector<Seen> seen;
    // The box appears while the Program is still being constructed, so what matters is noted at
    // that moment; looked at afterwards, the windows could be in another state.
    boxes.onShow = [&](const ShownBox&) {
        std::string prefix;
        // The main window is looked up among the top-level widgets because program.form1() can't
        // be used until the constructor has returned.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TForm1*>(w))
                prefix = f->params().confirmPrefix;
        seen.push_back({appTitle(), anyWindowVisible(), windowExists("Form2"), windowExists("Form3"), prefix});
    };

    CountingDelay delay;
    SerialLink link(delay);
    // Started right before the constructor and read right after it, so the single line counted
    // below comes from start-up alone and not from the failed Write later on.
    StderrCapture log;
    Program program(link);
    const std::string logged = log.text();

    // Beside the box, one line says which device and why, for a start from a menu.
    QCOMPARE(QString::fromStdString(logged).count('\n'), 1);
    QVERIFY2(logged.starts_with("qvlk-setup: " + device + ": " + says.toStdString()), logged.c_str());
    // A failed comparison leaves the test here, which keeps the [0] accesses below in range.
    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].kind, ShownBox::Port);
    QCOMPARE(QString::fromStdString(boxes.shown[0].text), message);
    QCOMPARE(seen[0].title, std::string("QV-LK设置工具"));
    QVERIFY(!seen[0].windowVisible);
    QVERIFY(!seen[0].helpExists);
    QVERIFY(!seen[0].panelExists);
    QCOMPARE(seen[0].prefix, std::string("模块最接近的频率是"));
    QVERIFY(!link.isOpen());

    windowComesUpAndReportsItsOwnFailure(program, boxes, delay);
    if (QTest::currentTestFailed())
        return;
    // Only this kind has started the simulator. Its empty frame list shows that even the Write
    // pressed above put nothing on a line held by someone else.
    if (kind == "held")
        QVERIFY(server.withModule([](sim::ModuleSim& m) { return m.frames().empty(); }));
}

void StartupTest::portBoxComesBeforeAnyWindowOnTheRealBox()
{
    ScopedEnv port("QVLK_COM1", "/nonexistent/qvlk-no-such-device");
    QString text;
    // Both start as true, the failing value, so a box that never came could not let the checks
    // below pass.
    bool windowVisible = true, othersExisted = true;
    // The main window's font is lent to the application while its controls
    // are built; the box comes after and has the application's own.
    const QFont applicationFont = QApplication::font();
    QFont boxFont;
    // Has to be in place before the Program is built: the real box holds up the constructor until
    // it is answered.
    WhenBoxShows operatorAnswers([&](QMessageBox& box) {
        text = box.text();
        boxFont = box.font();
        windowVisible = false;
        // The box is a visible top-level widget itself and must be left out, or the result would
        // be true each time.
        for (QWidget* w : QApplication::topLevelWidgets())
            windowVisible = windowVisible || (w != &box && w->isVisible());
        othersExisted = windowExists("Form2") || windowExists("Form3");
        answer(box, "Enter");
    });
    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);

    QVERIFY(operatorAnswers.found);
    QVERIFY(!operatorAnswers.leftOpen);
    QCOMPARE(text, QStringLiteral("打开通讯端口错误!"));
    QVERIFY(!windowVisible);
    QVERIFY(!othersExisted);
    QCOMPARE(boxFont, applicationFont);
    QCOMPARE(QApplication::font(), applicationFont);

    // After OK the main window comes up, and the other two follow it hidden.
    program.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.form1()));
    // The other two windows are built from the event loop, so this keeps the loop turning until
    // they are there.
    QTRY_VERIFY(program.windowsBuilt());
    QVERIFY(!program.form2().isVisible());
    QVERIFY(!program.form3().isVisible());
}

void StartupTest::simulatorPortOpensSilently()
{
    sim::PtyServer server;
    ScopedEnv port("QVLK_COM1", server.start());
    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);
    QVERIFY(boxes.shown.empty());
    QVERIFY(link.isOpen());
}

void StartupTest::portOptionNamesTheDeviceOfPortOne_data()
{
    QTest::addColumn<bool>("optionIsTheSimulator"); // else QVLK_COM1 is, and --port names a missing device
    QTest::newRow("--port over a missing QVLK_COM1") << true;
    QTest::newRow("--port missing, QVLK_COM1 the simulator") << false;
}

// --port wins over the variable, both ways round: the dialog opens what the
// operator named, and says so when that fails.
void StartupTest::portOptionNamesTheDeviceOfPortOne()
{
    QFETCH(bool, optionIsTheSimulator);
    sim::PtyServer server;
    const std::string simulator = server.start();
    const std::string missing = "/nonexistent/qvlk-ttyUSB0";
    // In each row one of the two names is a missing device, so the outcome tells which one was
    // used: the first row opens only through the option, the second fails only through it.
    ScopedEnv port("QVLK_COM1", optionIsTheSimulator ? missing : simulator);
    const SetupCommandLine line = parseSetupCommandLine({"--port", optionIsTheSimulator ? simulator : missing});
    QVERIFY(line.port.has_value());

    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    // The port is opened while the Program is constructed, so the name has to be given before
    // that.
    link.namePort(1, *line.port);
    StderrCapture log;
    Program program(link);
    const std::string logged = log.text();

    QCOMPARE(link.isOpen(), optionIsTheSimulator);
    if (optionIsTheSimulator) {
        QVERIFY(boxes.shown.empty());
        QCOMPARE(logged, std::string());
    } else {
        QCOMPARE(boxes.shown, (std::vector<ShownBox>{{ShownBox::Port, "打开通讯端口错误!"}}));
        QCOMPARE(logged, "qvlk-setup: " + missing +
                             ": no such device; 'qvlk ports' lists the serial devices of this machine\n");
    }
}

void StartupTest::hiddenWindowsComeAfterTheFirstPaintAndSendNothing()
{
    sim::PtyServer server;
    ScopedEnv port("QVLK_COM1", server.start());
    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);
    // The filter goes on after the main window exists but before show(), so the very first paint
    // can't be missed.
    FirstPaint firstPaint(&program.form1());
    QVERIFY(!program.windowsBuilt());

    program.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.form1()));
    QTRY_VERIFY(program.windowsBuilt());
    // othersExisted starts as false, so it means something only once a paint has really been seen.
    QVERIFY(firstPaint.painted);
    QVERIFY(!firstPaint.othersExisted);
    // Counted before form2() and form3() are called, so the result can't be owed to those calls.
    QCOMPARE(windowCount("Form2"), 1);
    QCOMPARE(windowCount("Form3"), 1);
    QVERIFY(!program.form2().isVisible());
    QVERIFY(!program.form3().isVisible());
    QCOMPARE(program.form1().helpWindow(), &program.form2());
    QCOMPARE(program.form1().panel(), &program.form3());
    QVERIFY(program.form1().isVisible());
    QCOMPARE(QApplication::focusWidget(), program.form1().Button1);
    QVERIFY(boxes.shown.empty());
    // Nothing is expected, yet one frame is asked for, so that a stray one would show up here.
    QVERIFY(framesTaken(server, 1).empty());
    QCOMPARE(delay.count(), 0);
}

void StartupTest::buttonsShowTheirWindowsBeforeTheDeferredBuild_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("reads");
    // clang-format off
    QTest::newRow("Help shows the help window") << "Button3" << "Form2" << 0;
    // The number is how many register reads the panel sends when it opens; 13 stands for registers
    // 0 to 12.
    QTest::newRow("the console's panel button shows the panel, read whole") << "Button8" << "Form3" << 13;
    // clang-format on
}

void StartupTest::buttonsShowTheirWindowsBeforeTheDeferredBuild()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(int, reads);

    sim::PtyServer server;
    ScopedEnv port("QVLK_COM1", server.start());
    RecordingBoxes boxes;
    // Longer than the tool's own 20 ms so that a loaded machine still answers
    // within one unit.
    ClockDelay delay{std::chrono::milliseconds(50)};
    SerialLink link(delay);
    Program program(link);
    program.show();
    TForm1& form = program.form1();
    auto* pressed = form.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    pressed->setFocus();

    // Space on the focused button, delivered before the event loop has had a
    // turn to build the hidden windows.
    QVERIFY(!program.windowsBuilt());
    keyTo(&form, Qt::Key_Space);
    // No event loop turn has come between show() and the key, so it was the button that had the
    // windows built.
    QVERIFY(program.windowsBuilt());
    const QByteArray name = window.toLatin1();
    // Exactly one match also guarantees that the loop below finds a window and that shown is not
    // null when it is used.
    QCOMPARE(windowCount(name.constData()), 1);
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == window)
            shown = w;
    QVERIFY(shown->isVisible());

    std::vector<sim::Frame> expected;
    expected.reserve(static_cast<std::size_t>(reads));
    // For the panel this runs from {0x12, 0x00, 0x00, 0x00} to {0x12, 0x0C, 0x00, 0x00}; for Help
    // it adds nothing and the line must stay silent.
    for (int i = 0; i < reads; ++i)
        expected.push_back({0x12, static_cast<std::uint8_t>(i), 0x00, 0x00});
    QCOMPARE(framesTaken(server, expected.size() + 1), expected);
    QVERIFY(boxes.shown.empty());
    // The deferred build, when its turn comes, finds the windows there.
    QTest::qWait(50);
    QCOMPARE(windowCount("Form2"), 1);
    QCOMPARE(windowCount("Form3"), 1);
    program.form3().hide();
    program.form2().hide();
}

void StartupTest::closingTheMainWindowClosesThePortAndEndsTheProgram()
{
    sim::PtyServer server;
    ScopedEnv port("QVLK_COM1", server.start());
    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);
    program.show();
    // With the other two windows still open, Qt's own rule of quitting after the last window
    // closes would not be enough; closing the main window has to end the program by itself.
    program.form2().show();
    program.form3().show();
    QVERIFY(link.isOpen());

    bool timedOut = false;
    // If closing did not end the event loop, exec() would never return; after five seconds this
    // quits it and the test fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    // Queued so that the close happens inside exec(); a quit asked for before the loop runs would
    // have no effect on it.
    QTimer::singleShot(0, &program.form1(), [&] { program.form1().close(); });
    QCoreApplication::exec();

    QVERIFY(!timedOut);
    QVERIFY(!link.isOpen());
    QVERIFY(!program.form1().isVisible());
    QVERIFY(!program.form2().isVisible());
    QVERIFY(!program.form3().isVisible());
}

void StartupTest::closingGivesTheLineBackAsItWasFound()
{
    // A terminal in use by something else (echo, line editing, 38400 bit/s):
    // while the program runs it is the fixed raw line, afterwards it is as found.
    PtyPair pty;
    QVERIFY(pty.openMaster());
    QVERIFY(pty.openSlave());
    termios found{};
    QCOMPARE(::tcgetattr(pty.slave(), &found), 0);
    found.c_lflag |= ICANON | ECHO | ISIG;
    found.c_iflag |= ICRNL;
    ::cfsetispeed(&found, B38400);
    ::cfsetospeed(&found, B38400);
    QCOMPARE(::tcsetattr(pty.slave(), TCSANOW, &found), 0);
    // Read back because tcsetattr succeeds even if only some of the changes were taken; the
    // comparison at the end must be with what the terminal really holds.
    QCOMPARE(::tcgetattr(pty.slave(), &found), 0);

    ScopedEnv port("QVLK_COM1", pty.path());
    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    {
        Program program(link);
        program.show();
        QVERIFY(link.isOpen());
        termios open{};
        // Settings belong to the terminal and not to a descriptor, so the test's own slave
        // descriptor shows what the program has set through its opening.
        QCOMPARE(::tcgetattr(pty.slave(), &open), 0);
        QCOMPARE(::cfgetospeed(&open), speed_t(B9600));
        QCOMPARE(open.c_lflag & (ICANON | ECHO), tcflag_t(0));
        program.form1().close();
        // Checked inside the block, so it is closing the window that must shut the port, not the
        // destruction of the Program.
        QVERIFY(!link.isOpen());
    }
    // The slave descriptor has stayed open throughout, so the terminal lived on after the program
    // closed its side, and these values are what the program left behind.
    termios after{};
    QCOMPARE(::tcgetattr(pty.slave(), &after), 0);
    QCOMPARE(::cfgetospeed(&after), ::cfgetospeed(&found));
    QCOMPARE(::cfgetispeed(&after), ::cfgetispeed(&found));
    QCOMPARE(after.c_lflag, found.c_lflag);
    QCOMPARE(after.c_iflag, found.c_iflag);
    QCOMPARE(after.c_oflag, found.c_oflag);
    QCOMPARE(after.c_cflag, found.c_cflag);
}

QTEST_MAIN(StartupTest)
#include "startup_qtest.moc"
