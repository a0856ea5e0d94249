#include "console/tform3_qt.h"

#include "platform/fonts_qt.h"

namespace qvlk {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("TZ7K控制面板"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // 489 x 293 outside, borders and title bar included.
    resize(481, 266);
    move(166, 114);
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace qvlk
