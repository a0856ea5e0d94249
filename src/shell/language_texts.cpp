/*
 * Builds one complete set of window texts per language state and hands out references to them.
 * languageTexts makes the three sets together on its first call and then only picks one. The
 * Chinese set starts as a copy of the start-up set, so a changed start-up text also reaches
 * Chinese unless chineseTexts replaces it, while the English set stands alone.
 */
#include "shell/language_texts.h"

#include "setup/param_model.h"

namespace qvlk {

namespace {

// Designated initialisers must follow the member order of LanguageTexts, which is why button4
// comes before button3. A member left out would be an empty text, with no error.
LanguageTexts startupTexts()
{
    // The list items are those the lists are built with.
    return {
        .title = "QV-LK设置工具",
        .fontName = "宋体",
        .label8 = "QV-LK模块参数设置",
        .groupBox1 = "基本设置",
        .label1 = "频段选择",
        .bandItems = startupItems(OptionList::Band),
        .frequencyLabel = "工作频率",
        .label2 = "晶体负载电容",
        .groupBox6 = "射频参数",
        .label9 = "调制频偏",
        .label10 = "功放等级",
        .label4 = "接收带宽",
        .groupBox2 = "通讯格式",
        .dataBitsItems = startupItems(OptionList::DataBits),
        .parityItems = startupItems(OptionList::Parity),
        .stopBitsItems = startupItems(OptionList::StopBits),
        .button1 = "写入设置",
        .button2 = "读出设置",
        .button4 = "默认设置",
        .button3 = "帮助",
        .confirmPrefix = "模块最接近的频率是",
        .confirmQuestion = "使用这个设置吗？",
    };
}

LanguageTexts chineseTexts()
{
    LanguageTexts t = startupTexts();
    t.title = "QV-LK 设置工具";
    t.bandItems = {"315 频段", "433 频段", "868 频段", "915 频段"};
    // An entry's place is its list position, so the reserved entries must stay: the 9-bit item is
    // position 7 only because three of them stand before it.
    t.dataBitsItems = {"5数据位", "6数据位", "7数据位", "8数据位", "保留", "保留", "保留", "9数据位"};
    t.parityItems = {"无校验", "保留", "奇校验", "偶校验"};
    t.stopBitsItems = {"1 停止位", "2 停止位"};
    return t;
}

// The blank at the end of confirmPrefix is needed, because confirmationMessage appends the
// frequency directly after it.
LanguageTexts englishTexts()
{
    return {
        .title = "QV-LK SETUP UTILITY",
        .fontName = "SansSerif",
        .label8 = "QV-LK PARAMETER SETUP",
        .groupBox1 = "Basic setup",
        .label1 = "Slect band",
        .bandItems = {"315 band", "433 band", "868 band", "915 band"},
        .frequencyLabel = "Frequency",
        .label2 = "Crystal load cap.",
        .groupBox6 = "RF parameter",
        .label9 = "Frequency deviation",
        .label10 = "PA level",
        .label4 = "RX Bandwidth",
        .groupBox2 = "COM format",
        .dataBitsItems = {"5 bit", "6 bit", "7 bit", "8 bit", "Reserved", "Reserved", "Reserved", "9 bit"},
        .parityItems = {"No check", "Reserved", "Odd check", "Even check"},
        .stopBitsItems = {"1 bit stop", "2 bit stop"},
        .button1 = "Write",
        .button2 = "Read",
        .button4 = "Default",
        .button3 = "Help",
        .confirmPrefix = "The most close frequency is ",
        .confirmQuestion = "Do you want to use it?",
    };
}

} // namespace

const LanguageTexts& languageTexts(Language language)
{
    // Function statics live to the end of the program, so callers may keep the reference. They
    // also delay the startupItems calls until the first use.
    static const LanguageTexts startup = startupTexts();
    static const LanguageTexts chinese = chineseTexts();
    static const LanguageTexts english = englishTexts();
    switch (language) {
    case Language::Startup: return startup;
    case Language::Chinese: return chinese;
    case Language::English: return english;
    }
    return startup;
}

} // namespace qvlk
