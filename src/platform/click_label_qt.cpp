#include "platform/click_label_qt.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <cmath>

namespace qvlk {

void setAutoSizedText(QLabel& label, const QString& text)
{
    if (label.text() == text)
        return;
    label.QLabel::setText(text);
    const QMargins margins = label.contentsMargins();
    const int width = static_cast<int>(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(text))) +
                      margins.left() + margins.right() + 2 * label.margin();
    label.resize(width, label.height());
}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // Released elsewhere, the press was abandoned.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace qvlk
