#include "widgets/drop_down_list_qt.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace qvlk {

namespace {

// The text a keystroke starts from: what the field shows without its selected
// part, which typing replaces and erasing removes.
QString keptText(const QLineEdit& edit)
{
    QString text = edit.text();
    if (edit.hasSelectedText())
        text.remove(edit.selectionStart(), edit.selectedText().size());
    return text;
}

// Stands in for a completer while a list takes its line edit, and is taken
// away right after; it never completes anything. It lives as long as the
// application object that owns it.
QCompleter& noCompleter()
{
    static QPointer<QCompleter> placeholder;
    if (!placeholder)
        placeholder = new QCompleter(QCoreApplication::instance());
    return *placeholder;
}

} // namespace

DropDownList::DropDownList(QWidget* parent, bool editable) : QComboBox(parent)
{
    // A wheel turned over a list takes no focus: taking it would end the editing
    // of the control that has it. Tab and a click still give it.
    setFocusPolicy(Qt::StrongFocus);
    // activated covers every pick the operator makes in the popup, with the arrow
    // keys or the wheel, and none the program makes.
    connect(this, &QComboBox::activated, this, &DropDownList::onActivated);
    if (!editable)
        return;
    // Handing over a line edit is what makes a list editable. setEditable(true)
    // would do the same and also build the popup and its delegate at once and
    // size the list to its hint; the popup is built just the same when it is
    // first needed, and every list is given its size. Typing completion is done
    // here, as it must select the item, which Qt's does not: the placeholder
    // keeps Qt from building a completer only to have it removed.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    edit->setCompleter(&noCompleter());
    setLineEdit(edit);
    edit->setCompleter(nullptr);
    setInsertPolicy(NoInsert);
    // When the editing ends (Tab, Return, a click elsewhere) Qt selects the item
    // whose text equals the field's and reports it as activated. Text the
    // operator typed or erased is no pick, whatever it reads: the list keeps
    // what the keystrokes left.
    disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    connect(edit, &QLineEdit::textEdited, this, &DropDownList::onTextEdited);
    // textEdited comes before these two, so onTextEdited still sees the state
    // from before the keystroke.
    const auto remember = [this] { lastText_ = keptText(*lineEdit()); };
    connect(edit, &QLineEdit::textChanged, this, remember);
    connect(edit, &QLineEdit::selectionChanged, this, remember);
}

void DropDownList::showPopup()
{
    positionAtPopup_ = currentIndex();
    QComboBox::showPopup();
}

void DropDownList::hidePopup()
{
    QComboBox::hidePopup();
    // A pick from the popup arrives right after it closes, in the same event;
    // a popup closed without one must not count for a later change.
    QTimer::singleShot(0, this, [this] { positionAtPopup_ = kNoPopup; });
}

void DropDownList::wheelEvent(QWheelEvent* event)
{
    // Only the list the operator is working in steps, as with the arrow keys;
    // Qt would step any list under the pointer.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DropDownList::onActivated(int index)
{
    // The keys and the wheel report only real changes; the popup reports a
    // pick of the item already selected too, which changes nothing.
    const bool repicked = positionAtPopup_ != kNoPopup && index == positionAtPopup_;
    positionAtPopup_ = kNoPopup;
    // A text wider than the field shows its beginning, as a closed list does.
    showTextStart();
    if (!repicked)
        emit selected();
}

void DropDownList::setItems(const QStringList& items, int position)
{
    clear();
    if (position < 0 || position >= items.size()) {
        addItems(items);
        setPosition(position);
        return;
    }
    // The first item put into an empty list becomes its selected one, and its
    // text the field's, laid out there at once. The item to select goes in
    // first and the others around it, which keeps it selected: the field lays
    // out one text, not the first item's and then the selected one's.
    addItem(items[position]);
    insertItems(0, items.mid(0, position));
    addItems(items.mid(position + 1));
    showTextStart();
}

void DropDownList::replaceItemTexts(const QStringList& texts)
{
    const int keep = currentIndex();
    const QString typed = currentText();
    const int n = std::min(count(), static_cast<int>(texts.size()));
    for (int i = 0; i < n; ++i)
        setItemText(i, texts[i]);
    if (currentIndex() != keep)
        setCurrentIndex(keep);
    if (keep < 0 && isEditable() && currentText() != typed)
        setEditText(typed);
    showTextStart();
}

void DropDownList::setPosition(int position)
{
    if (position < 0 || position >= count()) {
        setCurrentIndex(-1);
        if (isEditable())
            lineEdit()->clear();
        return;
    }
    setCurrentIndex(position);
    showTextStart();
}

void DropDownList::showTextStart()
{
    if (isEditable() && currentIndex() >= 0)
        lineEdit()->setCursorPosition(0);
}

void DropDownList::onTextEdited(const QString& text)
{
    QLineEdit* edit = lineEdit();
    // Nothing was added, so something was erased: that never completes.
    const bool erased = text.size() <= lastText_.size();
    int match = -1;
    if (!erased && !text.isEmpty()) {
        for (int i = 0; i < count() && match < 0; ++i) {
            if (itemText(i).startsWith(text, Qt::CaseInsensitive))
                match = i;
        }
    }

    if (match < 0) {
        if (currentIndex() != -1) {
            // QComboBox empties the field with the selection; the operator's
            // text and cursor stay.
            const int cursor = edit->cursorPosition();
            setCurrentIndex(-1);
            edit->setText(text);
            edit->setCursorPosition(cursor);
        }
        return;
    }

    const bool changed = match != currentIndex();
    setCurrentIndex(match);
    const QString full = itemText(match);
    if (edit->text() != full)
        edit->setText(full);
    // Cursor after the typed part, the completed rest selected so that the next
    // character replaces it.
    edit->setSelection(static_cast<int>(full.size()), static_cast<int>(text.size() - full.size()));
    if (changed)
        emit selected();
}

} // namespace qvlk
