#include "platform/labeled_edit_qt.h"

#include <QFocusEvent>

namespace qvlk {

void ExitEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of this window is an exit: the focus also
    // leaves when another window is activated, a popup or menu opens, or this
    // window is hidden, and the edit is still current when it comes back.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        if (window()->isVisible())
            emit exited();
        break;
    default:
        break;
    }
}

LabeledEdit::LabeledEdit(QWidget* parent) : ExitEdit(parent), label_(new QLabel(parent))
{
    label_->setObjectName(QStringLiteral("EditLabel"));
    label_->setFocusPolicy(Qt::NoFocus);
}

void LabeledEdit::place(int left, int top, int width, int height, int labelWidth,
                        int labelHeight)
{
    setGeometry(left, top, width, height);
    label_->setGeometry(left, top - labelHeight - 3, labelWidth, labelHeight);
}

} // namespace qvlk
