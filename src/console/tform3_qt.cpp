/*
 * Builds the panel and ties its controls to the chip's words over the serial link. Showing the
 * window or pressing Button4 reads the words into image_ and fills the controls from them. Button5
 * puts the controls back into that same image and writes it, so a write rests on an earlier read.
 * Button3 fetches only the status byte, and Button6 leaves the work to restoreChip. The clicks and
 * the read on showing go through runHandler.
 */
#include "console/tform3_qt.h"

#include "chip/chip_exchange.h"
#include "platform/conversions.h"
#include "setup/param_model.h"
#include "widgets/boxes.h"
#include "widgets/fonts_qt.h"
#include "widgets/locale_qt.h"
#include "widgets/widgets_qt.h"

#include <QShowEvent>

#include <initializer_list>
#include <stdexcept>

namespace qvlk {

namespace {

// n is both the number in the object's name and the index into the CheckBox array. The place is in
// pixels within the parent; the height is 17 for every box and so is not kept here.
struct BoxPlace {
    int n;
    const char* text;
    int x, y, w;
};

// The 21 check boxes; none starts checked. The status boxes' widths fill the
// gaps between their positions.
constexpr BoxPlace kBoxes[] = {
    {1, "a1", 184, 24, 33},     {2, "a0", 224, 24, 33},    {3, "ex", 264, 24, 33},    {4, "es", 304, 24, 33},
    {5, "ea", 344, 24, 33},     {6, "eb", 384, 24, 33},    {7, "et", 424, 24, 33},    {8, "dc", 184, 56, 33},
    {11, "ebs", 184, 88, 41},   {9, "ook", 104, 120, 41},  {12, "p4", 144, 120, 33},  {10, "dwc", 184, 120, 41},
    {21, "ms", 184, 152, 33},   {13, "POR", 96, 216, 41},  {14, "PB1", 144, 216, 40}, {15, "PB2", 184, 216, 40},
    {16, "PB3", 224, 216, 40},  {17, "PB4", 264, 216, 40}, {18, "LBD", 304, 216, 40}, {19, "WK-UP", 344, 216, 56},
    {20, "nIRQ", 400, 216, 49},
};

// CheckBox13 ... CheckBox20 show the status byte, bit 7 first.
constexpr int kFirstStatusBox = 13;

// The items go in before the position, which points into them.
DropDownList* placedList(QWidget* parent, const char* name, ChipList items, int x, int y, int w)
{
    auto* l = named(new DropDownList(parent), name);
    l->setGeometry(x, y, w, 21);
    l->setItems(qsl(chipListItems(items)));
    l->setPosition(chipListDesignPosition(items));
    return l;
}

// The text is read as UTF-8, which the Chinese captions need; the captions in kBoxes are plain
// ASCII, so Latin-1 does for them.
QLabel* placedLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w)
{
    auto* l = named(new QLabel(QString::fromUtf8(text), parent), name);
    l->setGeometry(x, y, w, 13);
    return l;
}

// The check boxes of kBoxes with these numbers, in the order given.
void placeCheckBoxes(QWidget* parent, std::array<QCheckBox*, 22>& boxes, std::initializer_list<int> numbers)
{
    // The outer loop runs over the numbers, so the boxes are created in the caller's order and not
    // the table's: {9, 12, 10} makes "ook", "p4", "dwc". Creation order decides the Tab order. A
    // number missing from the table would create nothing and leave its slot as it was.
    for (int n : numbers)
        for (const BoxPlace& place : kBoxes)
            if (place.n == n) {
                auto* box = new QCheckBox(QString::fromLatin1(place.text), parent);
                box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
                box->setGeometry(place.x, place.y, place.w, 17);
                // The array has 22 places for 21 boxes so that a box's number is its index; slot 0
                // is not used.
                boxes[static_cast<std::size_t>(n)] = box;
            }
}

} // namespace

// The layout has to be built before the handlers are connected, since connect() needs the buttons
// to exist.
TForm3::TForm3(SerialLink& link, RestoreDraws& draws, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), draws_(draws)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("TZ7K控制面板"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // 489 x 293 outside, borders and title bar included.
    resize(481, 266);
    move(166, 114);
    // Closing the panel must not count as closing the application's last window, which would make
    // Qt quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildLayout();
    connectHandlers();
}

void TForm3::buildLayout()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("TZ7K控制台"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 8, 465, 249);
    QWidget* g = GroupBox1;

    // g is the group box: the places below are measured from its corner, and as the parent it also
    // deletes the controls.
    const auto list = [g](const char* name, ChipList items, int x, int y, int w) {
        return placedList(g, name, items, x, y, w);
    };
    const auto edit = [g](const char* name, const char* text, int x, int y) {
        return placedEdit(g, name, text, x, y, 73);
    };
    const auto label = [g](const char* name, const char* text, int x, int y, int w) {
        return placedLabel(g, name, text, x, y, w);
    };
    const auto button = [g](const char* name, const char* text, int x, int y) {
        return placedButton(g, name, text, x, y);
    };
    // Gives back no pointers, unlike the helpers above: the boxes are reached through CheckBox by
    // their numbers.
    const auto checks = [this, g](std::initializer_list<int> numbers) { placeCheckBoxes(g, CheckBox, numbers); };

    // Created in the order of the layout, which is the order of the Tab key.
    ComboBox1 = list("ComboBox1", ChipList::Band, 16, 24, 81);
    ComboBox4 = list("ComboBox4", ChipList::Deviation, 104, 24, 73);
    checks({1, 2, 3, 4, 5, 6, 7});
    Label1 = label("Label1", "频率（HMz）", 16, 56, 70);
    Edit1 = edit("Edit1", "433.92", 104, 56);
    checks({8});
    ComboBox2 = list("ComboBox2", ChipList::ClockOutput, 232, 56, 121);
    Button2 = button("Button2", "发数", 368, 56);
    Label2 = label("Label2", "波特率（bps）", 16, 96, 89);
    Edit2 = edit("Edit2", "9615", 104, 88);
    checks({11});
    ComboBox6 = list("ComboBox6", ChipList::LowVoltage, 232, 88, 121);
    Button1 = button("Button1", "休眠", 368, 88);
    checks({9, 12, 10});
    ComboBox3 = list("ComboBox3", ChipList::LoadCapacitance, 232, 120, 121);
    Button4 = button("Button4", "读出", 368, 120);
    Label5 = label("Label5", "输出功率", 16, 152, 73);
    ComboBox5 = list("ComboBox5", ChipList::OutputPower, 104, 152, 73);
    checks({21});
    ComboBox7 = list("ComboBox7", ChipList::Debounce, 232, 152, 121);
    Button5 = button("Button5", "写入", 368, 152);
    Label3 = label("Label3", "唤醒定时器R：", 16, 184, 89);
    Edit3 = edit("Edit3", "0", 104, 184);
    Label4 = label("Label4", "唤醒定时器M：", 192, 192, 89);
    Edit4 = edit("Edit4", "0", 280, 184);
    Button6 = button("Button6", "恢复", 368, 184);
    Button3 = button("Button3", "读状态", 16, 208);
    checks({13, 14, 15, 16, 17, 18, 19, 20});
}

void TForm3::connectHandlers()
{
    // Turns a member function into a slot. Both lambdas copy the pointer, since on has long
    // returned when a click comes. A handler may throw, as Button5Click does, and Qt does not
    // support exceptions leaving a slot, so the call is made inside runHandler.
    auto on = [this](void (TForm3::*handler)()) {
        return [this, handler] { runHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(Button4, &QPushButton::clicked, this, on(&TForm3::Button4Click));
    connect(Button5, &QPushButton::clicked, this, on(&TForm3::Button5Click));
    connect(Button6, &QPushButton::clicked, this, on(&TForm3::Button6Click));
    connect(Button3, &QPushButton::clicked, this, on(&TForm3::Button3Click));
}

// Each show the program asks for reads the chip anew. A spontaneous one, such as bringing back the
// minimised window, comes from the window system and leaves the controls as they are.
void TForm3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Delivered before the window reaches the screen: the panel comes up once
    // the read, and any report it ends with, is over.
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

void TForm3::FormShow() { Button4Click(); }

void TForm3::Button4Click()
{
    // A read that fails stores nothing and changes no control.
    image_ = readChipImage(link_);
    showFields(decodeChipImage(image_));
}

// Leaves the status boxes, 13 to 20, alone; only Button3Click sets them.
void TForm3::showFields(const ChipFields& f)
{
    ComboBox1->setPosition(f.band);
    ComboBox2->setPosition(f.clockOutput);
    ComboBox3->setPosition(f.loadCapacitance);
    CheckBox[21]->setChecked(f.ms);
    ComboBox4->setPosition(f.deviation);
    // Each entry points to a bool member of ChipFields. Entry 0 belongs to CheckBox1, entry 1 to
    // CheckBox2 and so on; writtenFields relies on the same order, so a change to the array moves
    // both.
    for (std::size_t i = 0; i < kPowerManagementFlags.size(); ++i)
        CheckBox[1 + i]->setChecked(f.*kPowerManagementFlags[i]);
    // The text depends on the band as well as the word, and the band is taken from ComboBox1, so
    // that list must be set before this line. Otherwise the frequency would be worked out for the
    // band shown earlier.
    Edit1->setText(qs(frequencyText(f.frequencyWord, ComboBox1->position(), decimalSeparator())));
    Edit2->setText(qs(bitRateText(f.rateDivider, decimalSeparator())));
    CheckBox[9]->setChecked(f.ook);
    ComboBox5->setPosition(f.outputPower);
    CheckBox[10]->setChecked(f.dwc);
    CheckBox[11]->setChecked(f.ebs);
    ComboBox6->setPosition(f.lowVoltage); // codes 7 to 31 leave no item selected
    CheckBox[12]->setChecked(f.p4);
    ComboBox7->setPosition(f.debounce);
    Edit3->setText(qs(intToText(f.wakeR)));
    Edit4->setText(qs(intToText(f.wakeM)));
}

// Not a full picture of the panel: the fields behind the edits, "p4" and the debounce list keep
// the defaults of ChipFields.
ChipFields TForm3::writtenFields() const
{
    ChipFields f;
    f.band = ComboBox1->position();
    f.clockOutput = ComboBox2->position();
    f.loadCapacitance = ComboBox3->position();
    f.ms = CheckBox[21]->isChecked();
    f.deviation = ComboBox4->position();
    for (std::size_t i = 0; i < kPowerManagementFlags.size(); ++i)
        f.*kPowerManagementFlags[i] = CheckBox[1 + i]->isChecked();
    f.ook = CheckBox[9]->isChecked();
    f.outputPower = ComboBox5->position();
    f.dwc = CheckBox[10]->isChecked();
    f.ebs = CheckBox[11]->isChecked();
    f.lowVoltage = ComboBox6->position();
    return f;
}

// Builds on the words of the last read, not on what the chip holds now, so a value changed on the
// chip since then by another route is not noticed here.
void TForm3::Button5Click()
{
    // The edits, "p4" and the debounce list are shown only: their words go
    // back as they were read.
    // A list's position its field cannot hold is never cut to fit: nothing is
    // sent, and the default error report says why.
    if (rebuildChipWords(image_, writtenFields()))
        throw std::runtime_error("a list's item does not fit its field in the chip's words; nothing was written");
    // The rebuilt words stay in image_ even if this write fails, and the next press starts from
    // them.
    writeChipImage(link_, image_);
}

// Changes neither image_ nor the controls: the panel shows the chip's words after a restore only
// once Button4 has read them.
void TForm3::Button6Click() { restoreChip(link_, draws_); }

void TForm3::Button3Click()
{
    const std::uint8_t status = readChipStatus(link_);
    // Edit4 otherwise shows wakeM, which this text replaces until the next read of the words. It
    // cannot reach the chip, since writtenFields does not read the edits.
    Edit4->setText(qs(statusText(status)));
    // Flag 0 is bit 7 and goes to CheckBox13, "POR"; flag 7 is bit 0 and goes to CheckBox20,
    // "nIRQ". A status of 0x80 therefore checks "POR" alone.
    for (int i = 0; i < 8; ++i)
        CheckBox[static_cast<std::size_t>(kFirstStatusBox) + static_cast<std::size_t>(i)]->setChecked(
            statusFlag(status, i));
}

} // namespace qvlk
