#pragma once
// Labels as the windows are designed with them: they take no keyboard focus,
// a mouse click on them runs their click event, and a new text or font gives
// them the width of their text, their height and place unchanged. A text wider than the
// label's parent is cut at the parent's edge; it never wraps.

#include <QLabel>

namespace qvlk {

// Sets a label's text. A changed text gives the label the width of its text;
// setting the text it already has changes nothing.
void setAutoSizedText(QLabel& label, const QString& text);

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    // Keeps the geometry it is given until its text or font changes.
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

    // Hides QLabel::setText so that a new text resizes the label.
    void setText(const QString& text) { setAutoSizedText(*this, text); }

signals:
    // A left-button press and release, both on the label.
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace qvlk
