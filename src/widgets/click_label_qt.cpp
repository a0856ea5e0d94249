#include "widgets/click_label_qt.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <cmath>

namespace qvlk {

namespace {

void fitWidthToText(QLabel& label)
{
    const QMargins margins = label.contentsMargins();
    const qreal advance = QFontMetricsF(label.font()).horizontalAdvance(label.text());
    label.resize(static_cast<int>(std::ceil(advance)) + margins.left() + margins.right() + 2 * label.margin(),
                 label.height());
}

} // namespace

void setAutoSizedText(QLabel& label, const QString& text)
{
    if (label.text() == text)
        return;
    label.QLabel::setText(text);
    fitWidthToText(label);
}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
}

void ClickLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The same text in another font needs another width: without it, a text
    // the new font draws wider is cut off.
    if (event->type() == QEvent::FontChange)
        fitWidthToText(*this);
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
