#include "shell/tform2_qt.h"

#include "widgets/fonts_qt.h"

#include <QVBoxLayout>

namespace qvlk {

namespace {

// Eleven empty lines, then the closing notice on the twelfth.
QString designedMemoText()
{
    return QString(11, QLatin1Char('\n')) + QStringLiteral("QV-LK设置工具 — 此处可自由记事，关闭窗口不会清除内容。");
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("QV-LK设置帮助"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // 490 x 282 outside, borders and title bar included.
    resize(482, 255);
    move(187, 203);
    // Closing it only hides it; it must not keep the program alive.
    setAttribute(Qt::WA_QuitOnClose, false);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(designedMemoText());
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Words wrap whole; a word longer than the line breaks where it must.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The whole client area, at every size.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(Memo1);
}

} // namespace qvlk
