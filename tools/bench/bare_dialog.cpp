// qvlk-bare-dialog: the yardstick for the tool's start-up and memory. A plain
// dialog showing the main window's title and heading in the main window's
// font ("宋体" 13 px and its substitutes), and nothing else.

#include "widgets/fonts_qt.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

int main(int argc, char** argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    qvlk::installFontSubstitutes();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("BareDialog"));
    dialog.setWindowTitle(QStringLiteral("QV-LK设置工具"));
    dialog.setFont(qvlk::designFont(QStringLiteral("宋体"), 13));
    auto* heading = new QLabel(QStringLiteral("QV-LK模块参数设置"), &dialog);
    heading->setObjectName(QStringLiteral("Label8"));
    heading->setGeometry(16, 16, 113, 13);
    dialog.resize(360, 120);
    dialog.show();
    return app.exec();
}
