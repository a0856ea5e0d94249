#pragma once
// A single-line edit with its label directly above it, and the exit event:
// exited() runs when the keyboard focus passes from the edit to another control
// of the same window (Tab, Backtab, a click, or the program moving the focus),
// not when another window is activated, a popup opens or the window closes.

#include <QLabel>
#include <QLineEdit>

namespace qvlk {

class ExitEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void runExit(Qt::FocusReason reason);
};

class LabeledEdit : public ExitEdit {
    Q_OBJECT
public:
    // The label is a sibling in the same parent, placed above the edit.
    explicit LabeledEdit(QWidget* parent);

    QLabel* editLabel() const { return label_; }
    // Places the edit; the label goes 3 pixels above it, left-aligned.
    void place(int left, int top, int width, int height, int labelWidth, int labelHeight);

private:
    QLabel* label_;
};

} // namespace qvlk
