// Language switching: each column of texts against the window after the click
// sequences that matter, with positions, selections and the pending frequency
// entry left alone, nothing sent, and the Chinese texts still drawn in English.

#include "platform/app_title.h"
#include "support/window_fixture.h"
#include "widgets/fonts_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// The texts of the three states, as the operator is to see them.
struct Row {
    const char* what;
    const char* startup;
    const char* chinese;
    const char* english;
};
// clang-format off
const Row kTexts[] = {
    {"title",      "QV-LK设置工具", "QV-LK 设置工具", "QV-LK SETUP UTILITY"},
    {"caption",    "QV-LK设置工具", "QV-LK 设置工具", "QV-LK SETUP UTILITY"},
    {"font",       "宋体", "宋体", "SansSerif"},
    {"Label8",     "QV-LK模块参数设置", "QV-LK模块参数设置", "QV-LK PARAMETER SETUP"},
    {"GroupBox1",  "基本设置", "基本设置", "Basic setup"},
    {"Label1",     "频段选择", "频段选择", "Slect band"},
    {"ComboBox1",  "315波段|433波段|868波段|915波段", "315 频段|433 频段|868 频段|915 频段",
                   "315 band|433 band|868 band|915 band"},
    {"EditLabel",  "工作频率", "工作频率", "Frequency"},
    {"Label2",     "晶体负载电容", "晶体负载电容", "Crystal load cap."},
    {"GroupBox6",  "射频参数", "射频参数", "RF parameter"},
    {"Label9",     "调制频偏", "调制频偏", "Frequency deviation"},
    {"Label10",    "功放等级", "功放等级", "PA level"},
    {"Label4",     "接收带宽", "接收带宽", "RX Bandwidth"},
    {"GroupBox2",  "通讯格式", "通讯格式", "COM format"},
    {"ComboBox7",  "5数据位|6数据位|7数据位|8数据位| 保留| 保留| 保留|9数据位",
                   "5数据位|6数据位|7数据位|8数据位|保留|保留|保留|9数据位",
                   "5 bit|6 bit|7 bit|8 bit|Reserved|Reserved|Reserved|9 bit"},
    {"ComboBox10", "无校验|保 留|奇校验|偶校验", "无校验|保留|奇校验|偶校验",
                   "No check|Reserved|Odd check|Even check"},
    {"ComboBox11", "1停止位|2停止位", "1 停止位|2 停止位", "1 bit stop|2 bit stop"},
    {"Button1",    "写入设置", "写入设置", "Write"},
    {"Button2",    "读出设置", "读出设置", "Read"},
    {"Button4",    "默认设置", "默认设置", "Default"},
    {"Button3",    "帮助", "帮助", "Help"},
    {"prefix",     "模块最接近的频率是", "模块最接近的频率是", "The most close frequency is "},
    {"question",   "使用这个设置吗？", "使用这个设置吗？", "Do you want to use it?"},
};
// clang-format on

enum Column { Startup, Chinese, English };

QString expected(const Row& row, Column column)
{
    const char* text = column == Startup ? row.startup : column == Chinese ? row.chinese : row.english;
    return QString::fromUtf8(text);
}

QString itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items.join(QLatin1Char('|'));
}

// What the window shows for one row of the table.
QString shown(TForm1& form, const QString& what)
{
    if (what == QLatin1String("title"))
        return QString::fromStdString(appTitle());
    if (what == QLatin1String("caption"))
        return form.windowTitle();
    if (what == QLatin1String("font"))
        return form.font().family();
    if (what == QLatin1String("prefix"))
        return QString::fromStdString(form.params().confirmPrefix);
    if (what == QLatin1String("question"))
        return QString::fromStdString(form.params().confirmQuestion);
    QWidget* control = form.findChild<QWidget*>(what);
    if (auto* l = qobject_cast<QLabel*>(control))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(control))
        return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        return b->text();
    if (auto* c = qobject_cast<QComboBox*>(control))
        return itemsOf(c);
    return QStringLiteral("<no control %1>").arg(what);
}

// A click as the desktop delivers it: through the window, at the label.
void clickThroughWindow(TForm1& form, QWidget* label)
{
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, label->mapTo(&form, label->rect().center()));
}

QMap<QString, QRect> geometries(TForm1& form)
{
    QMap<QString, QRect> map;
    for (QWidget* w : form.findChildren<QWidget*>())
        // The window's own controls, not the parts Qt builds inside them.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            map.insert(w->objectName(), w->geometry());
    return map;
}

// Texts a switch leaves alone, with their start-up values.
QStringList untouchedTexts(TForm1& form)
{
    QStringList texts;
    for (auto* l : form.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("Label3") || l->objectName() == QLatin1String("Label5") ||
            l->objectName() == QLatin1String("Label7"))
            texts << l->objectName() + QLatin1Char('=') + l->text();
    for (QGroupBox* console : {form.GroupBox3, form.GroupBox4}) {
        texts << console->title();
        for (auto* b : console->findChildren<QAbstractButton*>())
            texts << b->text();
        for (auto* c : console->findChildren<QComboBox*>())
            texts << itemsOf(c) + QLatin1Char('/') + c->currentText();
        for (auto* e : console->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
            texts << e->text();
    }
    for (QComboBox* list : {form.ComboBox2, form.ComboBox8, form.ComboBox9, form.ComboBox4, form.ComboBox3})
        texts << itemsOf(list) + QLatin1Char('/') + list->currentText();
    return texts;
}

// Every character reaches the screen as a real glyph, none as the empty box.
bool drawsEveryCharacter(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
            ++glyphs;
        }
    }
    return glyphs > 0;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }
    void init() { setAppTitle("QV-LK设置工具"); }

    void windowShowsTheColumnOfTheLastSwitch_data();
    void windowShowsTheColumnOfTheLastSwitch();
    void confirmationIsInTheLastLanguage_data();
    void confirmationIsInTheLastLanguage();
    void fontsMapToInstalledFontsAndChineseStillDraws();
    void tooWideEnglishTextIsCutNotWrapped();
};

void LanguageTest::windowShowsTheColumnOfTheLastSwitch_data()
{
    QTest::addColumn<QString>("clicks"); // C: Chinese label, E: English label
    QTest::addColumn<int>("column");
    QTest::newRow("no switch") << "" << int(Startup);
    QTest::newRow("Chinese first") << "C" << int(Chinese);
    QTest::newRow("English") << "E" << int(English);
    QTest::newRow("English twice") << "EE" << int(English);
    QTest::newRow("English then Chinese") << "EC" << int(Chinese);
    QTest::newRow("back to English") << "ECE" << int(English);
}

// Every control where it was designed; a label that took a new text keeps
// its place and height and takes its text's width.
static void compareWithDesigned(TForm1& f, const QMap<QString, QRect>& designed, bool relabelled)
{
    const QMap<QString, QRect> now = geometries(f);
    for (auto it = designed.cbegin(); it != designed.cend(); ++it) {
        const QRect was = it.value();
        const QRect is = now.value(it.key());
        auto* label = f.findChild<QLabel*>(it.key());
        if (!label || !relabelled) {
            QCOMPARE(is, was);
            continue;
        }
        QCOMPARE(is.topLeft(), was.topLeft());
        QCOMPARE(is.height(), was.height());
        QVERIFY2(qAbs(is.width() - label->sizeHint().width()) <= 1, qPrintable(it.key()));
    }
}

void LanguageTest::windowShowsTheColumnOfTheLastSwitch()
{
    QFETCH(QString, clicks);
    QFETCH(int, column);

    WindowOnSim w;
    QVERIFY(w.showActive());
    TForm1& f = w.form;
    // Selections away from the start-up ones, one list with none and one
    // with a typed text, and a frequency typed but not yet entered.
    f.ComboBox1->setPosition(2);
    f.ComboBox7->setPosition(7);
    f.ComboBox10->setPosition(-1);
    f.ComboBox11->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(f.ComboBox11->lineEdit(), QStringLiteral("x"));
    QCOMPARE(f.ComboBox11->position(), -1);
    const QString typed = f.ComboBox11->currentText();
    f.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    f.LabeledEdit1->setText(QStringLiteral("433.921"));
    const Positions before = f.selectedPositions();
    const QMap<QString, QRect> designed = geometries(f);
    const QStringList untouched = untouchedTexts(f);

    for (QChar c : clicks)
        clickThroughWindow(f, c == QLatin1Char('C') ? static_cast<QWidget*>(f.Label3) : f.Label5);

    for (const Row& row : kTexts)
        QCOMPARE(shown(f, QString::fromLatin1(row.what)), expected(row, Column(column)));
    QCOMPARE(QFontInfo(f.font()).pixelSize(), 13); // 10 points at 96 pixels per inch
    QCOMPARE(f.Edit1->font(), f.font());           // the console takes the window's font too

    // Positions, and the texts the lists show for them.
    const Positions after = f.selectedPositions();
    for (OptionList list : kOptionListsInFocusOrder)
        QCOMPARE(after.of(list), before.of(list));
    QCOMPARE(f.ComboBox1->currentText(), f.ComboBox1->itemText(2));
    QCOMPARE(f.ComboBox7->currentText(), f.ComboBox7->itemText(7));
    QCOMPARE(f.ComboBox10->currentText(), QString());
    QCOMPARE(f.ComboBox11->currentText(), typed);
    QCOMPARE(untouchedTexts(f), untouched);

    // The clicks left the focus and the pending entry where they were.
    QCOMPARE(QApplication::focusWidget(), f.LabeledEdit1);
    QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("433.921"));
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(w.frames().empty());
    QCOMPARE(w.delay.count(), 0);

    // Nothing moves. After a new text or font a label takes the width of its
    // text; the Chinese switch right after start-up changes neither.
    compareWithDesigned(f, designed, clicks.contains(QLatin1Char('E')));
}

void LanguageTest::confirmationIsInTheLastLanguage_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("message");
    const QString chinese = QStringLiteral("模块最接近的频率是439.75\n\r使用这个设置吗？");
    const QString english = QStringLiteral("The most close frequency is 439.75\n\rDo you want to use it?");
    QTest::newRow("no switch") << "" << chinese;
    QTest::newRow("English") << "E" << english;
    QTest::newRow("English then Chinese") << "EC" << chinese;
}

void LanguageTest::confirmationIsInTheLastLanguage()
{
    QFETCH(QString, clicks);
    QFETCH(QString, message);

    WindowOnSim w;
    QVERIFY(w.showActive());
    // The operator types, switches the language with the entry still
    // pending, then leaves the edit: the question comes in the new language.
    w.form.LabeledEdit1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.form.LabeledEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.form.LabeledEdit1, QStringLiteral("500"));
    for (QChar c : clicks)
        clickThroughWindow(w.form, c == QLatin1Char('C') ? static_cast<QWidget*>(w.form.Label3) : w.form.Label5);
    QVERIFY(w.boxes.shown.empty());
    w.boxes.answers = {true};
    QTest::keyClick(w.form.LabeledEdit1, Qt::Key_Tab);

    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0].kind, ShownBox::Confirm);
    QCOMPARE(QString::fromStdString(w.boxes.shown[0].text), message);
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("439.75"));
}

void LanguageTest::fontsMapToInstalledFontsAndChineseStillDraws()
{
    WindowOnSim w;
    w.show();
    TForm1& f = w.form;
    QCOMPARE(QFontInfo(f.font()).family(), QStringLiteral("AR PL UMing CN"));

    clickThroughWindow(f, f.Label5);
    QCOMPARE(QFontInfo(f.font()).family(), QStringLiteral("DejaVu Sans"));
    // The Chinese that stays in the window, drawn with the English font.
    for (const QString& text : {f.Label3->text(), f.GroupBox3->title(), f.GroupBox4->title(), f.Button5->text()})
        QVERIFY2(drawsEveryCharacter(f.font(), text), qPrintable(text));
    for (const Row& row : kTexts)
        QVERIFY2(drawsEveryCharacter(f.font(), QString::fromUtf8(row.english)), row.english);

    clickThroughWindow(f, f.Label3);
    QCOMPARE(QFontInfo(f.font()).family(), QStringLiteral("AR PL UMing CN"));
    for (const Row& row : kTexts)
        QVERIFY2(drawsEveryCharacter(f.font(), QString::fromUtf8(row.chinese).remove(QLatin1Char('|'))), row.chinese);
}

void LanguageTest::tooWideEnglishTextIsCutNotWrapped()
{
    WindowOnSim w;
    w.show();
    TForm1& f = w.form;
    clickThroughWindow(f, f.Label5);
    // Wider than its group box: it keeps one line and its place, and the
    // group box clips it at its edge.
    QVERIFY(f.Label9->geometry().right() > f.GroupBox6->width());
    QCOMPARE(f.Label9->parentWidget(), f.GroupBox6);
    QVERIFY(!f.Label9->wordWrap());
    QCOMPARE(f.Label9->geometry().topLeft(), QPoint(8, 16));
    QCOMPARE(f.Label9->height(), 13);
}

QTEST_MAIN(LanguageTest)
#include "language_qtest.moc"
