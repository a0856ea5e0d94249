#include "shell/tform2_qt.h"

#include "platform/fonts_qt.h"

namespace qvlk {

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("QV-LK设置帮助"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // 490 x 282 outside, borders and title bar included.
    resize(482, 255);
    move(187, 203);
    // Closing it only hides it; it must not keep the program alive.
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace qvlk
