// The drop-down list's selection event: every change the operator makes runs
// it once, no change the program makes does, and typing completes to an item.

#include "support/platform_input.h"
#include "widgets/drop_down_list_qt.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// The first item starting with "4" is not the first item, and two items start
// with "off" in different case.
const QStringList items{"9600", "433.92", "430", "4800", "Off", "OFFSET"};

// What assistive technology is told about a widget and its children, one line
// each: role, name, value and the states that set editable lists apart.
QStringList accessibleTree(QWidget* widget)
{
    // Filled depth first, so two widgets with the same structure give lists that can be compared
    // line by line.
    QStringList lines;
    // A std::function, because the lambda has to call itself by name. It takes its surroundings by
    // reference and is used only within this call.
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // Interfaces can be missing, for the widget itself or for a child; such a node adds no
        // line.
        if (!node)
            return;
        const QAccessible::State state = node->state();
        // Two spaces of indent per level keep the nesting visible in the comparison. Name and
        // value are filled in by one call, so a "%4" inside a name is not taken for the place of
        // the value.
        lines << QStringLiteral("%1%2 '%3' '%4' editable=%5 focusable=%6")
                     .arg(QString(static_cast<qsizetype>(depth) * 2, QLatin1Char(' ')))
                     .arg(int(node->role()))
                     .arg(node->text(QAccessible::Name), node->text(QAccessible::Value))
                     .arg(state.editable)
                     .arg(state.focusable);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(widget), 0);
    return lines;
}

} // namespace

// Most tests build their list with makeList(), attach a spy to selected() only afterwards, then
// act as the operator or the program would. They compare position, text and the number of events,
// so a selection that is right but reported twice fails as well.
class DropDownListTest : public QObject {
    Q_OBJECT

private:
    // Owns the list and the edit as child widgets; the two raw pointers below are valid only as
    // long as it lives.
    std::unique_ptr<QWidget> window_;
    DropDownList* list_ = nullptr;
    QLineEdit* other_ = nullptr; // next in the tab order

    // A focused list in a shown, active window with the position set and
    // nothing typed.
    void makeList(bool editable, int position, const QStringList& texts = items)
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(200, 200);
        list_ = new DropDownList(window_.get(), editable);
        list_->setGeometry(8, 8, 81, 21);
        // The items have to be there before the position, since a position outside the list
        // selects nothing.
        list_->setItems(texts);
        list_->setPosition(position);
        // Created after the list, because Qt's tab order follows the order of creation and Tab
        // must lead from the list to this edit.
        other_ = new QLineEdit(window_.get());
        other_->setGeometry(8, 100, 81, 21);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Comes after the window has become active, since only a widget in the active window
        // receives the keyboard focus.
        list_->setFocus();
    }

private slots:
    void cleanup()
    {
        // Deletes both child widgets too, so their pointers are cleared to keep them from
        // dangling.
        window_.reset();
        list_ = nullptr;
        other_ = nullptr;
    }

    // Each row types a text, then presses single keys. For "43", the "4" already selects "433.92",
    // the first item that starts with it, and the "3" keeps that item, so there is one event and
    // not two.
    void typing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("thenKeys");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        // The part added by completion. It is selected in the field, so the next key typed
        // replaces it.
        QTest::addColumn<QString>("completed");
        QTest::addColumn<int>("cursor");
        // Counts changes to an item. Losing the selection is not reported, as the rows that end at
        // -1 show.
        QTest::addColumn<int>("events");

        const QList<int> none;
        // clang-format off
        QTest::newRow("a prefix completes to the first match")
            << -1 << "43" << none << 1 << "433.92" << "3.92" << 2 << 1;
        QTest::newRow("completion ignores case")
            << -1 << "of" << none << 4 << "Off" << "f" << 2 << 1;
        // "o", "of" and "off" all lead to "Off", the first match. The "s" fits only "OFFSET",
        // which makes the second event.
        QTest::newRow("each change of item is one event")
            << -1 << "offs" << none << 5 << "OFFSET" << "ET" << 4 << 2;
        QTest::newRow("text matching no item is kept")
            << -1 << "7" << none << -1 << "7" << "" << 1 << 0;
        // "43" selects "433.92" with one event; the "x" then fits nothing, which drops the
        // selection silently and leaves the text as typed.
        QTest::newRow("typing past the completion keeps the text")
            << -1 << "43x" << none << -1 << "43x" << "" << 3 << 1;
        // The key removes only the selected "3.92". The "43" left over must not complete again at
        // once, or the operator could never erase anything.
        QTest::newRow("Backspace drops the completion")
            << -1 << "43" << QList<int>{Qt::Key_Backspace} << -1 << "43" << "" << 2 << 1;
        QTest::newRow("Delete drops the completion")
            << -1 << "4" << QList<int>{Qt::Key_Delete} << -1 << "4" << "" << 1 << 1;
        // Starts on "4800". The erased text "480" still begins that item but stays as it is,
        // without a selection.
        QTest::newRow("an erased item text does not complete, though a prefix")
            << 3 << "" << QList<int>{Qt::Key_End, Qt::Key_Backspace} << -1 << "480" << "" << 3 << 0;
        // Events come from "4" and from the last "3": Backspace leaves "43" with nothing selected,
        // and "433" then finds "433.92" anew.
        QTest::newRow("typing after erasing completes again")
            << -1 << "43" << QList<int>{Qt::Key_Backspace, Qt::Key_3} << 1 << "433.92" << ".92"
            << 3 << 2;
        // clang-format on
    }

    void typing()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QList<int>, thenKeys);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, completed);
        QFETCH(int, cursor);
        QFETCH(int, events);

        makeList(true, start);
        // Attached after the setup, so only what the operator does is counted.
        QSignalSpy spy(list_, &DropDownList::selected);
        QTest::keyClicks(list_, typed);
        for (int key : thenKeys)
            QTest::keyClick(list_, Qt::Key(key));

        QCOMPARE(list_->position(), position);
        QCOMPARE(list_->lineEdit()->text(), text);
        QCOMPARE(list_->lineEdit()->selectedText(), completed);
        QCOMPARE(list_->lineEdit()->cursorPosition(), cursor);
        QCOMPARE(spy.count(), events);
    }

    void operatorPicks_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("events");

        // The same picks must give the same results in both kinds of list, so each row is made
        // twice.
        for (bool editable : {true, false}) {
            const char* kind = editable ? "editable" : "fixed";
            QTest::addRow("%s: Down", kind) << editable << 1 << "Down" << 2 << 1;
            QTest::addRow("%s: Up", kind) << editable << 1 << "Up" << 0 << 1;
            // The selection does not wrap round to the last item, and a key that changes nothing
            // runs no event.
            QTest::addRow("%s: Up on the first item", kind) << editable << 0 << "Up" << 0 << 0;
            QTest::addRow("%s: popup click", kind) << editable << 1 << "click" << 3 << 1;
            QTest::addRow("%s: popup keys", kind) << editable << 1 << "popup keys" << 3 << 1;
            // Picking the item that is selected already changes nothing.
            QTest::addRow("%s: popup click on the selected item", kind) << editable << 1 << "click" << 1 << 0;
            QTest::addRow("%s: popup Return on the selected item", kind) << editable << 1 << "popup Return" << 1 << 0;
        }
        // Only for the fixed list: an O jumps from the first item to "Off", the first that starts
        // with it. In an editable list the letter would be typed into the field.
        QTest::newRow("fixed: typing a letter") << false << 0 << "letter" << 4 << 1;
    }

    void operatorPicks()
    {
        QFETCH(bool, editable);
        QFETCH(int, start);
        QFETCH(QString, how);
        QFETCH(int, position);
        QFETCH(int, events);

        makeList(editable, start);
        QSignalSpy spy(list_, &DropDownList::selected);
        if (how == "Down") {
            QTest::keyClick(list_, Qt::Key_Down);
        } else if (how == "Up") {
            QTest::keyClick(list_, Qt::Key_Up);
        } else if (how == "click") {
            list_->showPopup();
            QAbstractItemView* view = list_->view();
            // The popup must be on screen before the position of an item is asked for, as its
            // layout may not be final earlier.
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
            const QRect item = view->visualRect(view->model()->index(position, 0));
            // Goes to the viewport, because visualRect() gives its result in the viewport's
            // coordinates.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        } else if (how == "popup keys") {
            list_->showPopup();
            QAbstractItemView* view = list_->view();
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
            // The popup opens on the selected item 1, so two steps down lead to item 3. Moving
            // alone picks nothing; Return does, which is why one event is expected.
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == "popup Return") {
            list_->showPopup();
            QAbstractItemView* view = list_->view();
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
            // Return without moving picks the item that was selected already.
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == "letter") {
            QTest::keyClick(list_, Qt::Key_O);
        }

        QCOMPARE(list_->position(), position);
        QCOMPARE(list_->currentText(), items.value(position));
        QCOMPARE(spy.count(), events);
    }

    // The wheel steps only the list that has the focus; over any other list it
    // neither takes the focus (which would run the exit of the edit that has
    // it) nor changes the selection.
    void wheel_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("focused");
        // In the units of Qt wheel events, where 120 is one notch of a usual wheel and a positive
        // value turns away from the operator.
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("events");

        for (bool editable : {true, false}) {
            const char* kind = editable ? "editable" : "fixed";
            QTest::addRow("%s, focused: towards the operator", kind) << editable << true << -120 << 1 << 2 << 1;
            QTest::addRow("%s, focused: away", kind) << editable << true << 120 << 1 << 0 << 1;
            // Item 5 is the last; a further notch neither wraps round nor runs an event.
            QTest::addRow("%s, focused: past the last item", kind) << editable << true << -120 << 5 << 5 << 0;
            // With nothing selected, a notch towards the operator leads to the first item, as from
            // -1 to 0.
            QTest::addRow("%s, focused: none selected", kind) << editable << true << -120 << -1 << 0 << 1;
            QTest::addRow("%s, not focused", kind) << editable << false << -120 << 1 << 1 << 0;
            QTest::addRow("%s, not focused, away", kind) << editable << false << 120 << 1 << 1 << 0;
        }
    }

    void wheel()
    {
        QFETCH(bool, editable);
        QFETCH(bool, focused);
        QFETCH(int, angle);
        QFETCH(int, start);
        QFETCH(int, position);
        QFETCH(int, events);

        makeList(editable, start);
        if (!focused)
            other_->setFocus();
        // Taken after the focus has been placed: the list in the focused rows, the other edit in
        // the rest. The wheel must leave it where it is.
        QWidget* const focus = QApplication::focusWidget();
        QSignalSpy spy(list_, &DropDownList::selected);
        wheelOver(list_, angle);

        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(list_->position(), position);
        QCOMPARE(spy.count(), events);
    }

    // Typed text that was not picked from the list stays without a selection
    // however the editing ends, also when it reads like an item: here the
    // operator erased ".5" from "12.5pF".
    void editingEndKeepsNoSelection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Return") << "Return";
        QTest::newRow("clicking elsewhere") << "click";
    }

    void editingEndKeepsNoSelection()
    {
        QFETCH(QString, how);
        // Starts on "12.5pF". Once ".5" is erased the text equals the first item, the case in
        // which a lookup by text would wrongly select it.
        makeList(true, 1, {"12pF", "12.5pF", "13pF"});
        QSignalSpy spy(list_, &DropDownList::selected);
        // From the end, two steps left put the cursor before "pF", and two Backspaces then remove
        // the "5" and the ".".
        QTest::keyClick(list_, Qt::Key_End);
        for (int key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Backspace, Qt::Key_Backspace})
            QTest::keyClick(list_, Qt::Key(key));
        QCOMPARE(list_->lineEdit()->text(), QStringLiteral("12pF"));
        // Checked before the editing ends too, so a failure further down can be blamed on the way
        // it ended.
        QCOMPARE(list_->position(), -1);

        if (how == "Tab") {
            keyTo(window_.get(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), other_);
        } else if (how == "Return") {
            keyTo(window_.get(), Qt::Key_Return);
        } else {
            clickOn(other_);
            QCOMPARE(QApplication::focusWidget(), other_);
        }

        QCOMPARE(list_->position(), -1);
        QCOMPARE(list_->lineEdit()->text(), QStringLiteral("12pF"));
        // The position went from 1 to -1 and the text became that of an item, yet neither counts
        // as a pick by the operator.
        QCOMPARE(spy.count(), 0);

        // Picking the item from the list is still a selection.
        list_->setFocus();
        // From no selection, Down leads to the first item. Its text is already in the field, but
        // the position changes, so the event has to run.
        QTest::keyClick(list_, Qt::Key_Down);
        QCOMPARE(list_->position(), 0);
        QCOMPARE(spy.count(), 1);
    }

    void setPosition_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("position");

        for (bool editable : {true, false}) {
            const char* kind = editable ? "editable" : "fixed";
            QTest::addRow("%s: an item", kind) << editable << 2 << 2;
            QTest::addRow("%s: the last item", kind) << editable << 5 << 5;
            QTest::addRow("%s: -1", kind) << editable << -1 << -1;
            // The list has six items, so 5 is the last valid position and 6 the first invalid one.
            // Every value outside the list means none, not the nearest item.
            QTest::addRow("%s: past the end", kind) << editable << 6 << -1;
            QTest::addRow("%s: below -1", kind) << editable << -5 << -1;
        }
    }

    void setPosition()
    {
        QFETCH(bool, editable);
        QFETCH(int, to);
        QFETCH(int, position);

        makeList(editable, 1);
        // The typed text matches no item, so the position is -1 already. The rows that set none
        // thus check that the text is cleared even though the position does not change.
        if (editable)
            QTest::keyClicks(list_, "x"); // a typed text that a position must replace
        // Attached after the typing, so that any event must come from setPosition().
        QSignalSpy spy(list_, &DropDownList::selected);
        list_->setPosition(to);

        QCOMPARE(list_->position(), position);
        // QStringList::value() gives an empty string for -1, which is the text expected when
        // nothing is selected.
        QCOMPARE(list_->currentText(), items.value(position));
        QCOMPARE(spy.count(), 0);
        // A text too wide for the field shows its beginning.
        if (editable)
            QCOMPARE(list_->lineEdit()->cursorPosition(), 0);
    }

    void setItems_data()
    {
        // The value -2 cannot be mistaken for a position, since -1 already stands for none.
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("before"); // -2: a new, empty list
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("position");

        for (bool editable : {true, false}) {
            const char* kind = editable ? "editable" : "fixed";
            QTest::addRow("%s: the first item", kind) << editable << -2 << 0 << 0;
            QTest::addRow("%s: an item", kind) << editable << -2 << 3 << 3;
            QTest::addRow("%s: the last item", kind) << editable << -2 << 5 << 5;
            QTest::addRow("%s: none", kind) << editable << -2 << -1 << -1;
            QTest::addRow("%s: past the end", kind) << editable << -2 << 6 << -1;
            // The list holds other items with number 4 selected; neither the old position nor the
            // old text may survive the refill.
            QTest::addRow("%s: refilled", kind) << editable << 4 << 1 << 1;
            QTest::addRow("%s: refilled, none", kind) << editable << 4 << -1 << -1;
        }
    }

    // Filling a list selects the position given, in the order given, and runs
    // no event. The field of an editable list shows no other item's text on
    // the way: each text it is given is laid out there at once, and the first
    // item's is not the one to show.
    void setItems()
    {
        QFETCH(bool, editable);
        QFETCH(int, before);
        QFETCH(int, to);
        QFETCH(int, position);

        const QStringList texts{"9.6k", "433.92", "430", "4.8k", "Aus", "Versatz"};
        window_ = std::make_unique<QWidget>();
        list_ = new DropDownList(window_.get(), editable);
        // Fills the list before the recorder and the spy are attached, so only the second filling
        // is observed.
        if (before != -2)
            list_->setItems(items, before);
        // Collects the texts the field takes on. Empty ones are left out, as clearing the field on
        // the way is allowed.
        QStringList shown;
        if (editable)
            connect(list_->lineEdit(), &QLineEdit::textChanged, this, [&shown](const QString& text) {
                if (!text.isEmpty())
                    shown << text;
            });
        QSignalSpy spy(list_, &DropDownList::selected);
        list_->setItems(texts, to);

        QCOMPARE(list_->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(list_->itemText(i), texts[i]);
        QCOMPARE(list_->position(), position);
        QCOMPARE(list_->currentText(), texts.value(position));
        QCOMPARE(spy.count(), 0);
        if (editable && position >= 0) {
            // Exactly one text: filling with position 3 may show "4.8k" but not "9.6k" first,
            // which a plain fill followed by a selection would do.
            QCOMPARE(shown, QStringList{texts[position]});
            QCOMPARE(list_->lineEdit()->cursorPosition(), 0);
        }
    }

    // An editable list is what Qt's own way of making a list editable gives,
    // with Qt's completer taken off: the same line edit, the same popup to the
    // pixel, and the same account to assistive technology.
    void editableListIsQtsEditableList_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("an item selected") << 1;
        QTest::newRow("a text wider than the field") << 5;
        QTest::newRow("none selected") << -1;
    }

    void editableListIsQtsEditableList()
    {
        QFETCH(int, position);
        const QStringList texts{"9600", "433.92", "430", "4800", "Off", "a text far wider than the field"};
        // Side by side in one window, both built before it is shown.
        window_ = std::make_unique<QWidget>();
        window_->resize(200, 60);
        // Without the second argument the list is editable; the checks below rely on its line
        // edit.
        list_ = new DropDownList(window_.get());
        // A fixed list turned editable the way Qt offers.
        QComboBox* qts = new DropDownList(window_.get(), false);
        // Has to come before the completer is removed: this call creates the line edit together
        // with its completer, and without a line edit there is none to take off.
        qts->setEditable(true);
        qts->setInsertPolicy(QComboBox::NoInsert);
        qts->setCompleter(nullptr);
        const std::vector<QComboBox*> both{list_, qts};
        for (std::size_t i = 0; i < both.size(); ++i) {
            // The second list starts at 104, 15 pixels to the right of the end of the first. Equal
            // sizes are needed for the comparison of geometry and popups.
            both[i]->setGeometry(8 + 96 * int(i), 8, 81, 21);
            both[i]->addItems(texts);
        }
        list_->setPosition(position);
        qts->setCurrentIndex(position);
        // setPosition() puts the cursor at the beginning by itself; setCurrentIndex() does not, so
        // it is done by hand to compare like with like.
        if (position >= 0)
            qts->lineEdit()->setCursorPosition(0);
        other_ = new QLineEdit(window_.get());
        other_->setGeometry(8, 36, 81, 21);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));

        QLineEdit* mine = list_->lineEdit();
        QLineEdit* theirs = qts->lineEdit();
        // Stops here if either list has no line edit, before the pointers are used.
        QVERIFY(mine && theirs);
        QCOMPARE(mine->completer(), theirs->completer());
        QCOMPARE(mine->hasFrame(), theirs->hasFrame());
        QCOMPARE(mine->contextMenuPolicy(), theirs->contextMenuPolicy());
        // Each line edit hands its focus to its own list, so this cannot be compared with the
        // other one and is checked against list_ directly.
        QCOMPARE(mine->focusProxy(), static_cast<QWidget*>(list_));
        // Relative to the list each line edit sits in, so the different places in the window do
        // not matter.
        QCOMPARE(mine->geometry(), theirs->geometry());
        QCOMPARE(mine->palette(), theirs->palette());
        QCOMPARE(list_->focusPolicy(), qts->focusPolicy());
        QCOMPARE(list_->insertPolicy(), qts->insertPolicy());
        QCOMPARE(accessibleTree(list_), accessibleTree(qts));

        std::vector<QImage> popups;
        for (QComboBox* l : both) {
            l->showPopup();
            QWidget* popup = l->view()->window();
            // The picture is taken only once the popup is on screen, when its size and its items
            // are settled.
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            popups.push_back(popup->grab().toImage());
            l->hidePopup();
            // Waits until the first popup has gone before the second opens, so that the two never
            // overlap or compete for the input.
            QTRY_VERIFY(!popup->isVisible());
        }
        QCOMPARE(popups[0], popups[1]);
        // The delegates are separate objects, so their classes are compared by name; the delegate
        // decides how the items are drawn.
        QCOMPARE(list_->view()->itemDelegate()->metaObject()->className(),
                 qts->view()->itemDelegate()->metaObject()->className());
        QCOMPARE(list_->view()->verticalScrollBarPolicy(), qts->view()->verticalScrollBarPolicy());
        QCOMPARE(list_->view()->window()->size(), qts->view()->window()->size());
    }

    void replaceItemTexts_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");

        // clang-format off
        QTest::newRow("an item selected") << 4 << "" << "Aus";
        QTest::newRow("the first item selected") << 0 << "" << "9.6k";
        // The typed text belongs to no item, so new item texts must not touch it.
        QTest::newRow("none selected keeps the typed text") << -1 << "7x" << "7x";
        // clang-format on
    }

    void replaceItemTexts()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QString, text);

        makeList(true, start);
        // An empty text presses no keys, so in the other rows the selection stays as it was set.
        QTest::keyClicks(list_, typed);
        QSignalSpy spy(list_, &DropDownList::selected);
        // As many texts as before, each replacing the one at its place. That is why the position
        // can stay the same, and why the operator's choice has not changed and no event may run.
        const QStringList renamed{"9.6k", "433.92", "430", "4.8k", "Aus", "Versatz"};
        list_->replaceItemTexts(renamed);

        QCOMPARE(list_->position(), start);
        QCOMPARE(list_->currentText(), text);
        QCOMPARE(spy.count(), 0);
        for (int i = 0; i < renamed.size(); ++i)
            QCOMPARE(list_->itemText(i), renamed[i]);
    }
};

QTEST_MAIN(DropDownListTest)
#include "drop_down_list_qtest.moc"
