#pragma once
// Input delivered the way the platform plugin delivers it. Mouse and key
// events go to the top-level QWindow through the window system interface: Qt
// picks the widget under the pointer, gives the focus by the widgets' focus
// policies, and drops the event before any filter when a modal box blocks the
// window. Events sent straight to a widget skip all of that.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace qvlk::test {

inline QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

// A point of the widget (its centre by default) in its window's coordinates.
inline QPoint inWindow(QWidget* widget, QPoint at = {})
{
    return widget->mapTo(widget->window(), at.isNull() ? widget->rect().center() : at);
}

inline void pressOn(QWidget* widget, QPoint at = {})
{
    QTest::mousePress(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, at));
}

inline void releaseOn(QWidget* widget, QPoint at = {})
{
    QTest::mouseRelease(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, at));
}

inline void clickOn(QWidget* widget, QPoint at = {})
{
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, at));
}

// One notch of the wheel (120 is away from the operator, -120 towards) with
// the pointer over the widget.
inline void wheelOver(QWidget* widget, int angle, QPoint at = {})
{
    QWindow* window = windowOf(widget);
    const QPointF local = inWindow(widget, at);
    QWheelEvent wheel(local, window->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The window system's events are spontaneous; only those give the focus.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window, &wheel);
}

inline void keyTo(QWidget* window, Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }

inline QAbstractButton* buttonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Answers a box as the operator does: "Enter", "Esc", "click " and a button's
// text, or "close" (the title bar's close button).
inline void answer(QMessageBox& box, const QString& how)
{
    if (how == "Enter")
        keyTo(&box, Qt::Key_Return);
    else if (how == "Esc")
        keyTo(&box, Qt::Key_Escape);
    else if (how == "close")
        box.close();
    else if (how.startsWith("click "))
        clickOn(buttonWithText(box, how.mid(6)));
}

// Waits for the next modal message box and hands it to `act` while it is up,
// as the operator meets it. A box that `act` leaves open is ended after two
// seconds, so that a test cannot hang on it; leftOpen tells.
class WhenBoxShows : public QObject {
public:
    explicit WhenBoxShows(std::function<void(QMessageBox&)> act) : act_(std::move(act))
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll_.stop();
            found = true;
            QPointer<QMessageBox> guard(box);
            act_(*box);
            if (guard && guard->isVisible()) {
                QTimer::singleShot(2000, guard, [this, guard] {
                    leftOpen = true;
                    guard->done(0);
                });
            }
        });
        poll_.start(5);
    }

    bool found = false;
    bool leftOpen = false;

private:
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
};

} // namespace qvlk::test
