// The main window as laid out: every control, the frame, the focus order.

#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

// The _data slots fill tables, and Qt Test runs the slot of the same name once for each row. Every
// run builds its own WindowOnSim, so no test depends on what another did to the window.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreWhereDesigned_data();
    void controlsAreWhereDesigned();
    void listsHaveTheirItemsAndSelection_data();
    void listsHaveTheirItemsAndSelection();
    void frameIsAFixedDialog();
    void tabVisitsEveryControlInOrder();
    void unseenHelpButtonIsReachedFromRead();
    void consoleStartsAsDesigned();
    void enterAndSpacePressTheFocusedButton();

private:
    // Searches the whole tree below the form, so controls inside group boxes are found too.
    // Returns null when no control has the name.
    static QWidget* child(TForm1& form, const QString& name) { return form.findChild<QWidget*>(name); }
};

// A table of cases, one control a row. NOLINTNEXTLINE(readability-function-size)
void MainWindowTest::controlsAreWhereDesigned_data()
{
    // Column names must match the QFETCH names in the test, and their order is the order in which
    // a row streams its values.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    const QString w = QStringLiteral("Form1");
    // The control's name serves as the row's tag as well, so a failure report tells which control
    // is wrong. Texts go through fromUtf8() because many are Chinese.
    auto row = [](const char* name, const QString& parent, QRect r, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(name) << parent << r << QString::fromUtf8(text);
    };
    row("Label8", w, {16, 16, 113, 13}, "QV-LK模块参数设置");
    row("Label3", w, {224, 16, 52, 13}, "简体中文");
    row("Label5", w, {288, 16, 49, 13}, "English");
    row("GroupBox1", w, {16, 40, 105, 145}, "基本设置");
    row("GroupBox6", w, {128, 40, 105, 145}, "射频参数");
    row("GroupBox2", w, {240, 40, 105, 145}, "通讯格式");
    row("Button1", w, {32, 200, 75, 25}, "写入设置");
    row("Button2", w, {144, 200, 75, 25}, "读出设置");
    row("Button4", w, {256, 200, 75, 25}, "默认设置");
    // The window is 348 wide, so a button starting at x = 360 lies wholly beyond its right edge.
    // It is still a child of the window and takes part in the focus order.
    row("Button3", w, {360, 0, 75, 25}, "帮助");
    row("GroupBox3", w, {352, 16, 337, 113}, "TZ7K控制台");
    row("GroupBox4", w, {352, 120, 337, 113}, "TZ6控制台");

    const QString g1 = QStringLiteral("GroupBox1");
    // Positions are relative to the parent. Label1 at (8, 16) in a group box at (16, 40) stands at
    // (24, 56) in the window.
    row("Label1", g1, {8, 16, 52, 13}, "频段选择");
    row("ComboBox1", g1, {8, 32, 81, 21}, "433波段");
    row("LabeledEdit1", g1, {8, 72, 65, 21}, "433.92");
    row("EditLabel", g1, {8, 56, 52, 13}, "工作频率");
    row("Label7", g1, {72, 80, 21, 13}, "MHz");
    row("Label2", g1, {8, 96, 78, 13}, "晶体负载电容");
    row("ComboBox2", g1, {8, 112, 81, 21}, "12.5pF");

    const QString g6 = QStringLiteral("GroupBox6");
    row("Label9", g6, {8, 16, 52, 13}, "调制频偏");
    row("ComboBox8", g6, {8, 32, 81, 21}, "+/-90kHz");
    row("Label10", g6, {8, 56, 52, 13}, "功放等级");
    row("ComboBox9", g6, {8, 72, 81, 21}, "0dBm");
    row("Label4", g6, {8, 96, 52, 13}, "接收带宽");
    row("ComboBox4", g6, {8, 112, 81, 21}, "134kHz");

    const QString g2 = QStringLiteral("GroupBox2");
    row("ComboBox3", g2, {8, 20, 81, 21}, "9600bps");
    row("ComboBox7", g2, {8, 52, 81, 21}, "8数据位");
    row("ComboBox10", g2, {8, 84, 81, 21}, "无校验");
    row("ComboBox11", g2, {8, 116, 81, 21}, "1停止位");

    const QString g3 = QStringLiteral("GroupBox3");
    row("ComboBox5", g3, {8, 16, 81, 21}, "CFG_SET");
    row("Edit1", g3, {8, 48, 81, 21}, "0000");
    row("Button5", g3, {8, 80, 75, 25}, "写入");
    // Empty because this list has no selection and cannot be typed into.
    row("ComboBox6", g3, {104, 16, 81, 19}, "");
    row("Edit2", g3, {104, 48, 81, 21}, "");
    row("Button6", g3, {104, 80, 75, 25}, "恢复");
    row("Button8", g3, {200, 16, 75, 25}, "详细");
    row("Edit3", g3, {200, 48, 81, 21}, "");
    row("Button7", g3, {200, 80, 75, 25}, "状态");

    const QString g4 = QStringLiteral("GroupBox4");
    // The list has no items, so this text can only come from its edit field: an editable list may
    // show text that matches no item.
    row("ComboBox12", g4, {8, 16, 81, 21}, "ComboBox12");
    row("Edit4", g4, {8, 48, 81, 21}, "Edit4");
    row("Button9", g4, {8, 80, 75, 25}, "写入");
    row("ComboBox13", g4, {104, 16, 81, 21}, "ComboBox13");
    row("Edit5", g4, {104, 48, 81, 21}, "Edit5");
    row("Button10", g4, {104, 80, 75, 25}, "恢复");
    row("Button11", g4, {200, 16, 75, 25}, "详细");
    row("Edit6", g4, {200, 48, 81, 21}, "Edit6");
    row("Button12", g4, {200, 80, 75, 25}, "状态");
}

void MainWindowTest::controlsAreWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // The window is not shown here, so places and texts must already be right once it is
    // constructed.
    WindowOnSim w;
    QWidget* control = child(w.form, name);
    // Must come before the lines below, which dereference control.
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isEnabled());

    // Stays empty for a control of a kind not handled below, which would then pass only in a row
    // that expects no text.
    QString shown;
    if (auto* l = qobject_cast<QLabel*>(control))
        shown = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        shown = g->title();
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        shown = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(control))
        shown = c->currentText();
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        shown = e->text();
    QCOMPARE(shown, text);
}

void MainWindowTest::listsHaveTheirItemsAndSelection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("editable");

    // Turns literals into a list of UTF-8 strings, keeping order and spaces, since the test
    // compares items exactly.
    auto items = [](std::initializer_list<const char*> texts) {
        QStringList l;
        for (auto t : texts)
            l << QString::fromUtf8(t);
        return l;
    };
    // clang-format off
    QTest::newRow("ComboBox1") << "ComboBox1" << items({"315波段", "433波段", "868波段", "915波段"}) << 1 << true;
    // Items rise by 0.5 from 8.5, so position 8 is 8.5 + 8 x 0.5 = 12.5pF, the text the geometry
    // table expects.
    QTest::newRow("ComboBox2") << "ComboBox2"
                               << items({"8.5pF", "9pF", "9.5pF", "10pF", "10.5pF", "11pF", "11.5pF", "12pF",
                                         "12.5pF", "13pF", "13.5pF", "14pF", "14.5pF", "15pF", "15.5pF", "16pF"})
                               << 8 << true;
    // The item at position n is 15 x (n + 1) kHz, so position 5 is +/-90kHz.
    QTest::newRow("ComboBox8") << "ComboBox8"
                               << items({"+/-15kHz", "+/-30kHz", "+/-45kHz", "+/-60kHz", "+/-75kHz", "+/-90kHz",
                                         "+/-105kHz", "+/-120kHz", "+/-135kHz", "+/-150kHz", "+/-165kHz",
                                         "+/-180kHz", "+/-195kHz", "+/-210kHz", "+/-225kHz", "+/-240kHz"})
                               << 5 << true;
    QTest::newRow("ComboBox9") << "ComboBox9"
                               << items({"0dBm", "-3dBm", "-6dBm", "-9dBm", "-12dBm", "-15dBm", "-18dBm", "-21dBm"})
                               << 0 << true;
    QTest::newRow("ComboBox4") << "ComboBox4"
                               << items({"400kHz", "340kHz", "270kHz", "200kHz", "134kHz", "67kHz"}) << 4 << true;
    QTest::newRow("ComboBox3") << "ComboBox3"
                               << items({"300bps", "600bps", "1200bps", "2400bps", "4800bps", "9600bps", "19.2kbps"})
                               << 5 << true;
    // Three reserved entries fill positions 4 to 6 and keep nine data bits at position 7. Their
    // leading space is part of the expected text.
    QTest::newRow("ComboBox7") << "ComboBox7"
                               << items({"5数据位", "6数据位", "7数据位", "8数据位", " 保留", " 保留", " 保留", "9数据位"})
                               << 3 << true;
    QTest::newRow("ComboBox10") << "ComboBox10" << items({"无校验", "保 留", "奇校验", "偶校验"}) << 0 << true;
    QTest::newRow("ComboBox11") << "ComboBox11" << items({"1停止位", "2停止位"}) << 0 << true;
    // clang-format on
    const QStringList commands =
        items({"CFG_HEAD", "CFG_SET", "PWR_MAN", "FREQ_SET", "RATE_SET", "POWER_SET", "LBD_TXSYN", "SLEEP_CMD",
               "PUSH_BTN", "WKT_CMD", "TX_DATA", "RD_STATUS", "PLL_SET"});
    QTest::newRow("ComboBox5") << "ComboBox5" << commands << 1 << true;
    // Position -1 means nothing is selected. This list shares its items with ComboBox5 but starts
    // empty and takes no typed text.
    QTest::newRow("ComboBox6") << "ComboBox6" << commands << -1 << false;
    QTest::newRow("ComboBox12") << "ComboBox12" << QStringList() << -1 << true;
    QTest::newRow("ComboBox13") << "ComboBox13" << QStringList() << -1 << true;
}

void MainWindowTest::listsHaveTheirItemsAndSelection()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(int, position);
    QFETCH(bool, editable);

    WindowOnSim w;
    // Asks for DropDownList rather than QComboBox because position() is read below; a plain combo
    // box of that name would not be found.
    auto* list = w.form.findChild<DropDownList*>(name);
    QVERIFY(list);
    QStringList actual;
    for (int i = 0; i < list->count(); ++i)
        actual << list->itemText(i);
    // Compares length, order and every text, so a missing or swapped item fails.
    QCOMPARE(actual, items);
    QCOMPARE(list->position(), position);
    QCOMPARE(list->isEditable(), editable);
}

void MainWindowTest::frameIsAFixedDialog()
{
    WindowOnSim w;
    w.show();
    TForm1& f = w.form;
    QCOMPARE(f.windowTitle(), QStringLiteral("QV-LK设置工具"));
    QCOMPARE(f.size(), QSize(348, 229));
    // Minimum and maximum both equal to the size are what stop the window from being resized.
    QCOMPARE(f.minimumSize(), QSize(348, 229));
    QCOMPARE(f.maximumSize(), QSize(348, 229));
    QCOMPARE(f.pos(), QPoint(229, 189));
    const Qt::WindowFlags flags = f.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // pixelSize() returns -1 for a font set in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(f.font().pixelSize(), 13);
    // Controls beyond the right edge are clipped, never scrolled to.
    QVERIFY(f.findChildren<QScrollArea*>().isEmpty());
    // Direct children only, so scroll bars that belong to a control inside the window do not
    // count.
    QVERIFY(f.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly).isEmpty());
    // The console starts at x = 352, past the width of 348.
    QVERIFY(f.GroupBox3->geometry().left() >= f.width());
    // Every control takes the window's font.
    QCOMPARE(f.Edit1->font(), f.font());
}

void MainWindowTest::tabVisitsEveryControlInOrder()
{
    WindowOnSim w;
    // Without an active window focusWidget() could be null, and the keys below would have no
    // target.
    QVERIFY(w.showActive());
    QCOMPARE(QApplication::focusWidget(), w.form.Button1);

    // Starts with the control after Button1 and ends with Button1, so 32 presses prove the full
    // circle. The order does not follow the layout: ComboBox2 comes before ComboBox1 above it, and
    // clipped controls are visited too.
    const QStringList expected = {"ComboBox2", "ComboBox1",  "LabeledEdit1", "ComboBox8", "ComboBox9",  "ComboBox4",
                                  "Button2",   "Button3",    "ComboBox3",    "ComboBox7", "ComboBox10", "ComboBox11",
                                  "Button4",   "ComboBox5",  "Edit1",        "Button5",   "ComboBox6",  "Edit2",
                                  "Button6",   "Button8",    "Edit3",        "Button7",   "ComboBox12", "Edit4",
                                  "Button9",   "ComboBox13", "Edit5",        "Button10",  "Button11",   "Edit6",
                                  "Button12",  "Button1"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whatever holds the focus now, so one wrong step shifts the rest of the
        // visited list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable list hands its focus to its text field.
        while (focus && !focus->objectName().startsWith(QLatin1String("ComboBox")) &&
               !focus->objectName().startsWith(QLatin1String("Button")) &&
               !focus->objectName().startsWith(QLatin1String("Edit")) &&
               focus->objectName() != QLatin1String("LabeledEdit1"))
            focus = focus->parentWidget();
        // Climbing past the top window leaves null, recorded as a name that can match no entry.
        visited << (focus ? focus->objectName() : QStringLiteral("<none>"));
    }
    QCOMPARE(visited, expected);
    // The frequency edit was left by Tab with its designed text: nothing asked.
    QVERIFY(w.boxes.shown.empty());
}

void MainWindowTest::unseenHelpButtonIsReachedFromRead()
{
    WindowOnSim w;
    QVERIFY(w.showActive());
    w.form.Button2->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.form.Button2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.form.Button3);
    // isVisible() tells whether the button is shown, not whether it can be seen: it is true
    // although the window's edge clips the button away.
    QVERIFY(w.form.Button3->isVisible());
    QVERIFY(w.form.Button3->isEnabled());
}

void MainWindowTest::consoleStartsAsDesigned()
{
    WindowOnSim w;
    QVERIFY(w.form.Edit2->isReadOnly());
    QVERIFY(!w.form.Edit1->isReadOnly());
    // Three columns of three controls. Direct children only, because an editable list has a text
    // field of its own inside it.
    QCOMPARE(w.form.GroupBox3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 9);
    QCOMPARE(w.form.GroupBox4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 9);
}

void MainWindowTest::enterAndSpacePressTheFocusedButton()
{
    // With the module silent, Default reports its failure: proof that the key pressed it.
    WindowOnSim w(sim::Options{.silent = true});
    QVERIFY(w.showActive());
    // Focus is set once; both keys then go to the same button.
    w.form.Button4->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.form.Button4, Qt::Key_Space);
    QTest::keyClick(w.form.Button4, Qt::Key_Return);
    // One error for each key. If either key failed to press the button, only one box would be
    // recorded and the comparison would fail.
    const std::vector<ShownBox> expected(2, ShownBox{ShownBox::Error, "Recovery failure!"});
    QCOMPARE(w.boxes.shown, expected);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
