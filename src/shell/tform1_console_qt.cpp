// The register console of the main window: raw write and read of one chip
// command word, the status, the restore frame and the control panel.

#include "chip/chip_exchange.h"
#include "console/tform3_qt.h"
#include "shell/tform1_qt.h"
#include "widgets/boxes.h"
#include "widgets/widgets_qt.h"

namespace qvlk {

namespace {

// A console query's outcome in its edit: a reply shows, nothing waiting
// empties it, an overflow leaves it as it was.
void showCollected(QLineEdit* edit, const Collected& collected)
{
    switch (collected.outcome) {
    case Outcome::Reply: edit->setText(QString::fromStdString(collected.text)); break;
    case Outcome::NothingWaiting: edit->clear(); break;
    case Outcome::Overflow: break;
    }
}

} // namespace

void TForm1::Button5Click()
{
    const auto value = tryConsoleValue(textOf(Edit1));
    if (!value) {
        boxes().message("error format!");
        Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A typed text that names no command leaves no register to write to.
    const int reg = ComboBox5->position();
    if (reg < 0) {
        boxes().message("error format!");
        ComboBox5->setFocus(Qt::OtherFocusReason);
        return;
    }
    consoleWrite(link_, static_cast<std::uint8_t>(reg), *value);
}

void TForm1::ComboBox6Select()
{
    // An unreadable value ends here with the default error report.
    const std::int32_t value = consoleValue(textOf(Edit1));
    const int reg = ComboBox6->position();
    if (reg < 0)
        return;
    showCollected(Edit2, consoleRead(link_, static_cast<std::uint8_t>(reg), value));
}

void TForm1::Button6Click() { consoleRestore(link_); }

void TForm1::Button7Click() { showCollected(Edit3, consoleStatus(link_)); }

void TForm1::Button8Click()
{
    // Showing a hidden panel reads it; a visible one only comes to the front.
    if (TForm3* shown = panel())
        bringToFront(shown);
}

} // namespace qvlk
