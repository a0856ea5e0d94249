// qvlk-setup.exe from the zip under Wine, driven as a user would: mouse
// clicks at the window's designed positions and keys through the X server
// (xdotool), the simulator behind COM1, and the results read off the line
// (the frames the module received) and off the screen (window titles and
// sizes, texts copied to the clipboard, pixels of screenshots). Windows'
// accessibility tree is out of reach here, hence positions and pixels.
// run_dialog_under_wine.sh sets the environment this needs.

#include "sim/pty_server.h"
#include "support/noting_module.h"
#include "wine_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvlk {
namespace {

using namespace std::chrono_literals;
using Frames = std::vector<sim::Frame>;
using test::env;

const std::string kStartTitle = "QV-LK设置工具";

// A client-area point of a window.
struct Point {
    int x;
    int y;
};

// The centres of the controls the tests press (designed positions: left,
// top plus half the size; the buttons are 75 × 25, the labels 13 high).
constexpr Point kWrite{32 + 37, 200 + 12};
constexpr Point kRead{144 + 37, 200 + 12};
constexpr Point kDefault{256 + 37, 200 + 12};
constexpr Point kChinese{224 + 26, 16 + 6};
constexpr Point kEnglish{288 + 24, 16 + 6};
// The frequency edit inside GroupBox1 (16, 40): 8, 72, 65 × 21.
constexpr Point kFrequencyEdit{16 + 8 + 32, 40 + 72 + 10};

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Runs an X tool and gives what it printed.
std::string x11(std::vector<std::string> words)
{
    const test::CapturedRun run = test::runCaptured(std::move(words));
    return trimmed(run.out);
}

// The visible windows whose name is exactly the title.
std::vector<std::string> windowsNamed(const std::string& title)
{
    std::istringstream ids(x11({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
    std::vector<std::string> out;
    for (std::string id; ids >> id;)
        out.push_back(id);
    return out;
}

// The visible top-level windows of the program, by Wine's class for it.
std::vector<std::string> programWindows()
{
    std::istringstream ids(x11({"xdotool", "search", "--onlyvisible", "--classname", "qvlk-setup.exe"}));
    std::vector<std::string> out;
    for (std::string id; ids >> id;)
        out.push_back(id);
    return out;
}

std::string waitForWindow(const std::string& title, std::chrono::seconds timeout = 60s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const auto found = windowsNamed(title);
        if (!found.empty())
            return found.front();
        std::this_thread::sleep_for(200ms);
    }
    return "";
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The X window Wine makes for a top-level window is its client area; the
// window manager draws the frame around it. Its place on the screen and size.
Geometry geometryOf(const std::string& id)
{
    std::istringstream lines(x11({"xwininfo", "-id", id}));
    Geometry g;
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const int value = std::atoi(line.c_str() + colon + 1);
        if (key.ends_with("Absolute upper-left X"))
            g.x = value;
        else if (key.ends_with("Absolute upper-left Y"))
            g.y = value;
        else if (key.ends_with("Width"))
            g.width = value;
        else if (key.ends_with("Height"))
            g.height = value;
    }
    return g;
}

// What the window offers the window manager, as the Motif hints Wine sets
// from its Windows style: the functions and the decorations words.
struct FrameHints {
    bool read = false;
    unsigned functions = 0, decorations = 0;
};

FrameHints frameHintsOf(const std::string& id)
{
    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x26, 0x1e, 0x0, 0x0"
    const std::string line = x11({"xprop", "-id", id, "_MOTIF_WM_HINTS"});
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return {};
    std::istringstream words(line.substr(equals + 1));
    unsigned value[3] = {};
    for (unsigned& v : value) {
        std::string word;
        if (!std::getline(words, word, ','))
            return {};
        v = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    }
    return {true, value[0] & 1 ? value[1] : ~0u, value[0] & 2 ? value[2] : ~0u};
}

void click(const std::string& window, Point at)
{
    x11({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(at.x), std::to_string(at.y), "click",
         "1"});
}

// Keys to the window that has the focus.
void keys(const std::vector<std::string>& names)
{
    std::vector<std::string> words{"xdotool", "key", "--delay", "80"};
    words.insert(words.end(), names.begin(), names.end());
    x11(words);
}

std::string clipboard() { return x11({"xclip", "-o", "-selection", "clipboard"}); }

// Pixels in a part of a screenshot darker than mid-grey.
int darkPixels(const std::string& png, int x, int y, int width, int height)
{
    const std::string crop =
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    return std::atoi(x11({"convert", png, "-crop", crop, "+repage", "-colorspace", "Gray", "-threshold", "70%",
                          "-format", "%[fx:round((1-mean)*w*h)]", "info:"})
                         .c_str());
}

// The simulator behind COM1, noting what it receives.
class Module : public test::NotingModule {
public:
    using NotingModule::NotingModule;
    // Waits until at least n frames have come; all that came.
    Frames waitFrames(std::size_t n, std::chrono::seconds timeout = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (frames().size() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        // A frame too many would come right behind.
        std::this_thread::sleep_for(500ms);
        return frames();
    }
    void setReg(int n, std::uint16_t word)
    {
        server_.withModule([&](sim::ModuleSim& m) { m.setReg(n, word); });
    }
};

class WineDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("QVLK_WINE").empty() || env("QVLK_DIALOG_EXE").empty() || env("DISPLAY").empty())
            GTEST_SKIP() << "run by tests/windows/run_dialog_under_wine.sh";
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // The next test's program must not find this one's windows.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!programWindows().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
    }

    // COM1 with the simulator behind it.
    void serve(sim::Options options = {})
    {
        module_ = std::make_unique<Module>(options);
        ASSERT_TRUE(test::pointCom1At(module_->path()));
    }

    // Starts the program; it runs until it ends or the test does.
    void launch()
    {
        std::vector<std::string> words = test::wineCommand({env("QVLK_DIALOG_EXE")});
        std::vector<char*> argv = test::pointers(words);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ASSERT_EQ(::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Starts the program on the simulator and waits for its main window.
    std::string started(sim::Options options = {})
    {
        serve(options);
        launch();
        std::string id = waitForWindow(kStartTitle);
        // The window takes the pointer's clicks once it has been drawn.
        std::this_thread::sleep_for(1s);
        return id;
    }

    // The program's exit status once it has ended, -1 if it still runs.
    int endedWithin(std::chrono::seconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(100ms);
        }
        return -1;
    }

    // A screenshot of the whole screen, kept with the test's artefacts.
    static std::string screenshot(const std::string& name)
    {
        std::string path = env("QVLK_SHOTS") + "/" + name + ".png";
        x11({"import", "-window", "root", path});
        return path;
    }

    std::unique_ptr<Module> module_;
    pid_t pid_ = -1;
};

TEST_F(WineDialog, StartsWithItsTitleAndClientSizeAndSendsNothing)
{
    const std::string main = started();
    ASSERT_FALSE(main.empty()) << "no window named " << kStartTitle;
    const Geometry g = geometryOf(main);
    EXPECT_EQ(g.width, 348);
    EXPECT_EQ(g.height, 229);
    // A fixed dialog frame: a close box, no minimise or maximise box, and
    // neither offered to the window manager as a function (Motif's bits:
    // functions 0x08 minimise, 0x10 maximise, 0x20 close; decorations 0x20
    // minimise, 0x40 maximise).
    const FrameHints frame = frameHintsOf(main);
    ASSERT_TRUE(frame.read) << "no _MOTIF_WM_HINTS on the window";
    EXPECT_EQ(frame.functions & 0x18u, 0u) << std::hex << frame.functions;
    EXPECT_NE(frame.functions & 0x20u, 0u) << std::hex << frame.functions;
    EXPECT_EQ(frame.decorations & 0x60u, 0u) << std::hex << frame.decorations;
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(module_->frames().empty());

    // The heading "QV-LK模块参数设置" (16, 16, 113 × 13): its Chinese part,
    // from about x = 50, is drawn: strokes, not a blank nor the empty boxes
    // of a font without those characters.
    const std::string shot = screenshot("main-window");
    const int heading = darkPixels(shot, g.x + 50, g.y + 16, 79, 13);
    std::cout << shot << ": the window at " << g.x << ", " << g.y << "; " << heading
              << " dark pixels in the heading's Chinese part\n";
    EXPECT_GT(heading, 150) << shot; // about 240 drawn, 75 as empty boxes
    // The space between the heading and the language labels stays blank.
    EXPECT_EQ(darkPixels(shot, g.x + 140, g.y + 16, 70, 13), 0) << shot;
}

// Under Wine a COM1 that is mapped nowhere falls back to /dev/ttyS0, which
// opens and then refuses the line settings; a COM1 that cannot be opened at
// all is one mapped onto a folder.
TEST_F(WineDialog, WhenCom1CannotBeOpenedOneBoxComesBeforeTheWindow)
{
    char folder[] = "/tmp/qvlk-no-com1-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ASSERT_TRUE(test::pointCom1At(folder));
    launch();
    std::vector<std::string> shown;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (shown.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        shown = programWindows();
    }
    ASSERT_EQ(shown.size(), 1u) << "the program showed no window, or more than one";
    EXPECT_TRUE(windowsNamed(kStartTitle).empty()) << "the main window came before the box";

    // Qt's box copies its text with Ctrl+C.
    std::this_thread::sleep_for(1s);
    keys({"ctrl+c"});
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(clipboard().find("打开通讯端口错误!"), std::string::npos) << clipboard();

    keys({"Return"});
    const std::string main = waitForWindow(kStartTitle, 30s);
    ASSERT_FALSE(main.empty()) << "no main window after the box";
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(programWindows(), std::vector<std::string>{main}) << "a second box came";
    ::rmdir(folder);
}

struct ActionCase {
    const char* name;
    Point button;
    Frames frames;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class WineDialogAction : public WineDialog, public ::testing::WithParamInterface<ActionCase> {};

// With the start-up selections, F = 1568 and the module's power-up words.
TEST_P(WineDialogAction, SendsExactlyItsFrames)
{
    const ActionCase& c = GetParam();
    const std::string main = started();
    ASSERT_FALSE(main.empty());
    click(main, c.button);
    EXPECT_EQ(module_->waitFrames(c.frames.size()), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WineDialogAction,
    ::testing::Values(ActionCase{"Write",
                                 kWrite,
                                 {{0x12, 0x01, 0x00, 0x00},
                                  {0x13, 0x01, 0x80, 0xD8},
                                  {0x13, 0x03, 0xA6, 0x20},
                                  {0x13, 0x09, 0x98, 0x50},
                                  {0x13, 0x05, 0x94, 0xA0},
                                  {0x16, 0x00, 0x53, 0x00}}},
                      ActionCase{"Read",
                                 kRead,
                                 {{0x12, 0x01, 0x00, 0x00},
                                  {0x12, 0x03, 0x00, 0x00},
                                  {0x12, 0x09, 0x00, 0x00},
                                  {0x12, 0x05, 0x00, 0x00},
                                  {0x15, 0x05, 0x00, 0x00}}},
                      ActionCase{"Default", kDefault, {{0x12, 0x01, 0x00, 0x00}, {0x10, 0x00, 0x00, 0x00}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A module whose settings differ from the window's: after Read the window
// holds them, so that Write sends back exactly the words read, and the
// frequency edit shows the module's frequency.
TEST_F(WineDialog, WriteAfterReadSendsBackTheWordsRead)
{
    serve();
    module_->setReg(1, 0x80F3); // 915 band, 10pF
    module_->setReg(9, 0x98A2); // +/-165kHz, -6dBm
    launch();
    const std::string main = waitForWindow(kStartTitle);
    ASSERT_FALSE(main.empty());
    std::this_thread::sleep_for(1s);

    click(main, kRead);
    ASSERT_EQ(module_->waitFrames(5).size(), 5u);
    click(main, kWrite);
    const Frames frames = module_->waitFrames(11);
    const Frames written(frames.begin() + 5, frames.end());
    const Frames expected{{0x12, 0x01, 0x00, 0x00}, {0x13, 0x01, 0x80, 0xF3}, {0x13, 0x03, 0xA6, 0x20},
                          {0x13, 0x09, 0x98, 0xA2}, {0x13, 0x05, 0x94, 0xA0}, {0x16, 0x00, 0x53, 0x00}};
    EXPECT_EQ(written, expected);

    click(main, kFrequencyEdit);
    keys({"ctrl+a", "ctrl+c"});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(clipboard(), "911.76");
}

// "详细" lies beyond the window's edge: from Default, seven Tabs reach it.
TEST_F(WineDialog, PanelReadsItsThirteenWordsWhenShown)
{
    const std::string main = started();
    ASSERT_FALSE(main.empty());
    click(main, kDefault);
    ASSERT_EQ(module_->waitFrames(2).size(), 2u);
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    EXPECT_FALSE(waitForWindow("TZ7K控制面板", 30s).empty());
    Frames expected{{0x12, 0x01, 0x00, 0x00}, {0x10, 0x00, 0x00, 0x00}};
    for (std::uint8_t i = 0; i < 13; ++i)
        expected.push_back({0x12, i, 0x00, 0x00});
    EXPECT_EQ(module_->waitFrames(expected.size()), expected);
}

TEST_F(WineDialog, LanguageSwitchesChangeTheTitle)
{
    const std::string main = started();
    ASSERT_FALSE(main.empty());
    click(main, kEnglish);
    EXPECT_FALSE(waitForWindow("QV-LK SETUP UTILITY", 20s).empty());
    screenshot("main-window-english");
    click(main, kChinese);
    EXPECT_FALSE(waitForWindow("QV-LK 设置工具", 20s).empty());
    EXPECT_TRUE(module_->frames().empty());
}

// Help lies beyond the window's edge too: one Tab from Read.
TEST_F(WineDialog, HelpButtonShowsTheHelpWindow)
{
    const std::string main = started();
    ASSERT_FALSE(main.empty());
    click(main, kRead);
    ASSERT_EQ(module_->waitFrames(5).size(), 5u);
    keys({"Tab", "space"});
    EXPECT_FALSE(waitForWindow("QV-LK设置帮助", 30s).empty());
}

// Closed from the window manager (Alt+F4), with the help window open: the
// program ends, and the other windows with it.
TEST_F(WineDialog, ClosingTheMainWindowEndsTheProgram)
{
    const std::string main = started();
    ASSERT_FALSE(main.empty());
    click(main, kRead);
    ASSERT_EQ(module_->waitFrames(5).size(), 5u);
    keys({"Tab", "space"});
    ASSERT_FALSE(waitForWindow("QV-LK设置帮助", 30s).empty());
    x11({"xdotool", "windowactivate", "--sync", main});
    keys({"alt+F4"});
    EXPECT_EQ(endedWithin(30s), 0);
    EXPECT_TRUE(programWindows().empty());
}

} // namespace
} // namespace qvlk
