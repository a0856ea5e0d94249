// The chip control panel on an in-memory module: its layout, the read that
// every showing runs, the write of all 13 words, the status and the restore.

#include "shell/panel_fixture.h"

#include "widgets/locale_qt.h"

#include <QCheckBox>
#include <QWindow>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

namespace {

// Report expected when the module sends no reply at all: the value that fails to convert is then a
// bare '$' with no digits behind it. Tests compare it as part of a whole list of boxes, so the
// wording and the number of reports both count. The real message box shows the same sentence with
// a full stop.
const std::string kSilentReport = "'$' is not a valid integer value";

// Every control of the panel and what the operator sees in it, in one list.
QStringList controlStates(const TForm3& panel)
{
    QStringList states;
    // Direct children only: an editable list owns a text field, which a recursive search would
    // return as one more QLineEdit. The children come in a stable order, so two snapshots of one
    // panel can be compared as plain lists.
    for (QWidget* w : panel.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString state;
        // Position and text are both recorded, because typing can leave a list at position -1
        // while its field still shows text. The text alone would hide that difference.
        if (auto* list = qobject_cast<DropDownList*>(w))
            state = QStringLiteral("%1 \"%2\"").arg(list->position()).arg(list->currentText());
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            state = box->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            state = edit->text();
        else
            continue;
        // Labels and buttons have already been skipped, so an entry exists only for a control that
        // carries a state. The name in front tells a failing comparison which control changed.
        states << w->objectName() + QStringLiteral(": ") + state;
    }
    return states;
}

// Test words in which no two high bytes and no two low bytes are equal, so a swapped register or a
// swapped byte shows up. Word 0 is 0x0F0F, word 1 is 0x1F30 and word 12 is 0xD09B; the sum stays
// within 16 bits, so the cast drops nothing.
ChipImage distinctWords()
{
    ChipImage words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(0x0F0F + 0x1021 * i);
    return words;
}

// Gives null when the group box has no direct child of that name, so a caller has to check the
// result before using it.
QWidget* control(const TForm3& panel, const QString& name)
{
    return panel.GroupBox1->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// The state one control shows: a list's text, a box's "checked"/"clear", an edit's text.
QString shown(const TForm3& panel, const QString& name)
{
    // A missing control needs no check of its own here: qobject_cast turns null into null, so the
    // code falls through to the last return.
    QWidget* w = control(panel, name);
    if (auto* list = qobject_cast<DropDownList*>(w))
        return list->currentText();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    // The name goes into the result so that a misspelt row fails with a readable comparison
    // instead of a crash.
    return QStringLiteral("<no control %1>").arg(name);
}

// Builds the four bytes of one register write: command 0x13, register number, high byte, low byte.
// Word 0x8882 for register 1 becomes 13 01 88 82.
sim::Frame writeFrame(int reg, std::uint16_t word)
{
    return {0x13, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word & 0xFF)};
}

// One write frame per word in ascending register order. Comparing with this list therefore checks
// the order of the writes as well as their contents.
Frames writeAllFrames(const ChipImage& words)
{
    Frames frames;
    for (int i = 0; i < kChipWordCount; ++i)
        frames.push_back(writeFrame(i, words[static_cast<std::size_t>(i)]));
    return frames;
}

} // namespace

// Each test builds its own PanelOnSim, so the panel and the module's words start afresh for every
// data row. Tests that click without showing the panel first work on the designed contents and a
// zero image; those that call showPanel start from a completed read whose frames and delays are
// already dropped from the record. The decimal separator is shared by the whole process, so a test
// that changes it has to put it back.
class ChipPanelTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the point for the whole run. Expected texts such as 433.92 would otherwise fail on a
    // machine whose regional setting is a comma.
    void initTestCase() { setDecimalSeparatorOverride("."); }

    void layout_data();
    void layout();
    void windowAsDesigned();
    void showingReadsAllWordsInOrder();
    void readSetsEachControlAndTheWriteSendsItBack_data();
    void readSetsEachControlAndTheWriteSendsItBack();
    void frequencyAndBitRateTexts_data();
    void frequencyAndBitRateTexts();
    void moduleAnsweringTheFirstQueriesOnly();
    void silentModuleReportsOnceAndThePanelStillOpens_data();
    void silentModuleReportsOnceAndThePanelStillOpens();
    void writeSendsAllWordsOverTheFixedBits_data();
    void writeSendsAllWordsOverTheFixedBits();
    void editsAndShownOnlyFieldsAreNeverWritten();
    void listWithoutSelectionKeepsItsBits_data();
    void listWithoutSelectionKeepsItsBits();
    void status_data();
    void status();
    void statusWithoutReplyChangesNothing();
    void firstRestoresAfterStartUp();
    void closingHidesAndTheNextShowingReadsAgain();
    void panelStaysChineseInEveryLanguage();
    void textsFollowTheRegionalSeparator();
};

void ChipPanelTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");  // height: 21 lists and edits, 17 boxes, 25 buttons, 13 labels
    QTest::addColumn<QString>("text"); // caption, edit text, or the selected item
    QTest::addColumn<int>("items");    // -1: not a list
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<QString>("lastItem");

    // Names are plain ASCII, but the captions are UTF-8 and need fromUtf8. The defaults serve
    // everything that is not a list: -1 items and two empty item texts that the test does not look
    // at for such controls.
    const auto row = [](const char* name, QRect place, const char* text, int items = -1, const char* first = "",
                        const char* last = "") {
        // clang-format off
        QTest::newRow(name) << QString::fromLatin1(name) << place << QString::fromUtf8(text) << items
                            << QString::fromUtf8(first) << QString::fromUtf8(last);
        // clang-format on
    };
    row("ComboBox1", {16, 24, 81, 21}, "433频段", 4, "315频段", "915频段");
    row("ComboBox4", {104, 24, 73, 21}, "频偏90kHz", 8, "频偏30kHz", "频偏240kHz");
    const char* power[] = {"a1", "a0", "ex", "es", "ea", "eb", "et"};
    // The first seven boxes stand 40 pixels apart: CheckBox1 at 184, CheckBox7 at 184 + 6 * 40 =
    // 424. The array order gives the captions, so a1 belongs to CheckBox1 and et to CheckBox7.
    for (int i = 0; i < 7; ++i)
        row(QByteArray("CheckBox" + QByteArray::number(i + 1)).constData(), {184 + 40 * i, 24, 33, 17}, power[i]);
    row("Label1", {16, 56, 70, 13}, "频率（HMz）");
    row("Edit1", {104, 56, 73, 21}, "433.92");
    row("CheckBox8", {184, 56, 33, 17}, "dc");
    row("ComboBox2", {232, 56, 121, 21}, "1MHz输出", 8, "1MHz输出", "10MHz输出");
    row("Button2", {368, 56, 75, 25}, "发数");
    row("Label2", {16, 96, 89, 13}, "波特率（bps）");
    row("Edit2", {104, 88, 73, 21}, "9615");
    row("CheckBox11", {184, 88, 41, 17}, "ebs");
    row("ComboBox6", {232, 88, 121, 21}, "2.2V低压检测", 7, "2.2V低压检测", "2.8V低压检测");
    row("Button1", {368, 88, 75, 25}, "休眠");
    row("CheckBox9", {104, 120, 41, 17}, "ook");
    row("CheckBox12", {144, 120, 33, 17}, "p4");
    row("CheckBox10", {184, 120, 41, 17}, "dwc");
    row("ComboBox3", {232, 120, 121, 21}, "负载电容12.5pF", 16, "负载电容8.5pF", "负载电容16.0pF");
    row("Button4", {368, 120, 75, 25}, "读出");
    row("Label5", {16, 152, 73, 13}, "输出功率");
    row("ComboBox5", {104, 152, 73, 21}, "0dBm", 8, "0dBm", "-21dBm");
    row("CheckBox21", {184, 152, 33, 17}, "ms");
    row("ComboBox7", {232, 152, 121, 21}, "按键去抖160毫秒", 4, "按键去抖160毫秒", "无按键去抖");
    row("Button5", {368, 152, 75, 25}, "写入");
    row("Label3", {16, 184, 89, 13}, "唤醒定时器R：");
    row("Edit3", {104, 184, 73, 21}, "0");
    row("Label4", {192, 192, 89, 13}, "唤醒定时器M：");
    row("Edit4", {280, 184, 73, 21}, "0");
    row("Button6", {368, 184, 75, 25}, "恢复");
    row("Button3", {16, 208, 75, 25}, "读状态");
    const char* status[] = {"POR", "PB1", "PB2", "PB3", "PB4", "LBD", "WK-UP", "nIRQ"};
    // The status boxes are not evenly spaced, hence a table instead of a formula. They are
    // CheckBox13 to CheckBox20, and a width of 0 in their rows tells the test to check a minimum
    // width instead of an exact one.
    const int left[] = {96, 144, 184, 224, 264, 304, 344, 400};
    for (int i = 0; i < 8; ++i)
        row(QByteArray("CheckBox" + QByteArray::number(13 + i)).constData(), {left[i], 216, 0, 17}, status[i]);
}

void ChipPanelTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, items);
    // The panel is built but not shown, so no read runs and the controls still hold their designed
    // contents.
    PanelOnSim w;
    QWidget* c = control(w.panel, name);
    QVERIFY2(c, qPrintable(name));
    QCOMPARE(c->pos(), place.topLeft());
    QCOMPARE(c->height(), place.height());
    if (place.width() > 0) // the status boxes have no designed width
        QCOMPARE(c->width(), place.width());
    else
        QVERIFY(c->width() >= 33);
    QCOMPARE(c->font().family(), QStringLiteral("MS Sans Serif"));
    // The order of the casts matters: QCheckBox is itself a QAbstractButton, so the box has to be
    // tried before the button or its check state would go untested.
    if (auto* list = qobject_cast<DropDownList*>(c)) {
        QFETCH(QString, firstItem);
        QFETCH(QString, lastItem);
        QCOMPARE(list->count(), items);
        QCOMPARE(list->itemText(0), firstItem);
        QCOMPARE(list->itemText(items - 1), lastItem);
        QCOMPARE(list->currentText(), text);
        // The operator can type into a list, which is how a list can lose its selection;
        // listWithoutSelectionKeepsItsBits relies on this.
        QVERIFY(list->isEditable());
    } else if (auto* box = qobject_cast<QCheckBox*>(c)) {
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isChecked());
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        QCOMPARE(button->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        QCOMPARE(edit->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
        QCOMPARE(label->text(), text);
    } else {
        QFAIL("unexpected kind of control");
    }
}

void ChipPanelTest::windowAsDesigned()
{
    PanelOnSim w;
    TForm3& p = w.panel;
    QVERIFY(!p.isVisible());
    QCOMPARE(p.windowTitle(), QStringLiteral("TZ7K控制面板"));
    QCOMPARE(p.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(p.font().pixelSize(), 11);
    QCOMPARE(p.pos(), QPoint(166, 114));
    QVERIFY(p.minimumSize() != p.maximumSize()); // sizeable
    // With this attribute set, closing the panel could count as closing the last window and end
    // the application.
    QVERIFY(!p.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(p.GroupBox1->title(), QStringLiteral("TZ7K控制台"));
    QCOMPARE(p.GroupBox1->geometry(), QRect(8, 8, 465, 249));
    // Seven lists, 21 boxes, four edits, five labels, six buttons: nothing more.
    QCOMPARE(p.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 43);
    QCOMPARE(p.GroupBox1->findChildren<DropDownList*>(Qt::FindDirectChildrenOnly).size(), 7);
    QCOMPARE(p.GroupBox1->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly).size(), 21);
    // The CheckBox array is indexed by the number in the control's name, so index 1 is CheckBox1.
    // The loops over the status boxes, 13 to 20, depend on this.
    for (int n = 1; n <= 21; ++n)
        QCOMPARE(p.CheckBox[static_cast<std::size_t>(n)]->objectName(), QStringLiteral("CheckBox%1").arg(n));
    // Before the first read the image is zero throughout, although the controls already show
    // designed values. A write at this point starts from these zeros.
    QCOMPARE(p.image(), ChipImage{});
}

void ChipPanelTest::showingReadsAllWordsInOrder()
{
    PanelOnSim w;
    const ChipImage held = distinctWords();
    w.hold(held);
    w.panel.show();
    QCOMPARE(w.frames(), readAllFrames());
    // Two delays for each of the 13 queries. A write takes one delay per word, and a restore takes
    // none.
    QCOMPARE(w.delay.count(), 26);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.panel.image(), held);
}

void ChipPanelTest::readSetsEachControlAndTheWriteSendsItBack_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    // This differs from the word read wherever the write rebuilds the register: bits that belong
    // to no control are replaced by fixed ones.
    QTest::addColumn<int>("written"); // the word the write sends back

    const auto row = [](const char* tag, int reg, int word, const char* name, const char* state, int written) {
        QTest::newRow(tag) << reg << word << QString::fromLatin1(name) << QString::fromUtf8(state) << written;
    };
    // Register 1 is split into band (0x1800), clock output (0x0700), load capacitance (0x00F0), ms
    // (0x0008) and deviation (0x0007). Each of these rows fills one field with ones, so its list
    // has to land on the last item, and the write adds the fixed 0x8000.
    row("band", 1, 0x1800, "ComboBox1", "915频段", 0x9800);
    row("clock output", 1, 0x0700, "ComboBox2", "10MHz输出", 0x8700);
    row("load capacitance", 1, 0x00F0, "ComboBox3", "负载电容16.0pF", 0x80F0);
    row("ms", 1, 0x0008, "CheckBox21", "checked", 0x8008);
    row("deviation", 1, 0x0007, "ComboBox4", "频偏240kHz", 0x8007);
    const char* names[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                           "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8"};
    // The boxes run from the highest bit down: i = 0 tests 0x80 on CheckBox1 and expects 0xC080
    // back, i = 7 tests 0x01 on CheckBox8 and expects 0xC001.
    for (int i = 0; i < 8; ++i)
        row(qPrintable(QStringLiteral("pwr_man bit %1").arg(7 - i)), 2, 0x80 >> i, names[i], "checked",
            0xC000 | (0x80 >> i));
    row("ook", 5, 0x0800, "CheckBox9", "checked", 0xB800);
    row("output power", 5, 0x0700, "ComboBox5", "-21dBm", 0xB700);
    row("dwc", 6, 0x0080, "CheckBox10", "checked", 0xC280);
    row("ebs", 6, 0x0020, "CheckBox11", "checked", 0xC220);
    // The field holds five bits, but the list has seven items. Code 6 is the last one with an
    // item; higher codes leave the list without a selection.
    row("low voltage", 6, 0x0006, "ComboBox6", "2.8V低压检测", 0xC206);
    // From here to the frequency row the word comes back exactly as it was read: registers 8, 9, 4
    // and 3 are shown but not rebuilt from the controls.
    row("p4", 8, 0x0080, "CheckBox12", "checked", 0x0080);
    row("debounce", 8, 0x0060, "ComboBox7", "无按键去抖", 0x0060);
    row("wake-up R", 9, 0x1F00, "Edit3", "31", 0x1F00);
    row("wake-up M", 9, 0x00FF, "Edit4", "255", 0x00FF);
    // The whole low byte is the divider: 10,000,000 / 29 / (255 + 1) = 1346.98.
    row("rate divider", 4, 0x00FF, "Edit2", "1346.98", 0x00FF);
    // The low 12 bits, 0x620 or 1568, count steps of 0.0025 MHz above 310 MHz: 310 + 3.92 =
    // 313.92. The leading 0xA does not enter the frequency but survives the write.
    row("frequency", 3, 0xA620, "Edit1", "313.92", 0xA620); // band position 0 from a zero CFG_SET
    // Only the low byte of register 2 feeds the boxes. The high byte 0xFF is not kept either: the
    // write puts the fixed 0xC0 in its place.
    row("high bits ignored", 2, 0xFF00, "CheckBox1", "clear", 0xC000);
}

void ChipPanelTest::readSetsEachControlAndTheWriteSendsItBack()
{
    QFETCH(int, reg);
    QFETCH(int, word);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(int, written);
    PanelOnSim w;
    // The other words are zeroed first so that the one under test stands alone. The single
    // register has to be set after this call, which replaces all 13 words.
    w.hold(ChipImage{});
    w.module->setReg(reg, static_cast<std::uint16_t>(word));
    w.showPanel();
    QCOMPARE(shown(w.panel, name), state);

    w.panel.Button5->click();
    // This is the write alone, because showPanel has already dropped the frames of the read. The
    // size is checked before the list is indexed by register, and the index works because frame n
    // carries register n.
    const auto sent = w.frames();
    QCOMPARE(sent.size(), std::size_t(13));
    QCOMPARE(sent[static_cast<std::size_t>(reg)], writeFrame(reg, static_cast<std::uint16_t>(written)));
    QCOMPARE(w.module->reg(reg), std::uint16_t(written));
    QCOMPARE(w.delay.count(), 13);
    QVERIFY(w.boxes.shown.empty());
}

// The band in bits 12 and 11 of register 1 chooses base and step: 310 and 430 MHz with 0.0025, 860
// with 0.005, 900 with 0.0075. The low 12 bits of register 3 count the steps, and the low byte of
// register 4 plus one divides 10,000,000 / 29. Results are rounded to the decimals shown, without
// trailing zeros.
void ChipPanelTest::frequencyAndBitRateTexts_data()
{
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("mhz");
    QTest::addColumn<QString>("bps");
    // clang-format off
    QTest::newRow("433 band, 1568") << 0x0800 << 0x0620 << 35 << "433频段" << "433.92" << "9578.54";
    QTest::newRow("433 band, 0") << 0x0800 << 0xA000 << 0 << "433频段" << "430" << "344827.59";
    // Highest step count in the highest band: 900 + 4095 * 0.0075 = 930.7125.
    QTest::newRow("915 band, 4095") << 0x1800 << 0xAFFF << 255 << "915频段" << "930.7125" << "1346.98";
    QTest::newRow("315 band, 0") << 0x0000 << 0x0000 << 51 << "315频段" << "310" << "6631.3";
    // Every bit except the two band bits is set in 0xE7FF, so this still has to be the 315 band.
    // In 0xFF23 the low byte is 35, which gives the same rate as the first row.
    QTest::newRow("315 band, 4095") << 0xE7FF << 0x0FFF << 0xFF23 << "315频段" << "320.2375" << "9578.54";
    // 860 + 4095 * 0.005 = 880.475. The low byte of 0x0100 is zero, so the rate is the undivided
    // maximum.
    QTest::newRow("868 band, 4095") << 0x1000 << 0xFFFF << 0x0100 << "868频段" << "880.475" << "344827.59";
    // clang-format on
}

void ChipPanelTest::frequencyAndBitRateTexts()
{
    QFETCH(int, config);
    QFETCH(int, frequency);
    QFETCH(int, rate);
    QFETCH(QString, band);
    QFETCH(QString, mhz);
    QFETCH(QString, bps);
    PanelOnSim w;
    w.module->setReg(1, static_cast<std::uint16_t>(config));
    w.module->setReg(3, static_cast<std::uint16_t>(frequency));
    w.module->setReg(4, static_cast<std::uint16_t>(rate));
    w.showPanel();
    QCOMPARE(w.panel.ComboBox1->currentText(), band);
    QCOMPARE(w.panel.Edit1->text(), mhz);
    QCOMPARE(w.panel.Edit2->text(), bps);
}

void ChipPanelTest::moduleAnsweringTheFirstQueriesOnly()
{
    // The module answers the queries for words 0, 1 and 2 and then falls silent. From word 3 on,
    // the read keeps using the last reply it received, and since there is one, nothing is
    // reported.
    PanelOnSim w(sim::Options{.answerFirst = 3});
    ChipImage held{};
    held[2] = 0x00A5; // PWR_MAN: a1, ex, eb, dc
    // A value that must not appear: had word 9 been answered, the two edits would show 18 and 52.
    held[9] = 0x1234;
    w.hold(held);
    w.showPanel();
    ChipImage expected{};
    for (std::size_t i = 2; i < expected.size(); ++i)
        expected[i] = 0x00A5;
    QCOMPARE(w.panel.image(), expected);
    QVERIFY(w.boxes.shown.empty());
    // Word 9 and the others repeat word 2.
    QCOMPARE(w.panel.Edit3->text(), QStringLiteral("0"));
    // The repeated word 0x00A5 has a high byte of 0 and a low byte of 165, which is what the R and
    // M edits show.
    QCOMPARE(w.panel.Edit4->text(), QStringLiteral("165"));
    // 0x00A5 & 0x1F = 5, the sixth item counted from 2.2V.
    QCOMPARE(w.panel.ComboBox6->currentText(), QStringLiteral("2.7V低压检测")); // code 5
    QCOMPARE(w.panel.Edit2->text(), QStringLiteral("2077.27"));                 // 10,000,000 / 29 / 166
    QVERIFY(w.panel.CheckBox[1]->isChecked());
    QVERIFY(!w.panel.CheckBox[2]->isChecked());
    QVERIFY(w.panel.CheckBox[10]->isChecked()); // LBD_TXSYN bit 7
}

void ChipPanelTest::silentModuleReportsOnceAndThePanelStillOpens_data()
{
    QTest::addColumn<bool>("readBefore");
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("designed contents") << false << true;
    QTest::newRow("contents of the last read") << true << true;
    QTest::newRow("port not open") << true << false;
}

void ChipPanelTest::silentModuleReportsOnceAndThePanelStillOpens()
{
    QFETCH(bool, readBefore);
    QFETCH(bool, portOpen);
    PanelOnSim w;
    if (readBefore) {
        w.hold(distinctWords());
        w.showPanel();
        w.panel.hide();
    }
    const QStringList before = controlStates(w.panel);
    const ChipImage image = w.panel.image();
    // The module goes silent only now, because the preparation above may need a complete read.
    w.module->options().silent = true;
    if (!portOpen)
        w.link.closePort();

    // Starts as true, so the check below also fails if the box never came up and the callback did
    // not run.
    bool drawnDuringReport = true;
    w.boxes.onShow = [&](const ShownBox&) {
        // The native window may not exist before the first showing, so the handle is tested before
        // it is used.
        drawnDuringReport = w.panel.windowHandle() && w.panel.windowHandle()->isVisible();
    };
    w.panel.show();
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::ErrorReport, kSilentReport}}));
    QVERIFY(!drawnDuringReport); // the report comes before the panel
    QVERIFY(w.panel.isVisible());
    // The read gives up at its first unanswered query instead of trying all 13 words; with the
    // port closed not even that one frame goes out.
    const Frames sent = portOpen ? Frames{{0x12, 0x00, 0x00, 0x00}} : Frames{};
    QCOMPARE(w.frames(), sent);
    // A failed read has to leave the controls and the image alone, whether they hold designed
    // contents or those of an earlier read.
    QCOMPARE(controlStates(w.panel), before);
    QCOMPARE(w.panel.image(), image);
    if (!readBefore) {
        QCOMPARE(w.panel.ComboBox1->position(), 1);
        QCOMPARE(w.panel.Edit1->text(), QStringLiteral("433.92"));
        QCOMPARE(w.panel.Edit2->text(), QStringLiteral("9615"));
    }
}

void ChipPanelTest::writeSendsAllWordsOverTheFixedBits_data()
{
    QTest::addColumn<bool>("listsAtZero");
    QTest::addColumn<int>("cfgSet");
    // The designed selections add up from the fixed 0x8000, band position 1 (0x0800), load
    // capacitance position 8 (0x0080) and deviation position 2 (0x0002), which makes 0x8882. The
    // clock output is at position 0 and adds nothing.
    QTest::newRow("designed selections") << false << 0x8882;
    QTest::newRow("every list at its first item") << true << 0x8000;
}

void ChipPanelTest::writeSendsAllWordsOverTheFixedBits()
{
    QFETCH(bool, listsAtZero);
    QFETCH(int, cfgSet);
    PanelOnSim w;
    // The module holds words that differ from the expected ones, so finding the expected words
    // there afterwards proves that the write replaced them.
    w.hold(distinctWords());
    if (listsAtZero)
        for (DropDownList* list : w.panel.GroupBox1->findChildren<DropDownList*>())
            list->setPosition(0);
    // Before any read: the image is zero but for the rebuilt words.
    w.panel.Button5->click();
    // Registers 1, 2, 5 and 6 are built from the controls over their fixed bits. The other nine go
    // out as the image has them, which is zero before a read.
    ChipImage expected{};
    expected[1] = static_cast<std::uint16_t>(cfgSet);
    expected[2] = 0xC000;
    expected[5] = 0xB000;
    expected[6] = 0xC200;
    QCOMPARE(w.frames(), writeAllFrames(expected));
    QCOMPARE(w.held(), expected);
    QCOMPARE(w.panel.image(), expected);
    QCOMPARE(w.delay.count(), 13);
    QVERIFY(w.boxes.shown.empty());
}

void ChipPanelTest::editsAndShownOnlyFieldsAreNeverWritten()
{
    PanelOnSim w;
    const ChipImage held = distinctWords();
    w.hold(held);
    w.showPanel();
    // None of these texts would convert to a usable value. That no box appears shows that the
    // write does not even look at the edits.
    w.panel.Edit1->setText(QStringLiteral("abc"));
    w.panel.Edit2->clear();
    w.panel.Edit3->setText(QStringLiteral(" 7"));
    w.panel.Edit4->setText(QStringLiteral("99999"));
    w.panel.CheckBox[12]->setChecked(!w.panel.CheckBox[12]->isChecked());
    // Moves the list to another item and wraps within its four, so the position differs from the
    // one read and stays valid.
    w.panel.ComboBox7->setPosition((w.panel.ComboBox7->position() + 1) % 4);
    w.panel.Button5->click();
    QVERIFY(w.boxes.shown.empty());
    const auto sent = w.frames();
    QCOMPARE(sent.size(), std::size_t(13));
    // The registers left out, 1, 2, 5 and 6, are the ones rebuilt from the controls. The listed
    // ones must go out exactly as they were read, despite the changed edits, CheckBox12 and
    // ComboBox7.
    for (int reg : {0, 3, 4, 7, 8, 9, 10, 11, 12})
        QCOMPARE(sent[static_cast<std::size_t>(reg)], writeFrame(reg, held[static_cast<std::size_t>(reg)]));
}

// A position of -1 has no code to write, so the field keeps the bits of the last read.
void ChipPanelTest::listWithoutSelectionKeepsItsBits_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed"); // empty: the read leaves no item selected
    QTest::addColumn<int>("written");
    // clang-format off
    QTest::newRow("code 7") << 6 << 0xC287 << "ComboBox6" << "" << 0xC287;
    // 0xC234 & 0x1F = 20, which has no item. The bit 0x20 next to the field is the ebs box.
    QTest::newRow("code 20") << 6 << 0xC234 << "ComboBox6" << "" << 0xC234;
    // The fixed 0xC200, dwc 0x80, ebs 0x20 and the kept code 0x1F make 0xC2BF. Bit 6 belongs to
    // none of them and is dropped.
    QTest::newRow("code 31, high bits cleared") << 6 << 0xFFFF << "ComboBox6" << "" << 0xC2BF;
    QTest::newRow("typed into power") << 5 << 0xBD00 << "ComboBox5" << "x" << 0xBD00;
    // The band code is 3, so the bits 0x1800 have to survive. Treating the missing selection as
    // position 0 would send 0x87FF instead.
    QTest::newRow("typed into band") << 1 << 0x9FFF << "ComboBox1" << "9" << 0x9FFF;
    QTest::newRow("typed into deviation") << 1 << 0x8005 << "ComboBox4" << "?" << 0x8005;
    // clang-format on
}

void ChipPanelTest::listWithoutSelectionKeepsItsBits()
{
    QFETCH(int, reg);
    QFETCH(int, word);
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(int, written);
    PanelOnSim w;
    w.module->setReg(reg, static_cast<std::uint16_t>(word));
    w.showPanel();
    auto* l = qobject_cast<DropDownList*>(control(w.panel, list));
    QVERIFY(l);
    if (!typed.isEmpty())
        QTest::keyClicks(l->lineEdit(), typed);
    // A precondition of the test: with an item still selected, the write would take the code from
    // the list and prove nothing about kept bits.
    QCOMPARE(l->position(), -1);
    w.panel.Button5->click();
    QCOMPARE(w.module->reg(reg), std::uint16_t(written));
    QCOMPARE(w.frames()[static_cast<std::size_t>(reg)], writeFrame(reg, static_cast<std::uint16_t>(written)));
}

void ChipPanelTest::status_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    // Bit 7 belongs to CheckBox13 and bit 0 to CheckBox20, so a box's number is 20 minus its bit.
    // 0x0006 has bits 2 and 1 set and checks boxes 18 and 19.
    QTest::addColumn<QList<int>>("checked"); // status boxes by number
    QTest::newRow("POR") << 0x0080 << "0080" << QList<int>{13};
    QTest::newRow("high byte ignored") << 0x7F80 << "0080" << QList<int>{13};
    QTest::newRow("nIRQ") << 0x0001 << "0001" << QList<int>{20};
    QTest::newRow("LBD and WK-UP") << 0x0006 << "0006" << QList<int>{18, 19};
    QTest::newRow("all") << 0x00FF << "00FF" << QList<int>{13, 14, 15, 16, 17, 18, 19, 20};
    QTest::newRow("none") << 0xFF00 << "0000" << QList<int>{};
}

void ChipPanelTest::status()
{
    QFETCH(int, word);
    QFETCH(QString, text);
    QFETCH(QList<int>, checked);
    PanelOnSim w;
    // Every box set first, so the status has to clear the ones it does not check.
    for (int n = 13; n <= 20; ++n)
        w.panel.CheckBox[static_cast<std::size_t>(n)]->setChecked(true);
    w.module->setStatus(static_cast<std::uint16_t>(word));
    w.panel.Button3->click();
    QCOMPARE(w.frames(), (Frames{{0x11, 0x00, 0x00, 0x00}}));
    QCOMPARE(w.delay.count(), 2);
    // The status borrows Edit4, which otherwise shows the wake-up M value, for its low byte as
    // four upper-case hex digits.
    QCOMPARE(w.panel.Edit4->text(), text);
    for (int n = 13; n <= 20; ++n)
        QCOMPARE(w.panel.CheckBox[static_cast<std::size_t>(n)]->isChecked(), checked.contains(n));
    // The boxes that mirror register bits must not react to a status. They are clear because this
    // panel has not read anything.
    for (int n = 1; n <= 12; ++n)
        QVERIFY(!w.panel.CheckBox[static_cast<std::size_t>(n)]->isChecked());
    QVERIFY(w.boxes.shown.empty());
}

void ChipPanelTest::statusWithoutReplyChangesNothing()
{
    PanelOnSim w(sim::Options{.silent = true});
    // A box and a text that differ from the designed contents, so a status that cleared the
    // controls before noticing the missing reply would be caught.
    w.panel.CheckBox[15]->setChecked(true);
    w.panel.Edit4->setText(QStringLiteral("12"));
    const QStringList before = controlStates(w.panel);
    w.panel.Button3->click();
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::ErrorReport, kSilentReport}}));
    QCOMPARE(controlStates(w.panel), before);
}

void ChipPanelTest::firstRestoresAfterStartUp()
{
    PanelOnSim w;
    w.hold(distinctWords());
    w.showPanel();
    const QStringList before = controlStates(w.panel);
    const ChipImage image = w.panel.image();
    for (int i = 0; i < 4; ++i)
        w.panel.Button6->click();
    // The second byte is not constant: 0 twice, then 8, then 2. The number and order of the clicks
    // are therefore part of the expectation.
    QCOMPARE(w.frames(), (Frames{{0x10, 0x00, 0x00, 0x00},
                                 {0x10, 0x00, 0x00, 0x00},
                                 {0x10, 0x08, 0x00, 0x00},
                                 {0x10, 0x02, 0x00, 0x00}}));
    QCOMPARE(w.delay.count(), 0);
    // A restore only sends its frame. The panel does not read back afterwards, so the controls and
    // the image stay as the last read left them.
    QCOMPARE(controlStates(w.panel), before);
    QCOMPARE(w.panel.image(), image);
    QVERIFY(w.boxes.shown.empty());
}

void ChipPanelTest::closingHidesAndTheNextShowingReadsAgain()
{
    PanelOnSim w;
    w.hold(distinctWords());
    w.showPanel();
    const QStringList shownFirst = controlStates(w.panel);
    QVERIFY(w.panel.close());
    QVERIFY(!w.panel.isVisible());
    QVERIFY(w.frames().empty());
    QCOMPARE(controlStates(w.panel), shownFirst); // hiding keeps the contents

    // Changed while the panel is hidden, so 10 and 11 can appear only if the next showing really
    // queries the module. 0x0A is the R part and 0x0B the M part.
    w.module->setReg(9, 0x0A0B);
    w.panel.show();
    QCOMPARE(w.frames(), readAllFrames());
    QCOMPARE(w.panel.Edit3->text(), QStringLiteral("10"));
    QCOMPARE(w.panel.Edit4->text(), QStringLiteral("11"));

    // Read again on request, with the same frames.
    w.forget();
    w.panel.Button4->click();
    QCOMPARE(w.frames(), readAllFrames());
    QCOMPARE(w.delay.count(), 26);
    // Inert buttons.
    w.forget();
    w.panel.Button1->click();
    w.panel.Button2->click();
    QVERIFY(w.frames().empty());
    QVERIFY(w.boxes.shown.empty());
}

void ChipPanelTest::panelStaysChineseInEveryLanguage()
{
    PanelOnSim w;
    // Collects the title, captions, list items and font families at the moment of the call, so
    // snapshots from before and after a language switch can be compared. The search is recursive
    // here, so the fonts of the text fields inside the lists are covered too.
    const auto texts = [&w] {
        QStringList all{w.panel.windowTitle(), w.panel.GroupBox1->title(), w.panel.font().family()};
        for (QWidget* c : w.panel.GroupBox1->findChildren<QWidget*>()) {
            if (auto* b = qobject_cast<QAbstractButton*>(c))
                all << b->text();
            else if (auto* l = qobject_cast<QLabel*>(c))
                all << l->text();
            else if (auto* list = qobject_cast<DropDownList*>(c))
                for (int i = 0; i < list->count(); ++i)
                    all << list->itemText(i);
            all << c->font().family();
        }
        return all;
    };
    const QStringList designed = texts();
    w.form.Label5Click();
    // Without this check the comparison below would also pass if the click had switched nothing.
    QVERIFY(w.form.Label8->text() != QStringLiteral("QV-LK模块参数设置")); // the switch took place
    QCOMPARE(texts(), designed);
    w.form.Label3Click();
    QCOMPARE(texts(), designed);
    QVERIFY(w.frames().empty());
}

void ChipPanelTest::textsFollowTheRegionalSeparator()
{
    PanelOnSim w;
    w.module->setReg(1, 0x0800);
    w.module->setReg(3, 0x0620);
    w.module->setReg(4, 0x0023);
    // The separator takes effect when the read formats its texts, so it has to be set before the
    // showing.
    setDecimalSeparatorOverride(",");
    w.showPanel();
    // Put back before the comparisons: a failing QCOMPARE leaves the function at once, and the
    // comma would then stay in force for the rest of the process.
    setDecimalSeparatorOverride(".");
    QCOMPARE(w.panel.Edit1->text(), QStringLiteral("433,92"));
    QCOMPARE(w.panel.Edit2->text(), QStringLiteral("9578,54"));
}

QTEST_MAIN(ChipPanelTest)
#include "chip_panel_qtest.moc"
