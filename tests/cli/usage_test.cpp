// The help text and the manual pages, as qvlk and qvlk-lists fill them in,
// name the values of every list as the lists' tables hold them: the
// descriptions are written for people ("8.5 to 16 in steps of 0.5", "0, -3,
// ... -21"), so they are read back into the values they stand for and held
// against the tables, whatever items the tables hold. The help and manual
// for Windows speak Windows' words, with none of Linux's.

#include "cli/chip_fields.h"
#include "cli/exit_status.h"
#include "cli/module_values.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "platform/conversions.h"
#include "setup/param_model.h"
#include "support/windows_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qvlk::cli {
namespace {

std::string fileText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string manualPage()
{
    // The page's escapes: "\-" is a minus or a hyphen.
    return std::regex_replace(fileText(QVLK_MANUAL_PAGE), std::regex(R"(\\-)"), "-");
}

// qvlk.txt, the manual of the zip for Windows, as the build writes it.
std::string windowsManual() { return fileText(QVLK_WINDOWS_MANUAL); }

std::vector<double> numbersIn(const std::string& text)
{
    std::vector<double> out;
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(textToNumber(it->str(), "."));
    return out;
}

// from, from + step, ... up to to, which must be a step.
std::vector<double> steps(double from, double to, double step)
{
    std::vector<double> out;
    const long count = std::lround((to - from) / step);
    for (long i = 0; i <= count; ++i)
        out.push_back(from + static_cast<double>(i) * step);
    return out;
}

// The values a description names: "A to B in steps of S", "A, B, ... Z", or
// each one ("315, 433, 868 or 915"); a remark in parentheses says no value.
std::vector<double> valuesNamed(std::string description)
{
    description = std::regex_replace(description, std::regex(R"(\([^)]*\))"), "");
    std::vector<double> numbers = numbersIn(description);
    if (description.find(" to ") != std::string::npos && description.find("in steps of") != std::string::npos &&
        numbers.size() == 3)
        return steps(numbers[0], numbers[1], numbers[2]);
    if (description.find("...") != std::string::npos && numbers.size() == 3)
        return steps(numbers[0], numbers[2], numbers[1] - numbers[0]);
    return numbers;
}

std::vector<std::string> wordsNamed(const std::string& description)
{
    std::vector<std::string> out;
    static const std::regex word("[a-z]+");
    for (auto it = std::sregex_iterator(description.begin(), description.end(), word); it != std::sregex_iterator();
         ++it)
        if (it->str() != "or")
            out.push_back(it->str());
    return out;
}

// The rest of the line that follows the first match of the pattern.
std::string lineAfter(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return "";
    const std::string rest = match.suffix();
    return rest.substr(0, rest.find('\n'));
}

void expectNamesOfTheTable(const OptionTable& table, const std::string& description, const std::string& where)
{
    ASSERT_FALSE(description.empty()) << where << " describes no --" << table.option;
    std::vector<double> numbers;
    std::vector<std::string> words;
    for (const OptionRow& row : table.rows)
        if (!row.name.empty()) {
            if (table.namesAreNumbers)
                numbers.push_back(textToNumber(row.name, "."));
            else
                words.emplace_back(row.name);
        }
    const std::vector<double> named = valuesNamed(description);
    if (!table.namesAreNumbers) {
        EXPECT_EQ(wordsNamed(description), words) << where << " --" << table.option << ": " << description;
        return;
    }
    ASSERT_EQ(named.size(), numbers.size()) << where << " --" << table.option << ": " << description;
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_NEAR(named[i], numbers[i], 1e-9) << where << " --" << table.option << ": " << description;
}

class UsageText : public ::testing::TestWithParam<System> {};

TEST_P(UsageText, NamesTheValuesOfEveryListAsItsTableDoes)
{
    const std::string help = usageText(GetParam());
    for (const OptionTable& field : listFields())
        expectNamesOfTheTable(field, lineAfter(help, "\n  --" + std::string(field.option) + " [A-Z]+ +"), "--help");
}

INSTANTIATE_TEST_SUITE_P(Systems, UsageText, ::testing::Values(System::Posix, System::Windows),
                         [](const auto& info) { return info.param == System::Windows ? "Windows" : "Posix"; });

TEST(ManualPage, NamesTheValuesOfEveryListAsItsTableDoes)
{
    const std::string page = manualPage();
    for (const OptionTable& field : listFields())
        expectNamesOfTheTable(field, lineAfter(page, "\n\\.BI --" + std::string(field.option) + " \"[^\"]*\"\n"),
                              "qvlk(1)");
}

TEST(WindowsManual, NamesTheValuesOfEveryListAsItsTableDoes)
{
    const std::string manual = windowsManual();
    for (const OptionTable& field : listFields())
        expectNamesOfTheTable(field, lineAfter(manual, "\n       --" + std::string(field.option) + " [A-Z]+\r\n +"),
                              "qvlk.txt");
}

class BandRanges : public ::testing::TestWithParam<const char*> {};

TEST_P(BandRanges, AreNamedWithTheirStepsAsTheBandTableHasThem)
{
    const std::string page = std::string(GetParam()) == "qvlk.txt" ? windowsManual() : manualPage();
    const std::size_t at = page.find("The ranges are");
    ASSERT_NE(at, std::string::npos);
    const std::string text = page.substr(at, page.find("MHz.", at) - at);
    std::vector<double> expected;
    for (int band = 0; band < kBandCount; ++band)
        expected.insert(expected.end(), {bandRow(band).low, bandRow(band).high});
    for (int band = 0; band < kBandCount; ++band)
        expected.push_back(static_cast<double>(bandStep(band)));
    const std::vector<double> named = numbersIn(text);
    ASSERT_EQ(named.size(), expected.size()) << text;
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_NEAR(named[i], expected[i], 1e-9) << text;
}

INSTANTIATE_TEST_SUITE_P(Manuals, BandRanges, ::testing::Values("qvlk.1", "qvlk.txt"),
                         [](const auto& info) { return info.param[5] == 't' ? "Windows" : "Posix"; });

// What Windows users read: the help of qvlk.exe (built here from the same
// description as on Windows) and qvlk.txt. No /dev/ path or Linux advice,
// and what a Windows user needs instead.
struct WindowsTextCase {
    const char* name;
    std::string (*text)();
    std::vector<std::string> needed;
};

void PrintTo(const WindowsTextCase& c, std::ostream* os) { *os << c.name; }

class WindowsText : public ::testing::TestWithParam<WindowsTextCase> {};

TEST_P(WindowsText, SpeaksOfWindowsAndNotOfLinux)
{
    const std::string text = GetParam().text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(test::linuxOnlyParts(text), std::vector<std::string>{}) << text;
    for (const std::string& words : GetParam().needed)
        EXPECT_NE(text.find(words), std::string::npos) << "no " << words << " in:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowsText,
    ::testing::Values(WindowsTextCase{"Help",
                                      [] { return usageText(System::Windows); },
                                      {"Default: COM1", "\\\\.\\COM12", "COM*", "cmd.exe", "PowerShell", "Ctrl-Break",
                                       "replaced by the port's name (COM3)", "See qvlk.txt"}},
                      WindowsTextCase{"Manual",
                                      windowsManual,
                                      {"COM3", "\\\\.\\COM12", "Device Manager", "cmd.exe", "PowerShell",
                                       "%ERRORLEVEL%", "$LASTEXITCODE", "EXIT STATUS", "UTF-16", "Ctrl-Break"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Notepad reads what it is given; a file for Windows ends its lines in CRLF.
TEST(WindowsManual, EndsEveryLineInCrlf) { EXPECT_EQ(test::linesWithoutCrlf(windowsManual()), std::vector<int>{}); }

// The exit statuses, each with its meaning, in the manual of each system: a
// status added to the program is added to both.
TEST(ExitStatuses, AreListedInBothManuals)
{
    const std::string posix = manualPage();
    const std::string windows = windowsManual();
    for (int status = kOk; status <= kListFailed; ++status) {
        EXPECT_NE(posix.find("\n.B " + std::to_string(status) + "\n"), std::string::npos) << status;
        EXPECT_NE(windows.find("\r\n       " + std::to_string(status) + "      "), std::string::npos) << status;
    }
}

// chip write's fields, in the help and the manual page alike.
TEST(ChipWriteFields, AreNamedInTheHelpAndTheManualPage)
{
    const std::string help = usageText();
    const std::string chipSection = help.substr(help.find("\nchip write:\n"));
    const std::string page = manualPage();
    const std::string chipWrite = page.substr(page.find(".BI \"chip write\""), 1200);
    for (const std::string_view option : chipWriteOptions()) {
        const std::regex named("--" + std::string(option) + "([^a-z0-9-]|$)");
        EXPECT_TRUE(std::regex_search(chipSection, named)) << "--help lacks --" << option;
        EXPECT_TRUE(std::regex_search(chipWrite, named)) << "qvlk(1) chip write lacks --" << option;
    }
}

// Every option the parser takes is in the help and the manual page, its short
// name beside it where it has one.
TEST(Options, AreAllNamedInTheHelpAndTheManualPage)
{
    const std::string help = usageText();
    const std::string page = manualPage();
    for (const OptionSpec& option : optionSpecs()) {
        const std::regex named("--" + std::string(option.name) + "([^a-z0-9-]|$)");
        EXPECT_TRUE(std::regex_search(help, named)) << "--help lacks --" << option.name;
        EXPECT_TRUE(std::regex_search(page, named)) << "qvlk(1) lacks --" << option.name;
        if (option.shortName != 0) {
            const std::string both = std::string("-") + option.shortName + ", --" + std::string(option.name);
            EXPECT_NE(help.find(both), std::string::npos) << "--help lacks " << both;
        }
    }
}

} // namespace
} // namespace qvlk::cli
