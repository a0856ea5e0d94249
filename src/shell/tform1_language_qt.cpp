// Language switching and the Help button: the two language labels write one
// column of the texts table into the main window; texts and font only.

#include "platform/app_title.h"
#include "shell/language_texts.h"
#include "shell/tform1_qt.h"
#include "shell/tform2_qt.h"
#include "widgets/click_label_qt.h"
#include "widgets/fonts_qt.h"
#include "widgets/widgets_qt.h"

namespace qvlk {

namespace {

void applyLanguage(TForm1& form, Language language)
{
    const LanguageTexts& t = languageTexts(language);
    setAppTitle(t.title);
    form.setFont(withFamilyAndPoints(form.font(), qs(t.fontName), kSwitchedFontPoints, form.logicalDpiY()));
    form.setWindowTitle(qs(t.title));

    setAutoSizedText(*form.Label8, qs(t.label8));
    form.GroupBox1->setTitle(qs(t.groupBox1));
    setAutoSizedText(*form.Label1, qs(t.label1));
    // Item texts change in place: positions, no selection and typed texts
    // stay, and no selection event runs.
    form.ComboBox1->replaceItemTexts(qsl(t.bandItems));
    // The label only: the frequency text the operator may be editing stays.
    setAutoSizedText(*form.LabeledEdit1->editLabel(), qs(t.frequencyLabel));
    setAutoSizedText(*form.Label2, qs(t.label2));
    form.GroupBox6->setTitle(qs(t.groupBox6));
    setAutoSizedText(*form.Label9, qs(t.label9));
    setAutoSizedText(*form.Label10, qs(t.label10));
    setAutoSizedText(*form.Label4, qs(t.label4));
    form.GroupBox2->setTitle(qs(t.groupBox2));
    form.ComboBox7->replaceItemTexts(qsl(t.dataBitsItems));
    form.ComboBox10->replaceItemTexts(qsl(t.parityItems));
    form.ComboBox11->replaceItemTexts(qsl(t.stopBitsItems));
    form.Button1->setText(qs(t.button1));
    form.Button2->setText(qs(t.button2));
    form.Button4->setText(qs(t.button4));
    form.Button3->setText(qs(t.button3));
    form.params().confirmPrefix = t.confirmPrefix;
    form.params().confirmQuestion = t.confirmQuestion;
}

} // namespace

void TForm1::Label3Click() { applyLanguage(*this, Language::Chinese); }

void TForm1::Label5Click() { applyLanguage(*this, Language::English); }

void TForm1::Button3Click()
{
    if (TForm2* help = helpWindow())
        bringToFront(help);
}

} // namespace qvlk
