// The files qvlk writes and reads, on the paths that go wrong: a name planted
// beside the target, links, devices, FIFOs, standard output, two ports that
// would share a file, and files too large to be a profile.

#include "cli/exit_status.h"
#include "cli/files/file_output.h"
#include "cli_fixture.h"
#include "temp_files.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qvlk::cli::test {
namespace {

namespace fs = std::filesystem;

// The user and group nobody, to own what the caller does not.
constexpr uid_t kNobody = 65534;

// Text that does not parse, lacks the key or is not an object makes nlohmann throw, which counts
// as no. A file that was left empty or cut short therefore fails the check instead of ending the
// test with an exception.
bool isProfile(const std::string& text)
{
    try {
        return nlohmann::json::parse(text).at("format") == "qvlk-profile";
    } catch (const std::exception&) {
        return false;
    }
}

// Everything that comes out of the FIFO within the time, read from its own thread.
std::future<std::string> readFifo(const std::string& path)
{
    // Opened in the caller's thread, before the function returns, so a reader exists by the time
    // the export opens the FIFO. O_NONBLOCK keeps this open from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    return std::async(std::launch::async, [fd] {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (fd >= 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            // The short poll lets the loop look at its deadline again, so a writer that does not
            // come ends it after about three seconds with an empty text.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read of 0 means that no writer has the FIFO open. It ends the loop once something
            // has arrived; before that, the writer may still be to come.
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 && !text.empty())
                break;
        }
        if (fd >= 0)
            ::close(fd);
        return text;
    });
}

// Setting up and checking are functions because each case needs its own arrangement of files and
// links, while the export between them is the same.
struct TargetCase {
    const char* name;
    // Prepares the folder; returns the FILE operand.
    std::function<std::string(const TempDir&)> prepare;
    // What must hold after a successful export.
    std::function<void(const TempDir&)> check;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// Takes its parameter through WithParamInterface, since CliOnLine already supplies the Test base.
class ExportTargets : public CliOnLine, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ExportTargets, AreWrittenHarmlessly)
{
    TempDir dir;
    const std::string file = GetParam().prepare(dir);
    const CliRun r = qvlk({"export", file, "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    // Has to run before the folder is searched: the first case plants a .tmp name itself and
    // removes it in its check, or the search would report it.
    GetParam().check(dir);
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir.file("")))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ExportTargets, ::testing::Values(
    TargetCase{"link_planted_at_a_temporary_name",
               [](const TempDir& d) {
                   // If the export wrote through a predictable temporary name, it would follow the
                   // planted link and overwrite this file.
                   writeText(d.file("victim"), "precious");
                   fs::create_symlink(d.file("victim"), d.file("m.json.tmp"));
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   EXPECT_EQ(fileText(d.file("victim")), "precious");
                   // symlink_status does not follow links, so this also fails if the planted link
                   // was renamed into place as the result.
                   EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.file("m.json"))));
                   EXPECT_TRUE(isProfile(fileText(d.file("m.json"))));
                   fs::remove(d.file("m.json.tmp")); // the planted one, not ours
               }},
    TargetCase{"link_to_a_file",
               [](const TempDir& d) {
                   writeText(d.file("real.json"), "old");
                   // The target is relative and is resolved from the link's own folder. Taking it
                   // relative to the working directory would write somewhere else.
                   fs::create_symlink("real.json", d.file("m.json"));
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   // The link itself must survive: renaming a new file over m.json would leave
                   // real.json old and the link gone.
                   EXPECT_TRUE(fs::is_symlink(d.file("m.json")));
                   EXPECT_TRUE(isProfile(fileText(d.file("real.json"))));
               }},
    TargetCase{"link_to_a_file_not_there_yet",
               [](const TempDir& d) {
                   // The link dangles, so its target cannot be found by asking for an existing
                   // file, yet the new file has to appear there and not at the link's name.
                   fs::create_symlink(d.file("new.json"), d.file("m.json"));
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   EXPECT_TRUE(fs::is_symlink(d.file("m.json")));
                   EXPECT_TRUE(isProfile(fileText(d.file("new.json"))));
               }},
    TargetCase{"replaced_file_keeps_its_mode",
               [](const TempDir& d) {
                   writeText(d.file("m.json"), "old");
                   // Mode 0600 is narrower than what a new file gets under the common umask 022,
                   // so a replacement made with default permissions would open the file to others
                   // and fail here.
                   fs::permissions(d.file("m.json"), fs::perms::owner_read | fs::perms::owner_write);
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   EXPECT_TRUE(isProfile(fileText(d.file("m.json"))));
                   EXPECT_EQ(fs::status(d.file("m.json")).permissions(),
                             fs::perms::owner_read | fs::perms::owner_write);
               }},
    TargetCase{"link_target_keeps_its_mode",
               [](const TempDir& d) {
                   writeText(d.file("real.json"), "old");
                   // Mode 0646 lets others write, a bit that umask 022 removes from a newly
                   // created file (0646 would become 0644). It survives only if the mode is set
                   // explicitly after creation.
                   fs::permissions(d.file("real.json"), fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read | fs::perms::others_read |
                                                            fs::perms::others_write);
                   fs::create_symlink("real.json", d.file("m.json"));
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   EXPECT_TRUE(isProfile(fileText(d.file("real.json"))));
                   EXPECT_EQ(fs::status(d.file("real.json")).permissions(),
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read | fs::perms::others_write);
               }},
    TargetCase{"new_file_takes_the_umask",
               [](const TempDir& d) {
                   ::umask(027);
                   // The umask belongs to the whole process, and the command runs inside it, so
                   // the value just set applies to the export.
                   return d.file("m.json");
               },
               [](const TempDir& d) {
                   ::umask(022);
                   // A new file asks for 0666, and 0666 without the bits of 027 is 0640: the group
                   // may read, others get nothing.
                   EXPECT_EQ(fs::status(d.file("m.json")).permissions(),
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
               }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(CliOnLine, ReplacedFileKeepsItsOwnerAndGroupWhenRoot)
{
    // The effective user is what the kernel checks for chown, and an ordinary user may not give
    // files away.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    TempDir dir;
    writeText(dir.file("m.json"), "old");
    ASSERT_EQ(::chown(dir.file("m.json").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(dir.file("m.json").c_str(), 0640), 0);
    const CliRun r = qvlk({"export", dir.file("m.json"), "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("m.json").c_str(), &st), 0);
    // A file newly made by root would belong to root, so these hold only if the export carries the
    // old owner and group over to the replacement.
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    // The mask drops the file type bits that st_mode also holds and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(isProfile(fileText(dir.file("m.json"))));
}

// A link in a folder like /tmp (sticky, everyone may write) is followed only
// when the caller or the folder's owner owns it, as the kernel's
// protected_symlinks rule has it: a link another user planted there would
// have root replace a file of its choice.
struct PlantedLinkCase {
    // Names the test, and so must be unique in the table.
    const char* name;
    bool sticky; // the folder sticky and world-writable
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

void PrintTo(const PlantedLinkCase& c, std::ostream* os) { *os << c.name; }

class LinkInASharedFolder : public CliOnLine, public ::testing::WithParamInterface<PlantedLinkCase> {};

// The caller is root, user 0. In planted_by_another the link belongs to nobody while folder and
// caller are root, so it is refused. In the_callers_own and the_folder_owners one of the two
// owners matches. In in_a_private_folder neither matches, but the folder is not sticky and the
// rule does not apply.
TEST_P(LinkInASharedFolder, FollowedIfCallerOrOwnerOwnsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link of another user's";
    const PlantedLinkCase& c = GetParam();
    TempDir dir;
    writeText(dir.file("secret.json"), "precious");
    ASSERT_EQ(::chmod(dir.file("secret.json").c_str(), 0600), 0);
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(::chown(dir.file("shared").c_str(), c.folderOwner, c.folderOwner), 0);
    // 01777 is the mode of /tmp; 0755 leaves writing in the folder to its owner.
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.sticky ? 01777 : 0755), 0);
    fs::create_symlink(dir.file("secret.json"), dir.file("shared/golden.json"));
    // lchown changes the link itself. chown would follow it and give secret.json away, leaving the
    // link with root.
    ASSERT_EQ(::lchown(dir.file("shared/golden.json").c_str(), c.linkOwner, c.linkOwner), 0);

    const CliRun r = qvlk({"export", dir.file("shared/golden.json"), "--port", port()});
    // Holds for both outcomes: a followed link is written through and a refused one is left alone,
    // so in neither case may a regular file take its place.
    EXPECT_TRUE(fs::is_symlink(dir.file("shared/golden.json")));
    EXPECT_EQ(fs::status(dir.file("secret.json")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    if (c.followed) {
        EXPECT_EQ(r.status, kOk) << r.err;
        EXPECT_TRUE(isProfile(fileText(dir.file("secret.json"))));
        return;
    }
    EXPECT_EQ(r.status, kFileError);
    // The message names the link and the folder, so the user can tell why a path that looks
    // writable was turned down.
    EXPECT_NE(r.err.find("cannot write " + dir.file("shared/golden.json") + ": it is a link in the shared folder " +
                         dir.file("shared") + " that another user owns; not followed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fileText(dir.file("secret.json")), "precious");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, LinkInASharedFolder, ::testing::Values(
    PlantedLinkCase{"planted_by_another",  true,  0,       kNobody, false},
    PlantedLinkCase{"the_callers_own",     true,  kNobody, 0,       true},
    PlantedLinkCase{"the_folder_owners",   true,  kNobody, kNobody, true},
    PlantedLinkCase{"in_a_private_folder", false, 0,       kNobody, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(CliOnLine, ExportToAFifoWritesThroughIt)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The reader must be there first; without one, the export would wait for the FIFO's other end.
    auto received = readFifo(dir.file("pipe"));
    const CliRun r = qvlk({"export", dir.file("pipe"), "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_TRUE(isProfile(received.get()));
    // Replacing the target by renaming, as is right for a regular file, would have put a plain
    // file where the FIFO was.
    EXPECT_EQ(fs::status(dir.file("pipe")).type(), fs::file_type::fifo);
}

TEST_F(CliOnLine, ExportToALinkToAnOpenPipeWritesThroughIt)
{
    // /dev/stdout is such a link: into /proc, to whatever the descriptor is.
    TempDir dir;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // /proc/self refers to this process, and the command runs in it, so the link leads to the
    // write end opened above.
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipe[1]), dir.file("out"));
    const CliRun r = qvlk({"export", dir.file("out"), "--port", port()});
    ::close(pipe[1]);
    ASSERT_EQ(r.status, kOk) << r.err;
    std::string text;
    char buffer[4096];
    // The write end was closed before this loop, so read returns 0 once the pipe is drained; with
    // it open, the loop would wait for more. The text is read only after the command has returned,
    // so it has to fit in the pipe's buffer.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    EXPECT_TRUE(isProfile(text)) << text;
    EXPECT_TRUE(fs::is_symlink(dir.file("out")));
}

TEST_F(CliOnLine, FileToStandardOutputPutsTheReportOnStderr)
{
    // The two commands reach standard output by different ways, as the export's target and as the
    // backup's. The export comes first, while the module is still in the 433 MHz band.
    for (const auto& [command, reported] :
         {std::pair(std::vector<std::string>{"export", "-"}, "exported to standard output"),
          std::pair(std::vector<std::string>{"write", "--band", "868", "--backup", "-"},
                    "the settings found before were saved to standard output")}) {
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--port", port()});
        const CliRun r = qvlk(arguments);
        ASSERT_EQ(r.status, kOk) << r.err;
        // Standard output holds the profile alone: the module's words as they were before.
        const auto profile = nlohmann::json::parse(r.out);
        // In the second round the module has been moved to 868 MHz by the time the command ends,
        // so 433 shows that the backup holds the earlier state.
        EXPECT_EQ(profile["settings"]["band_MHz"], 433) << r.out;
        EXPECT_NE(r.err.find(reported), std::string::npos) << r.err;
    }
    // Sending the backup to standard output must not keep the write from happening: band bits 2
    // turn 0xD8 into 0xE8.
    EXPECT_EQ(words().config, 0x80E8);
}

TEST_F(CliOnLine, BackupThatADeviceRefusesStopsTheWriteAndLeavesTheDevice)
{
    TempDir dir;
    // A node of our own like /dev/full, so that a fault replaces nothing of the system's.
    if (::mknod(dir.file("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod needs privileges";
    // Device 1:7 on Linux accepts being opened and fails each write for lack of space, so the
    // error arises while the backup is written, later than for a path that cannot be opened.
    const CliRun r = qvlk({"write", "--band", "868", "--backup", dir.file("full"), "--port", port()});
    EXPECT_EQ(r.status, kFileError);
    EXPECT_NE(r.err.find("No space left on device; nothing was written to the module"), std::string::npos) << r.err;
    // The whole read that feeds the backup, and no write frame after it.
    EXPECT_EQ(frames(), kReadFrames);
    // The node must still be a character device, not a regular file put in its place.
    EXPECT_EQ(fs::status(dir.file("full")).type(), fs::file_type::character);
}

TEST_F(CliOnLine, PortsWhoseFilesWouldBeOneAreRefusedBeforeAnythingIsSent)
{
    TempDir dir;
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    // Two different ports reached through links that share their last component: {port} becomes
    // tty for both, and both files would be m-tty.json. Having {port} in the name is therefore not
    // enough; the resulting names have to be compared.
    fs::create_symlink(port(0), dir.file("a/tty"));
    fs::create_symlink(port(1), dir.file("b/tty"));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", dir.file("m-{port}.json")},
          {"write", "--band", "868", "--backup", dir.file("m-{port}.json")}}) {
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--port", dir.file("a/tty"), "--port", dir.file("b/tty")});
        const CliRun r = qvlk(arguments);
        EXPECT_EQ(r.status, kUsage);
        EXPECT_NE(r.err.find("would be written for both " + dir.file("a/tty") + " and " + dir.file("b/tty")),
                  std::string::npos)
            << r.err;
    }
    // Frames are recorded by the servers behind the links, so this covers both commands on both
    // ports.
    EXPECT_TRUE(frames(0).empty());
    EXPECT_TRUE(frames(1).empty());
}

// ------------------------------------------------------------ reading

TEST(ReadFileText, TakesAFileUpToTheLimitAndRefusesMoreWithoutReadingOn)
{
    TempDir dir;
    writeText(dir.file("small"), "12345");
    // The limit is inclusive: five bytes pass with a limit of 5 and are refused with a limit of 4.
    EXPECT_EQ(std::get<std::string>(readFileText(dir.file("small"), 5)), "12345");
    const auto refused = readFileText(dir.file("small"), 4);
    ASSERT_TRUE(std::holds_alternative<ReadFailure>(refused));
    EXPECT_NE(std::get<ReadFailure>(refused).message.find("larger than 4 bytes"), std::string::npos);
}

TEST(ReadFileText, ReadsOneByteBeyondTheLimitAndNoFurther)
{
    TempDir dir;
    const std::string path = dir.file("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Our own reading end shows what the reader left in the FIFO.
    const int ours = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when the FIFO has no reader, so the reading end above
    // has to be opened first.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(ours, 0);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "1234567890", 10), 10);
    // To tell a text of exactly four bytes from a longer one, the reader must ask for a fifth. It
    // takes 12345 and leaves 67890 for the test's own end.
    const auto refused = readFileText(path, 4);
    char rest[16];
    const ssize_t n = ::read(ours, rest, sizeof rest);
    ::close(writer);
    ::close(ours);
    ASSERT_TRUE(std::holds_alternative<ReadFailure>(refused));
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(n)), "67890");
}

TEST(ReadFileText, RefusesDevicesAndFolders)
{
    // /dev/zero would deliver bytes without end, and a folder can be opened but not read as text;
    // both are to be told by their type.
    for (const char* path : {"/dev/zero", "/tmp"}) {
        const auto refused = readFileText(path, std::size_t{1024} * 1024);
        ASSERT_TRUE(std::holds_alternative<ReadFailure>(refused)) << path;
        EXPECT_NE(std::get<ReadFailure>(refused).message.find("not a regular file or a FIFO"), std::string::npos)
            << std::get<ReadFailure>(refused).message;
    }
}

TEST(ReadFileText, StopsAnEndlessFifoAtTheLimit)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The writer learns of the reader's end from a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Shared between two threads, hence atomic. It is a second way out of the writer's loop beside
    // the failing write.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Without O_NONBLOCK this waits until readFileText opens its end, so the order in which
        // the two threads start does not matter.
        const int fd = ::open(dir.file("pipe").c_str(), O_WRONLY);
        const std::string block(65536, ' ');
        while (!done && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    });
    // The writer would go on for ever, so the call returns only if the reader stops by itself just
    // past 1 MiB and closes its end.
    const auto refused = readFileText(dir.file("pipe"), std::size_t{1024} * 1024);
    done = true;
    // The reader is gone: the writer's next write fails and it ends.
    writer.join();
    ASSERT_TRUE(std::holds_alternative<ReadFailure>(refused));
    EXPECT_NE(std::get<ReadFailure>(refused).message.find("larger than 1 MiB"), std::string::npos);
}

// ------------------------------------------------------------ a FIFO's other end

// A FIFO with nobody at its other end is given up after the wait, with a
// message: the program that was to write or read it is not there.
struct OtherEndCase {
    // Serves as the test's name and as the text printed for the parameter.
    const char* name;
    bool writing;     // export or --backup to the FIFO, else import from it
    bool endHeldIdle; // the other end is opened but sends nothing
    // The middle of the expected message; the test adds the path before it and the wait after it.
    const char* says;
};

void PrintTo(const OtherEndCase& c, std::ostream* os) { *os << c.name; }

// Calls the file functions directly, so it needs no simulated module and takes the plain
// TestWithParam.
class FifoOtherEnd : public ::testing::TestWithParam<OtherEndCase> {};

TEST_P(FifoOtherEnd, IsGivenUpAfterTheWait)
{
    const OtherEndCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Held open by the test: a writer that sends nothing.
    const int idle = c.endHeldIdle ? ::open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
    // Passed in place of the functions' own default wait, which would make each case last far
    // longer.
    constexpr auto kWait = std::chrono::milliseconds(300);
    // Runs in its own thread so that a call that fails to give up can be noticed. Both branches
    // return a message, which is empty on success.
    auto outcome = std::async(std::launch::async, [&] {
        std::ostringstream ignored;
        if (c.writing)
            return writeFileText(path, "{}\n", ignored, kWait);
        const auto read = readFileText(path, 1024, kWait);
        return std::holds_alternative<ReadFailure>(read) ? std::get<ReadFailure>(read).message : std::string();
    });
    const bool returned = outcome.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    // The future of std::async waits for its thread when destroyed. Without releasing the blocked
    // call, a failure here would hang the test program instead of being reported.
    if (!returned) {
        // Lets the blocked call go, so that the test can end: a reader kept
        // until the writer is done, or a writer that closes at once.
        if (idle >= 0)
            ::close(idle);
        const int other = ::open(path.c_str(), (c.writing ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        if (!c.writing)
            ::close(other);
        outcome.wait();
        if (c.writing)
            ::close(other);
    } else if (idle >= 0) {
        ::close(idle);
    }
    ASSERT_TRUE(returned) << "still waiting for the FIFO's other end after 3 s";
    // For the first case this is "cannot read", the path, and "nothing came from the FIFO within
    // 300 ms": the wait shown must be the one passed in.
    EXPECT_EQ(outcome.get(),
              std::string(c.writing ? "cannot write " : "cannot read ") + path + ": " + c.says + " within 300 ms");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FifoOtherEnd, ::testing::Values(
    OtherEndCase{"read_with_no_writer",     false, false, "nothing came from the FIFO"},
    OtherEndCase{"read_from_an_idle_writer", false, true,  "nothing came from the FIFO"},
    OtherEndCase{"write_with_no_reader",    true,  false, "no program opened the FIFO to read it"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The other end may come late, within the wait: its reader takes the whole
// text, its writer's text is read whole.
TEST(FifoOtherEndThatComesLate, IsServedWithinTheWait)
{
    TempDir dir;
    const std::string path = dir.file("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string text = "{\"format\": \"qvlk-profile\"}\n";
    // Both directions use the same FIFO, one after the other, so the first round must leave no
    // bytes behind for the second.
    for (const bool writing : {true, false}) {
        auto otherEnd = std::async(std::launch::async, [&] {
            // Gives the function under test time to start and find nobody at the other end; 200 ms
            // is well inside the five seconds it may wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int fd = ::open(path.c_str(), writing ? O_RDONLY : O_WRONLY);
            std::string got;
            char buffer[256];
            if (!writing) {
                EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            }
            // Skipped when this end is the writer. As the reader it goes on until the function
            // under test closes its end, so a missing close would show as a hang.
            for (ssize_t n; writing && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                got.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
            return got;
        });
        std::ostringstream ignored;
        if (writing) {
            // An empty string is how writeFileText reports success.
            EXPECT_EQ(writeFileText(path, text, ignored, std::chrono::seconds(5)), "");
        } else {
            const auto read = readFileText(path, 1024, std::chrono::seconds(5));
            ASSERT_TRUE(std::holds_alternative<std::string>(read)) << std::get<ReadFailure>(read).message;
            EXPECT_EQ(std::get<std::string>(read), text);
        }
        // As the reader, the other end must have received the whole text; as the writer, it
        // collected nothing.
        EXPECT_EQ(otherEnd.get(), writing ? text : "");
    }
}

// Once with the real wait: import gives up, says so, exits 1, sends nothing.
TEST_F(CliOnLine, ImportFromAFifoNobodyWritesGivesUpAfterTenSeconds)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] { return qvlk({"import", dir.file("pipe"), "--port", port()}); });
    // Five seconds more than the wait under test. If the import is still blocked then, a writer
    // that opens and closes at once lets it finish, so that the failure can be reported.
    if (run.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        ::close(::open(dir.file("pipe").c_str(), O_WRONLY | O_NONBLOCK));
        run.wait();
        FAIL() << "import still waited for a writer after 15 s";
    }
    const CliRun r = run.get();
    // The lower bound shows that the import really waited for a writer and did not fail as soon as
    // it found none.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, kFileError);
    EXPECT_NE(r.err.find("nothing came from the FIFO within 10 s; nothing was sent"), std::string::npos) << r.err;
    // The profile is read before the port is used, so the module has not even been probed.
    EXPECT_TRUE(frames().empty());
}

} // namespace
} // namespace qvlk::cli::test
