#include "shell/program_qt.h"

#include "platform/app_title.h"
#include "platform/fonts_qt.h"
#include "serial/delay.h"
#include "shell/language_texts.h"

#include <QApplication>
#include <QIcon>

namespace qvlk {

namespace {

// The run's one pseudo-random series: state 0 at start, never reseeded; the
// panel's restore is the only one to draw from it.
RestoreDraws& programRestoreDraws()
{
    static RestoreDraws draws;
    return draws;
}

} // namespace

Program::Program(SerialLink& link)
{
    setAppTitle(languageTexts(Language::Startup).title);
    form1_ = std::make_unique<TForm1>(link);
    form2_ = std::make_unique<TForm2>();
    form3_ = std::make_unique<TForm3>(link, programRestoreDraws());
    form1_->attachWindows(form2_.get(), form3_.get());
    // The other two windows end with the main window, whatever their state.
    QObject::connect(form1_.get(), &TForm1::closed, form1_.get(), [this] {
        form2_->hide();
        form3_->hide();
        QCoreApplication::quit();
    });
}

Program::~Program() = default;

void Program::show() { form1_->show(); }

int runProgram(int argc, char** argv)
{
    // The tool takes no command line: Qt sees only the program's name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qvlk-setup-48.png")));
    installFontSubstitutes();
    ClockDelay delay;
    SerialLink link(delay);
    Program program(link);
    program.show();
    return app.exec();
}

} // namespace qvlk
