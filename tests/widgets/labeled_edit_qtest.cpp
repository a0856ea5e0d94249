// The edit's exit event: a move of the focus to another control of the same
// window runs it; activating another window, a popup, a menu or closing does not.

#include "support/platform_input.h"
#include "widgets/labeled_edit_qt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace qvlk;
using namespace qvlk::test;

// Drives the focus away from an edit by key presses, clicks, program calls and hand-made events,
// and counts the exit signals that result. The test framework runs init and cleanup around each
// data row, so a row starts from a fresh, active window with the edit focused, even after a row
// that closed its window. The rows in exit_data select a branch of exit by a string, which has to
// be spelled the same in both. The label placement test shares the same window but checks only
// geometry, parent and focus policy.
class LabeledEditTest : public QObject {
    Q_OBJECT

private:
    // Owns the widgets the raw pointers below refer to, through Qt's parent-child deletion; after
    // cleanup those pointers dangle until the next init.
    std::unique_ptr<QWidget> window_;
    QLineEdit* before_ = nullptr;
    LabeledEdit* edit_ = nullptr;
    QLineEdit* after_ = nullptr;
    QLabel* label_ = nullptr;

private slots:
    // A window whose tab order is before_, edit_, after_, with edit_ focused.
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        before_ = new QLineEdit(window_.get());
        before_->setGeometry(8, 8, 80, 21);
        edit_ = new LabeledEdit(window_.get());
        edit_->place(8, 72, 65, 21, 52, 13);
        edit_->editLabel()->setText("Frequency");
        after_ = new QLineEdit(window_.get());
        after_->setGeometry(8, 120, 80, 21);
        label_ = new QLabel("MHz", window_.get());
        label_->setGeometry(100, 72, 40, 21);
        window_->show();
        window_->activateWindow();
        // Focus is only given within the active window, so without this wait the hasFocus check
        // below could fail.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        edit_->setFocus();
        QVERIFY(edit_->hasFocus());
    }

    void cleanup() { window_.reset(); }

    void exit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exits");

        QTest::newRow("Tab") << "Tab" << 1;
        QTest::newRow("Backtab") << "Backtab" << 1;
        QTest::newRow("clicking another edit") << "click edit" << 1;
        QTest::newRow("the program moving the focus") << "setFocus" << 1;
        QTest::newRow("clicking a label") << "click label" << 0;
        QTest::newRow("clicking the edit's own label") << "click own label" << 0;
        QTest::newRow("activating another window") << "other window" << 0;
        QTest::newRow("a popup opening") << "popup" << 0;
        QTest::newRow("the menu bar taking the focus") << "menu bar" << 0;
        QTest::newRow("closing the window") << "close" << 0;
        QTest::newRow("the focus leaving in a closed window") << "closed, then moved" << 0;
    }

    void exit()
    {
        QFETCH(QString, how);
        QFETCH(int, exits);

        // Created after init has set the focus, so only signals from the step under test are
        // counted.
        QSignalSpy spy(edit_, &ExitEdit::exited);
        // Declared outside the branches so that it still exists when the signals are counted; it
        // stays hidden unless its branch shows it.
        QWidget other;
        if (how == "Tab") {
            QTest::keyClick(edit_, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), after_);
        } else if (how == "Backtab") {
            QTest::keyClick(edit_, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), before_);
        } else if (how == "click edit") {
            clickOn(after_);
            QCOMPARE(QApplication::focusWidget(), after_);
        } else if (how == "setFocus") {
            // Passes Qt::OtherFocusReason by default, the same reason the closed-window branch
            // sends by hand; there only the hidden window makes the difference.
            after_->setFocus();
        } else if (how == "click label") {
            clickOn(label_);
            QCOMPARE(QApplication::focusWidget(), edit_);
        } else if (how == "click own label") {
            clickOn(edit_->editLabel());
            QCOMPARE(QApplication::focusWidget(), edit_);
        } else if (how == "other window") {
            other.resize(100, 100);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            // Shows that the focus really left, so the expected count of 0 is not due to nothing
            // having happened.
            QVERIFY(!edit_->hasFocus());
        } else if (how == "popup" || how == "menu bar") {
            // Sent straight to the edit, this needs no real popup or menu bar; sendEvent returns
            // after the handler has run, so the count is final.
            QFocusEvent out(QEvent::FocusOut, how == "popup" ? Qt::PopupFocusReason : Qt::MenuBarFocusReason);
            QApplication::sendEvent(edit_, &out);
        } else if (how == "close") {
            window_->close();
            QVERIFY(!window_->isVisible());
        } else if (how == "closed, then moved") {
            window_->close();
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(edit_, &out);
        }
        QCOMPARE(spy.count(), exits);
    }

    // After another window had the focus, the edit is current again and a Tab
    // still leaves it.
    void exitAfterReturningFromAnotherWindow()
    {
        QSignalSpy spy(edit_, &ExitEdit::exited);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Qt remembers a window's focus widget and restores it on activation.
        QCOMPARE(QApplication::focusWidget(), edit_);
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(edit_, Qt::Key_Tab);
        QCOMPARE(spy.count(), 1);
    }

    void labelPlacement_data()
    {
        QTest::addColumn<QRect>("edit");
        QTest::addColumn<QSize>("labelSize");
        QTest::addColumn<QRect>("label");
        // clang-format off
        QTest::newRow("frequency edit") << QRect(8, 72, 65, 21) << QSize(52, 13)
                                        << QRect(8, 56, 52, 13);
        // The label's top is the edit's top less the label height and a gap of 3: 100 - 20 - 3 =
        // 77.
        QTest::newRow("taller label") << QRect(30, 100, 120, 24) << QSize(80, 20)
                                      << QRect(30, 77, 80, 20);
        // clang-format on
    }

    void labelPlacement()
    {
        QFETCH(QRect, edit);
        QFETCH(QSize, labelSize);
        QFETCH(QRect, label);

        edit_->place(edit.x(), edit.y(), edit.width(), edit.height(), labelSize.width(), labelSize.height());
        QCOMPARE(edit_->geometry(), edit);
        QCOMPARE(edit_->editLabel()->geometry(), label);
        // A sibling, not a child: the label lies above the edit's rectangle, where a child would
        // be clipped.
        QCOMPARE(edit_->editLabel()->parentWidget(), edit_->parentWidget());
        QCOMPARE(edit_->editLabel()->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(LabeledEditTest)
#include "labeled_edit_qtest.moc"
