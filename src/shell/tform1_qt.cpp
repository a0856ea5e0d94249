/*
 * Builds the parameter window from fixed coordinates and connects its controls to their handlers.
 * The constructor creates the controls, then chains the focus order and connects the signals,
 * which both need finished widgets, and opens the serial port last. selectedPositions reads the
 * option lists through listFor. The two other windows arrive through attachWindows, either
 * directly or from a stored build that helpWindow or panel sets off. Closing the window closes the
 * port, then emits closed.
 */
#include "shell/tform1_qt.h"

#include "chip/register_names.h"
#include "platform/start_text.h"
#include "shell/language_texts.h"
#include "shell/setup_command_line.h"
#include "widgets/boxes.h"
#include "widgets/fonts_qt.h"
#include "widgets/locale_qt.h"
#include "widgets/widgets_qt.h"

#include <QCloseEvent>
#include <QShowEvent>

#include <utility>

namespace qvlk {

namespace {

// Coordinates count from the parent's corner: Label1 at 8, 16 inside GroupBox1 at 16, 40 appears
// at 24, 56 in the window.
ClickLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h)
{
    auto* l = named(new ClickLabel(QString::fromUtf8(text), parent), name);
    l->setGeometry(x, y, w, h);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QGroupBox* group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h)
{
    auto* g = named(new QGroupBox(QString::fromUtf8(title), parent), name);
    g->setGeometry(x, y, w, h);
    return g;
}

// Filling a list here runs no handler: setItems emits no selected signal, which comes only from
// the operator's picks and typing.
DropDownList* list(QWidget* parent, const char* name, OptionList option, int x, int y)
{
    auto* l = named(new DropDownList(parent), name);
    l->setGeometry(x, y, 81, 21);
    l->setItems(qsl(startupItems(option)), startupPosition(option));
    return l;
}

} // namespace

TForm1::TForm1(SerialLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      link_(link)
{
    setObjectName(QStringLiteral("Form1"));
    const LanguageTexts& designed = languageTexts(Language::Startup);
    setWindowTitle(qs(designed.title));
    setFont(designFont(qs(designed.fontName), 13));
    setFixedSize(348, 229);
    move(229, 189);
    {
        const ApplicationFontScope windowFont(font());
        buildLayout();
        buildConsoles();
    }
    setFocusOrder();
    connectHandlers();
    Button1->setFocus(Qt::OtherFocusReason);
    // Called directly, not through runHandler: an exception from it leaves the constructor.
    FormCreate();
}

void TForm1::buildLayout()
{
    const LanguageTexts& t = languageTexts(Language::Startup);
    Label8 = label(this, "Label8", t.label8.c_str(), 16, 16, 113, 13);
    Label3 = label(this, "Label3", "简体中文", 224, 16, 52, 13);
    Label5 = label(this, "Label5", "English", 288, 16, 49, 13);

    GroupBox1 = group(this, "GroupBox1", t.groupBox1.c_str(), 16, 40, 105, 145);
    Label1 = label(GroupBox1, "Label1", t.label1.c_str(), 8, 16, 52, 13);
    ComboBox1 = list(GroupBox1, "ComboBox1", OptionList::Band, 8, 32);
    LabeledEdit1 = named(new LabeledEdit(GroupBox1), "LabeledEdit1");
    LabeledEdit1->place(8, 72, 65, 21, 52, 13);
    LabeledEdit1->editLabel()->setText(qs(t.frequencyLabel));
    // The designed frequency, written with the separator in force so that the
    // first show can read it back under any regional settings.
    LabeledEdit1->setText(qs(designedFrequencyText(decimalSeparator())));
    Label7 = label(GroupBox1, "Label7", "MHz", 72, 80, 21, 13);
    Label2 = label(GroupBox1, "Label2", t.label2.c_str(), 8, 96, 78, 13);
    ComboBox2 = list(GroupBox1, "ComboBox2", OptionList::Capacitance, 8, 112);

    GroupBox6 = group(this, "GroupBox6", t.groupBox6.c_str(), 128, 40, 105, 145);
    Label9 = label(GroupBox6, "Label9", t.label9.c_str(), 8, 16, 52, 13);
    ComboBox8 = list(GroupBox6, "ComboBox8", OptionList::Deviation, 8, 32);
    Label10 = label(GroupBox6, "Label10", t.label10.c_str(), 8, 56, 52, 13);
    ComboBox9 = list(GroupBox6, "ComboBox9", OptionList::Power, 8, 72);
    Label4 = label(GroupBox6, "Label4", t.label4.c_str(), 8, 96, 52, 13);
    ComboBox4 = list(GroupBox6, "ComboBox4", OptionList::Bandwidth, 8, 112);

    GroupBox2 = group(this, "GroupBox2", t.groupBox2.c_str(), 240, 40, 105, 145);
    ComboBox3 = list(GroupBox2, "ComboBox3", OptionList::Baud, 8, 20);
    ComboBox7 = list(GroupBox2, "ComboBox7", OptionList::DataBits, 8, 52);
    ComboBox10 = list(GroupBox2, "ComboBox10", OptionList::Parity, 8, 84);
    ComboBox11 = list(GroupBox2, "ComboBox11", OptionList::StopBits, 8, 116);

    Button1 = placedButton(this, "Button1", t.button1.c_str(), 32, 200);
    Button2 = placedButton(this, "Button2", t.button2.c_str(), 144, 200);
    Button4 = placedButton(this, "Button4", t.button4.c_str(), 256, 200);
    // With the client area 348 wide, x = 360 puts this button 12 pixels past the right edge. The
    // mouse cannot reach it there, but it has a place in the focus order.
    Button3 = placedButton(this, "Button3", t.button3.c_str(), 360, 0);
}

void TForm1::buildConsoles()
{
    // Both consoles lie beyond the right edge of the client area: never seen,
    // but created, enabled and reachable with the Tab key.
    GroupBox3 = group(this, "GroupBox3", "TZ7K控制台", 352, 16, 337, 113);
    ComboBox5 = named(new DropDownList(GroupBox3), "ComboBox5");
    ComboBox5->setGeometry(8, 16, 81, 21);
    ComboBox5->setItems(qsl(kChipCommands), 1);
    Edit1 = placedEdit(GroupBox3, "Edit1", "0000", 8, 48, 81);
    Button5 = placedButton(GroupBox3, "Button5", "写入", 8, 80);
    ComboBox6 = named(new DropDownList(GroupBox3, false), "ComboBox6");
    ComboBox6->setGeometry(104, 16, 81, 19);
    // Items added to an empty list select the first one; position -1 makes setItems clear that
    // again. The list starts blank, so even picking the first item runs ComboBox6Select.
    ComboBox6->setItems(qsl(kChipCommands), -1);
    Edit2 = placedEdit(GroupBox3, "Edit2", "", 104, 48, 81);
    Edit2->setReadOnly(true);
    Button6 = placedButton(GroupBox3, "Button6", "恢复", 104, 80);
    Button8 = placedButton(GroupBox3, "Button8", "详细", 200, 16);
    Edit3 = placedEdit(GroupBox3, "Edit3", "", 200, 48, 81);
    Button7 = placedButton(GroupBox3, "Button7", "状态", 200, 80);

    GroupBox4 = group(this, "GroupBox4", "TZ6控制台", 352, 120, 337, 113);
    ComboBox12 = named(new DropDownList(GroupBox4), "ComboBox12");
    ComboBox12->setGeometry(8, 16, 81, 21);
    // This list has no items, so the text goes straight into the field and the index stays -1.
    // showTextStart acts only on a selected item, hence the explicit cursor move.
    ComboBox12->setEditText(QStringLiteral("ComboBox12"));
    ComboBox12->lineEdit()->setCursorPosition(0); // shows the beginning, as a closed list does
    Edit4 = placedEdit(GroupBox4, "Edit4", "Edit4", 8, 48, 81);
    Button9 = placedButton(GroupBox4, "Button9", "写入", 8, 80);
    ComboBox13 = named(new DropDownList(GroupBox4), "ComboBox13");
    ComboBox13->setGeometry(104, 16, 81, 21);
    ComboBox13->setEditText(QStringLiteral("ComboBox13"));
    ComboBox13->lineEdit()->setCursorPosition(0);
    Edit5 = placedEdit(GroupBox4, "Edit5", "Edit5", 104, 48, 81);
    Button10 = placedButton(GroupBox4, "Button10", "恢复", 104, 80);
    Button11 = placedButton(GroupBox4, "Button11", "详细", 200, 16);
    Edit6 = placedEdit(GroupBox4, "Edit6", "Edit6", 200, 48, 81);
    Button12 = placedButton(GroupBox4, "Button12", "状态", 200, 80);
}

void TForm1::setFocusOrder()
{
    const QList<QWidget*> order = {Button1,   ComboBox2, ComboBox1,  LabeledEdit1, ComboBox8,  ComboBox9,  ComboBox4,
                                   Button2,   Button3,   ComboBox3,  ComboBox7,    ComboBox10, ComboBox11, Button4,
                                   ComboBox5, Edit1,     Button5,    ComboBox6,    Edit2,      Button6,    Button8,
                                   Edit3,     Button7,   ComboBox12, Edit4,        Button9,    ComboBox13, Edit5,
                                   Button10,  Button11,  Edit6,      Button12};
    // The 32 controls make 31 overlapping pairs: Button1 to ComboBox2, ComboBox2 to ComboBox1, and
    // so on. The pairs must run from front to back to form one chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::connectHandlers()
{
    // Wraps a member function in a slot without parameters, so the bool that clicked carries is
    // dropped. runHandler catches a std::exception and shows it, which keeps it from passing into
    // Qt's event dispatch.
    auto on = [this](auto handler) { return [this, handler] { runHandler([this, handler] { (this->*handler)(); }); }; };
    connect(LabeledEdit1, &ExitEdit::exited, this, on(&TForm1::LabeledEdit1Exit));
    connect(ComboBox1, &DropDownList::selected, this, on(&TForm1::ComboBox1Select));
    connect(Button1, &QPushButton::clicked, this, on(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, on(&TForm1::Button2Click));
    connect(Button4, &QPushButton::clicked, this, on(&TForm1::Button4Click));
    connect(Label3, &ClickLabel::clicked, this, on(&TForm1::Label3Click));
    connect(Label5, &ClickLabel::clicked, this, on(&TForm1::Label5Click));
    connect(Button3, &QPushButton::clicked, this, on(&TForm1::Button3Click));
    connect(Button5, &QPushButton::clicked, this, on(&TForm1::Button5Click));
    connect(ComboBox6, &DropDownList::selected, this, on(&TForm1::ComboBox6Select));
    connect(Button6, &QPushButton::clicked, this, on(&TForm1::Button6Click));
    connect(Button7, &QPushButton::clicked, this, on(&TForm1::Button7Click));
    connect(Button8, &QPushButton::clicked, this, on(&TForm1::Button8Click));
}

Positions TForm1::selectedPositions() const
{
    Positions positions;
    // listFor's result is used unchecked, so each option in kOptionListsInFocusOrder needs a case
    // there.
    for (OptionList option : kOptionListsInFocusOrder)
        positions.of(option) = listFor(option)->position();
    return positions;
}

DropDownList* TForm1::listFor(OptionList option) const
{
    // The ComboBox numbers do not follow the options: Band is ComboBox1 but Power is ComboBox9.
    // Without a default label, a compiler that checks enum switches can report an option that has
    // no case.
    switch (option) {
    case OptionList::Capacitance: return ComboBox2;
    case OptionList::Band: return ComboBox1;
    case OptionList::Deviation: return ComboBox8;
    case OptionList::Power: return ComboBox9;
    case OptionList::Bandwidth: return ComboBox4;
    case OptionList::Baud: return ComboBox3;
    case OptionList::DataBits: return ComboBox7;
    case OptionList::Parity: return ComboBox10;
    case OptionList::StopBits: return ComboBox11;
    }
    return nullptr;
}

void TForm1::FormCreate()
{
    const LanguageTexts& designed = languageTexts(Language::Startup);
    params_.confirmPrefix = designed.confirmPrefix;
    params_.confirmQuestion = designed.confirmQuestion;
    // No message means nothing to report. Otherwise the log line is written before the box, which
    // is modal and holds the program here until it is answered.
    if (const auto message = portOpenMessage(link_.openPort(1))) {
        // Which device was tried and why it failed, for whoever started the
        // program from a menu and looks in the log; the box itself stays as it is.
        writeLogLine(portFailureLine(link_.portDevice(1), link_.openRefusal(), link_.portChosen(1)));
        boxes().portMessage(*message);
    }
}

void TForm1::attachWindows(TForm2* helpWindow, TForm3* panel)
{
    helpWindow_ = helpWindow;
    panel_ = panel;
    // Drops a build still waiting; otherwise the next helpWindow or panel call would run it and
    // replace the windows just handed over.
    buildWindows_ = nullptr;
}

void TForm1::deferWindows(std::function<void()> build) { buildWindows_ = std::move(build); }

// Runs a stored build at most once. attachWindows clears buildWindows_, so calling the function in
// that member would destroy it while it runs; the local copy lives until it returns. A helpWindow
// call made during the build finds nothing stored and does not start it again.
void TForm1::buildDeferredWindows()
{
    // Taken out first: the build hands the windows over through attachWindows.
    if (auto build = std::exchange(buildWindows_, nullptr))
        build();
}

// Returns nullptr as long as attachWindows has not supplied a window.
TForm2* TForm1::helpWindow()
{
    buildDeferredWindows();
    return helpWindow_;
}

TForm3* TForm1::panel()
{
    buildDeferredWindows();
    return panel_;
}

void TForm1::FormClose() { link_.closePort(); }

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // FormShow runs only when the program itself shows the window.
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

// The port is closed before closed is emitted, so whatever reacts to the signal runs after
// closePort. The event is accepted without a question to the operator.
void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    emit closed();
}

} // namespace qvlk
