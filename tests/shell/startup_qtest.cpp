// Start-up and shutdown on real devices: the port named by QVLK_COM1 is a
// missing path, a held pseudo-terminal, a plain file, or the simulator.

#include "platform/app_title.h"
#include "serial/delay.h"
#include "shell/program_qt.h"
#include "sim/pty_server.h"
#include "support/recording_boxes.h"
#include "support/scoped_env.h"

#include <QApplication>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qvlk;
using namespace qvlk::test;

namespace {

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

bool windowExists(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return true;
    return false;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppTitle(""); }
    void portFailureIsReportedOnceBeforeAnyWindow_data();
    void portFailureIsReportedOnceBeforeAnyWindow();
    void simulatorPortOpensSilently();
    void closingTheMainWindowClosesThePortAndEndsTheProgram();
};

void StartupTest::portFailureIsReportedOnceBeforeAnyWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such device") << "missing" << QStringLiteral("打开通讯端口错误!");
    QTest::newRow("held by another program") << "held" << QStringLiteral("打开通讯端口错误!");
    QTest::newRow("not a terminal") << "file" << QStringLiteral("通讯端口设置错误!");
}

void StartupTest::portFailureIsReportedOnceBeforeAnyWindow()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    sim::PtyServer server;
    QTemporaryFile file;
    std::string device = "/nonexistent/qvlk-no-such-device";
    int holder = -1;
    if (kind == "held") {
        device = server.start();
        holder = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    } else if (kind == "file") {
        QVERIFY(file.open());
        device = file.fileName().toStdString();
    }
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
    boxes.onShow = [&](const ShownBox&) {
        std::string prefix;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TForm1*>(w))
                prefix = f->params().confirmPrefix;
        seen.push_back({appTitle(), anyWindowVisible(), windowExists("Form2"), windowExists("Form3"), prefix});
    };

    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);

    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].kind, ShownBox::Port);
    QCOMPARE(QString::fromStdString(boxes.shown[0].text), message);
    QCOMPARE(seen[0].title, std::string("QV-LK设置工具"));
    QVERIFY(!seen[0].windowVisible);
    QVERIFY(!seen[0].helpExists);
    QVERIFY(!seen[0].panelExists);
    QCOMPARE(seen[0].prefix, std::string("模块最接近的频率是"));
    QVERIFY(!link.isOpen());

    // The window still comes up with its designed values, and the actions
    // report their own failure without sending anything.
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
    QCOMPARE(delay.count(), 2); // the probe's wait only
    if (kind == "held")
        QVERIFY(server.withModule([](sim::ModuleSim& m) { return m.frames().empty(); }));
    if (holder >= 0)
        ::close(holder);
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

void StartupTest::closingTheMainWindowClosesThePortAndEndsTheProgram()
{
    sim::PtyServer server;
    ScopedEnv port("QVLK_COM1", server.start());
    RecordingBoxes boxes;
    CountingDelay delay;
    SerialLink link(delay);
    Program program(link);
    program.show();
    program.form2().show();
    program.form3().show();
    QVERIFY(link.isOpen());

    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    QTimer::singleShot(0, &program.form1(), [&] { program.form1().close(); });
    QCoreApplication::exec();

    QVERIFY(!timedOut);
    QVERIFY(!link.isOpen());
    QVERIFY(!program.form1().isVisible());
    QVERIFY(!program.form2().isVisible());
    QVERIFY(!program.form3().isVisible());
}

QTEST_MAIN(StartupTest)
#include "startup_qtest.moc"
