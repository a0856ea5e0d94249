// The main window's parameter handlers: frequency entry, band selection, and
// the Write, Read and Default actions.

#include "platform/conversions.h"
#include "serial/settings_exchange.h"
#include "setup/param_model.h"
#include "shell/tform1_qt.h"
#include "widgets/boxes.h"
#include "widgets/locale_qt.h"
#include "widgets/widgets_qt.h"

namespace qvlk {

namespace {

void setText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

} // namespace

void TForm1::FormShow()
{
    params_.band = bandRow(ComboBox1->position());
    params_.F = quantise(textToNumber(textOf(LabeledEdit1), decimalSeparator()), params_.band);
}

void TForm1::LabeledEdit1Exit()
{
    const int band = ComboBox1->position();
    const FrequencyEntryResult entry = enterFrequency(textOf(LabeledEdit1), band, decimalSeparator());
    params_.band = bandRow(band);
    params_.F = entry.F;
    if (entry.exact)
        return;
    if (boxes().confirm(confirmationMessage(params_.confirmPrefix, entry.nearest, params_.confirmQuestion)))
        setText(LabeledEdit1, entry.nearest);
    else
        LabeledEdit1->setFocus(Qt::OtherFocusReason);
}

void TForm1::ComboBox1Select()
{
    const int band = ComboBox1->position();
    params_.band = bandRow(band);
    setText(LabeledEdit1, frequencyText(params_.F, band, decimalSeparator()));
}

void TForm1::Button1Click()
{
    // A list without a selection would put a code that no item stands for into
    // the module: refuse before anything is sent and show the operator where.
    const Positions positions = selectedPositions();
    if (const auto missing = firstUnselected(positions)) {
        boxes().error("Write failure!");
        listFor(*missing)->setFocus(Qt::OtherFocusReason);
        return;
    }
    const SettingsWords words = compose(positions, params_.F);
    if (!writeSettings(link_, words)) {
        boxes().error("Write failure!");
        return;
    }
    params_.words = words;
}

void TForm1::Button2Click()
{
    const auto words = readSettings(link_);
    if (!words) {
        boxes().error("Read failure!");
        return;
    }
    const DecodedSettings read = decodeSettings(*words);
    for (OptionList option : kOptionListsInFocusOrder)
        listFor(option)->setPosition(read.positions.of(option));
    params_.F = read.F;
    params_.band = bandRow(read.positions.band);
    setText(LabeledEdit1, frequencyText(params_.F, read.positions.band, decimalSeparator()));
}

void TForm1::Button4Click()
{
    if (!restoreDefaults(link_))
        boxes().error("Recovery failure!");
}

} // namespace qvlk
