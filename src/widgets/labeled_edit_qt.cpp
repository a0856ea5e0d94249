#include "widgets/labeled_edit_qt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace qvlk {

namespace {

// Notes whether a modal window blocked the watched window while installed.
// Qt tells a window so before it starts dropping the window's input.
class ModalWatch final : public QObject {
public:
    explicit ModalWatch(QWindow* window) : window_(window)
    {
        if (window_)
            window_->installEventFilter(this);
    }
    ~ModalWatch() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }

    bool blocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked = true;
        return false;
    }

private:
    QPointer<QWindow> window_;
};

// Swallows the next mouse press, or nothing if none comes in this event.
class PressDropper final : public QObject {
public:
    PressDropper()
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        return true;
    }
};

} // namespace

void ExitEdit::runExit(Qt::FocusReason reason)
{
    if (reason != Qt::MouseFocusReason) {
        emit exited();
        return;
    }
    // A click moved the focus away, and its press reaches the clicked control
    // only after the exit has run. If the exit held the operator in a modal
    // box, Qt dropped every mouse event meant for this window while the box
    // was up, the click's release among them: delivering the press now would
    // leave the control pressed (or open a list's popup) with no release to
    // come. The click is dropped instead, however the box was answered.
    const ModalWatch watch(window()->windowHandle());
    emit exited();
    if (watch.blocked)
        new PressDropper;
}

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
            runExit(event->reason());
        break;
    default: break;
    }
}

LabeledEdit::LabeledEdit(QWidget* parent) : ExitEdit(parent), label_(new QLabel(parent))
{
    label_->setObjectName(QStringLiteral("EditLabel"));
    label_->setFocusPolicy(Qt::NoFocus);
}

void LabeledEdit::place(int left, int top, int width, int height, int labelWidth, int labelHeight)
{
    setGeometry(left, top, width, height);
    label_->setGeometry(left, top - labelHeight - 3, labelWidth, labelHeight);
}

} // namespace qvlk
