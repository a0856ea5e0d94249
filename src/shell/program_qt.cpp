#include "shell/program_qt.h"

#include "platform/app_title.h"
#include "platform/program_arguments.h"
#include "serial/delay.h"
#include "shell/language_texts.h"
#include "shell/setup_command_line.h"
#include "widgets/fonts_qt.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace qvlk {

namespace {

// The run's one pseudo-random series: state 0 at start, never reseeded; the
// panel's restore is the only one to draw from it.
RestoreDraws& programRestoreDraws()
{
    static RestoreDraws draws;
    return draws;
}

// Calls back once, on the event loop's next turn after the watched window's
// first paint: by then that paint has been handed to the window system.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(then_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

Program::Program(SerialLink& link) : link_(link)
{
    setAppTitle(languageTexts(Language::Startup).title);
    form1_ = std::make_unique<TForm1>(link);
    form1_->deferWindows([this] { buildWindows(); });
    // The other two windows end with the main window, whatever their state.
    QObject::connect(form1_.get(), &TForm1::closed, form1_.get(), [this] {
        if (windowsBuilt()) {
            form2_->hide();
            form3_->hide();
        }
        QCoreApplication::quit();
    });
}

Program::~Program() = default;

void Program::buildWindows()
{
    if (windowsBuilt())
        return;
    form2_ = std::make_unique<TForm2>();
    form3_ = std::make_unique<TForm3>(link_, programRestoreDraws());
    form1_->attachWindows(form2_.get(), form3_.get());
}

TForm2& Program::form2()
{
    buildWindows();
    return *form2_;
}

TForm3& Program::form3()
{
    buildWindows();
    return *form3_;
}

void Program::show()
{
    if (!windowsBuilt())
        new AfterFirstPaint(form1_.get(), [this] { buildWindows(); });
    form1_->show();
}

int runProgram(int argc, char** argv)
{
    // Help, version and a refused command line end here, before Qt looks for
    // a display.
    const SetupCommandLine line = parseSetupCommandLine(programArguments(argc, argv));
    if (const std::optional<int> status = finishBeforeWindows(line))
        return *status;
    // Qt sees only the program's name: its own options are not the dialog's.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qvlk-setup-48.png")));
    // The Chinese font the Windows zip carries beside the program.
    addSongFontIfMissing(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/uming.ttc"));
    installFontSubstitutes();
    ClockDelay delay;
    SerialLink link(delay);
    if (line.port)
        link.namePort(1, *line.port);
    Program program(link);
    program.show();
    return app.exec();
}

} // namespace qvlk
