// A file to write that is a serial line is refused before anything is sent:
// written there, the profile would go down the line as frames. Terminals of
// the user's own, /dev/null, FIFOs and pipes are written through.

#include "cli/exit_status.h"
#include "cli/files/file_targets.h"
#include "cli/ports/port_list.h"
#include "cli_fixture.h"
#include "temp_files.h"

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace qvlk::cli::test {
namespace {

namespace fs = std::filesystem;

// Checks from two sides that an output path leading to a serial line is refused. The table runs
// whole commands through qvlk() with the run's own port as the file, then looks at the exit
// status, the message, the recorded frames and the settings words. The later tests mostly call
// lineBehind with a path and the ports of the run: an empty result lets the path be written, a
// value is the reason for refusal.
struct PortAsFileCase {
    const char* name;
    // The arguments, the port and a scratch folder given; --port PORT follows.
    std::function<std::vector<std::string>(const std::string& port, const TempDir&)> arguments;
    // Looked for in r.err as a substring, so a case can pin either the reason, as ": that is the
    // port ", or the option that gave the path, as "--log ".
    const char* says;
};

// Googletest finds this by argument-dependent lookup and prints the case name on a failure, not
// the bytes of the struct.
void PrintTo(const PortAsFileCase& c, std::ostream* os) { *os << c.name; }

class PortAsFile : public CliOnLine, public ::testing::WithParamInterface<PortAsFileCase> {};

TEST_P(PortAsFile, RefusedBeforeSending)
{
    TempDir dir;
    // A profile for the cases that read one, so that import and watch have their input and the
    // output path is what is left to refuse.
    writeText(dir.file("golden.json"), R"({"format": "qvlk-profile", "version": 1, "settings": {"band_MHz": 868}})");
    std::vector<std::string> arguments = GetParam().arguments(port(), dir);
    // Added last, so one port() string is both the file and the port: the first case runs export P
    // --port P.
    arguments.insert(arguments.end(), {"--port", port()});
    const SettingsWords before = words();
    const CliRun r = qvlk(arguments);
    EXPECT_EQ(r.status, kUsage) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(words(), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PortAsFile, ::testing::Values(
    PortAsFileCase{"export_onto_the_port",
                   [](const std::string& p, const TempDir&) { return std::vector<std::string>{"export", p}; },
                   ": that is the port "},
    PortAsFileCase{"backup_onto_the_port",
                   [](const std::string& p, const TempDir&) {
                       return std::vector<std::string>{"write", "--band", "868", "--backup", p};
                   },
                   "--backup "},
    PortAsFileCase{"import_with_its_backup_onto_the_port",
                   [](const std::string& p, const TempDir& d) {
                       return std::vector<std::string>{"import", d.file("golden.json"), "--backup", p};
                   },
                   ": that is the port "},
    PortAsFileCase{"export_through_a_link_to_the_port",
                   [](const std::string& p, const TempDir& d) {
                       // The link has an ordinary file name, so comparing the two paths as text
                       // would miss it; the refusal has to follow the link to the device.
                       fs::create_symlink(p, d.file("m.json"));
                       return std::vector<std::string>{"export", d.file("m.json")};
                   },
                   ": that is the port "},
    PortAsFileCase{"log_of_a_watch_onto_the_port",
                   [](const std::string& p, const TempDir& d) {
                       return std::vector<std::string>{"watch", "--profile", d.file("golden.json"), "--count", "1",
                                                       "--log", p};
                   },
                   "--log "}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A pseudo-terminal of a simulator, not a port of the run.
class OtherTerminal : public ::testing::Test {
protected:
    void SetUp() override { server_.start(); }
    sim::PtyServer server_;
};

TEST_F(OtherTerminal, AndTheFilesThatAreNoLineMayBeWritten)
{
    TempDir dir;
    // Nothing holds the other end of this FIFO, so a blocking open of it for reading or writing
    // alone would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    writeText(dir.file("old.json"), "{}");
    fs::create_symlink("/dev/null", dir.file("discard"));
    for (const std::string& path :
         {std::string("-"), std::string("/dev/null"), std::string("/dev/tty"), std::string("/dev/stdout"),
          dir.file("pipe"), dir.file("old.json"), dir.file("new.json"), dir.file("discard"), server_.path()}) {
        // The only port given matches none of these paths. The simulator's terminal therefore
        // passes here, while the next test has it refused because the port list names it.
        const auto why = lineBehind(path, {"/dev/nonexistent-port"});
        EXPECT_FALSE(why) << path << ": " << *why;
    }
}

TEST_F(OtherTerminal, IsRefusedWhenItIsAPortOfTheRunEvenThroughAGlob)
{
    // The last character gives way to a star: a path like /dev/pts/12 becomes /dev/pts/1*, which
    // still matches the terminal.
    const std::string glob = server_.path().substr(0, server_.path().size() - 1) + "*";
    for (const std::string& port : {server_.path(), glob}) {
        // The first entry matches nothing, so the match must be found further down the list.
        const auto why = lineBehind(server_.path(), {"/dev/nonexistent-port", port});
        ASSERT_TRUE(why) << port;
        EXPECT_NE(why->find("that is the port "), std::string::npos) << *why;
    }
}

using SerialLineOfThisMachine = CliOnLine;

TEST_F(SerialLineOfThisMachine, IsRefusedThoughNoPortOfTheRun)
{
    std::vector<std::string> uarts;
    for (const ListedPort& listed : listSerialPorts())
        if (serialLineChain(deviceChain(listed.path)))
            uarts.push_back(listed.path);
    if (uarts.empty())
        GTEST_SKIP() << "no serial line that udev knows on this machine";
    for (const std::string& uart : uarts) {
        // With no ports given, the refusal can rest only on what the device is, hence the
        // different reason expected below.
        const auto why = lineBehind(uart, {});
        ASSERT_TRUE(why) << uart;
        EXPECT_EQ(*why, "that is a serial line, not a file");
    }
    // The file is a real device of the machine and --port is the fixture's line, so the two differ
    // and frames() watches only the latter.
    const CliRun r = qvlk({"export", uarts.front(), "--port", port()});
    EXPECT_EQ(r.status, kUsage) << r.err;
    EXPECT_NE(r.err.find("export to " + uarts.front() + ": that is a serial line, not a file; nothing was sent"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(frames().empty());
}

} // namespace
} // namespace qvlk::cli::test
