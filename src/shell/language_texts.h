#pragma once
// The texts of the main window in each of its three states: as designed at
// start-up, after the Chinese switch and after the English switch. The
// start-up state differs from the Chinese one in a few places (the band, data
// bits, parity and stop bits items, the title): all three are kept apart.
// Texts are UTF-8.

#include <string>
#include <vector>

namespace qvlk {

enum class Language { Startup, Chinese, English };

struct LanguageTexts {
    std::string title; // the application title, and the main window's caption
    std::string fontName;
    std::string label8;
    std::string groupBox1;
    std::string label1;
    std::vector<std::string> bandItems; // ComboBox1
    std::string frequencyLabel;         // the label of LabeledEdit1
    std::string label2;
    std::string groupBox6;
    std::string label9;
    std::string label10;
    std::string label4;
    std::string groupBox2;
    std::vector<std::string> dataBitsItems; // ComboBox7
    std::vector<std::string> parityItems;   // ComboBox10
    std::vector<std::string> stopBitsItems; // ComboBox11
    std::string button1;
    std::string button2;
    std::string button4;
    std::string button3;
    std::string confirmPrefix;
    std::string confirmQuestion;
};

const LanguageTexts& languageTexts(Language language);

// A switch sets the main window's font to this size whatever the language.
inline constexpr int kSwitchedFontPoints = 10;

} // namespace qvlk
