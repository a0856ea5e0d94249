#pragma once
// A drop-down list read and set by position, with the selection event the
// window handlers expect: selected() runs on every change the operator makes
// (mouse, keyboard, or typing the beginning of an item's text, which completes
// to the first matching item and selects it), never on a change the program
// makes or on replaced item texts. Erasing a character leaves no selected item
// (position -1) and runs no event, and ending the editing keeps it so. The
// wheel steps the selection of the focused list only, and gives no focus.

#include <QComboBox>
#include <QStringList>

namespace qvlk {

class DropDownList : public QComboBox {
    Q_OBJECT
public:
    // editable: the operator can type into the list's text field.
    explicit DropDownList(QWidget* parent = nullptr, bool editable = true);

    // Fills the list with the item at the position selected (none for a
    // position that names no item). Runs no event.
    void setItems(const QStringList& items, int position = 0);
    // Replaces the item texts in place, keeping count, order and the selected
    // position; runs no event.
    void replaceItemTexts(const QStringList& texts);

    int position() const { return currentIndex(); }
    // A position that names no item leaves the list with none selected and an
    // empty text field. Runs no event.
    void setPosition(int position);

    void showPopup() override;
    void hidePopup() override;

signals:
    void selected();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);
    void onTextEdited(const QString& text);
    void showTextStart();
    QString lastText_;
    static constexpr int kNoPopup = -2;
    int positionAtPopup_ = kNoPopup; // while the popup is open or its pick is on its way
};

} // namespace qvlk
