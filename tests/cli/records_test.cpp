// The watch's records on a PostgreSQL server of the test's own, beside its
// JSON-lines log, and read back by qvlk records from either.

#include "cli/exit_status.h"
#include "cli/records/record_server.h"
#include "cli/records/records_command.h"
#include "cli_fixture.h"
#include "support/pg_server.h"
#include "temp_files.h"
#include "watch_process.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace qvlk::cli::test {
namespace {

using Json = nlohmann::json;
using qvlk::test::PgServer;

// ---------------------------------------------------------------- without a server

struct TimeCase {
    const char* given;
    bool end;
    const char* expected; // null: refused
};

class RecordTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(RecordTimes, AreTakenInTheRecordsOwnFormOrRefused)
{
    const TimeCase& c = GetParam();
    const auto time = utcTimeOf(c.given, c.end);
    if (!c.expected)
        EXPECT_FALSE(time) << *time;
    else
        EXPECT_EQ(time.value_or("refused"), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RecordTimes, ::testing::Values(
    TimeCase{"2026-12-25", false, "2026-12-25T00:00:00.000Z"},
    TimeCase{"2026-12-25", true, "2026-12-26T00:00:00.000Z"},              // until a day: the whole day
    TimeCase{"2026-12-31", true, "2027-01-01T00:00:00.000Z"},
    TimeCase{"2028-02-29T23:59", false, "2028-02-29T23:59:00.000Z"},
    TimeCase{"2026-12-25T14:30:05", true, "2026-12-25T14:30:05.000Z"},     // a time is itself
    TimeCase{"2026-12-25 14:30:05.25Z", false, "2026-12-25T14:30:05.250Z"},
    TimeCase{"2026-12-25T00:30+01:00", false, "2026-12-24T23:30:00.000Z"},
    TimeCase{"2026-12-25T23:30-0230", false, "2026-12-26T02:00:00.000Z"},
    TimeCase{"1969-12-31T23:59:59Z", false, "1969-12-31T23:59:59.000Z"},
    TimeCase{"2026-02-29", false, nullptr},
    TimeCase{"2026-13-01", false, nullptr},
    TimeCase{"2026-12-25T24:00", false, nullptr},
    TimeCase{"25.12.2026", false, nullptr},
    TimeCase{"2026-12-25T14:30:05+25:00", false, nullptr},
    TimeCase{"yesterday", false, nullptr},
    TimeCase{"", false, nullptr}));
// clang-format on

TEST(RecordServerUrl, MessagesNeverCarryThePassword)
{
    EXPECT_EQ(withoutPassword("postgresql://ann:s3cr%40t@db.line/qvlk?sslmode=require"),
              "postgresql://ann@db.line/qvlk?sslmode=require");
    EXPECT_EQ(withoutPassword("postgres://ann@db.line/qvlk"), "postgres://ann@db.line/qvlk");
    EXPECT_EQ(withoutPassword(R"(host=db.line password='it\'s a secret' user=ann)"),
              "host=db.line password=*** user=ann");
    EXPECT_EQ(withoutPassword("postgresql://db.line/qvlk?user=ann&password=s3cret"),
              "postgresql://db.line/qvlk?user=ann&password=***");
}

// ---------------------------------------------------------------- the log's records filtered

class RecordsFromLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Out of time order, as the lines of two watches sharing a log may be.
        writeLog({
            R"({"id":"a","time":"2026-12-25T10:00:02.000Z","station":"s1","port":"/p/1","adapter_serial":"A1","ok":true,"result":"configured","status":0})",
            R"({"id":"b","time":"2026-12-25T09:00:00.000Z","station":"s2","port":"/p/2","adapter_serial":"A2","ok":false,"result":"failed","error":"no reply","status":5})",
            R"({"id":"c","time":"2026-12-26T08:00:00.000Z","station":"s1","port":"/p/1","adapter_serial":"A1","ok":true,"result":"unchanged","status":0})",
        });
    }
    void writeLog(const std::vector<std::string>& lines)
    {
        std::ofstream out(log_);
        for (const std::string& line : lines)
            out << line << '\n';
    }
    std::string ids(std::vector<std::string> more)
    {
        more.insert(more.begin(), {"records", "--log", log_, "--json"});
        const CliRun r = qvlk(more);
        EXPECT_EQ(r.status, kOk) << r.err;
        std::string out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            out += Json::parse(line).value("id", "?");
        return out;
    }
    TempDir folder_;
    std::string log_ = folder_ / "line.jsonl";
};

TEST_F(RecordsFromLog, FiltersTogetherOldestFirst)
{
    EXPECT_EQ(ids({}), "bac");
    EXPECT_EQ(ids({"--since", "2026-12-25T10:00"}), "ac");
    EXPECT_EQ(ids({"--until", "2026-12-25"}), "ba"); // the whole day
    EXPECT_EQ(ids({"--until", "2026-12-25T10:00:02Z"}), "b");
    EXPECT_EQ(ids({"--since", "2026-12-25T11:00+01:00", "--until", "2026-12-25T12:00+01:00"}), "a");
    EXPECT_EQ(ids({"--port", "/p/1"}), "ac");
    EXPECT_EQ(ids({"--adapter-serial", "A2"}), "b");
    EXPECT_EQ(ids({"--station", "s1", "--failed"}), "");
    EXPECT_EQ(ids({"--failed"}), "b");
}

TEST_F(RecordsFromLog, NothingMatchingIsNoFailureAndALineThatIsNoRecordIsSaid)
{
    std::ofstream(log_, std::ios::app) << "{\"id\":\"torn\",\"ti\n";
    const CliRun none = qvlk({"records", "--log", log_, "--station", "s9"});
    EXPECT_EQ(none.status, kOk);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no record matches"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("line 4 of"), std::string::npos) << none.err;
}

struct RecordsUsage {
    std::vector<std::string> arguments;
    const char* says;
};

class RecordsRefused : public ::testing::TestWithParam<RecordsUsage> {};

TEST_P(RecordsRefused, WithAReason)
{
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.begin(), "records");
    const CliRun r = qvlk(arguments);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RecordsRefused, ::testing::Values(
    RecordsUsage{{}, "give --log FILE or --record URL"},
    RecordsUsage{{"--log", "a", "--record", "postgresql:"}, "give --log FILE or --record URL"},
    RecordsUsage{{"--log", "a", "--since", "2026-12-32"}, "option --since takes an ISO 8601"},
    RecordsUsage{{"--log", "a", "--count", "3"}, "option --count is for watch"},
    RecordsUsage{{"--log", "a", "--port", "/p/1", "--port", "/p/2"}, "one --port"}));
// clang-format on

// ---------------------------------------------------------------- against a server

class OnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new PgServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (!server_->whyNot().empty())
            GTEST_SKIP() << server_->whyNot();
        static int databases = 0;
        db_ = "t" + std::to_string(++databases);
        url_ = server_->database(db_);
        std::filesystem::create_directory(folder_.path() / "sockets");
        std::ofstream(folder_ / "line.json") << R"({"format": "qvlk-profile", "version": 1,
            "settings": {"frequency_MHz": 433.92, "power_dBm": -6, "baud_rate_bps": 9600}})";
    }
    // An adapter whose link appears in the watched folder.
    sim::PtyServer& plug(const std::string& name, sim::Options options = {})
    {
        auto& module = modules_[name];
        module = std::make_unique<sim::PtyServer>(options);
        module->setLink(folder_ / ("sockets/module-" + name));
        module->start();
        return *module;
    }
    std::vector<std::string> watchArgs(std::size_t count, const std::string& station)
    {
        return {"--profile", folder_ / "line.json",
                "--port",    folder_ / "sockets/module-*",
                "--count",   std::to_string(count),
                "--record",  url_,
                "--station", station,
                "--spool",   folder_ / "spool",
                "--log",     folder_ / "line.jsonl",
                "--wait",    "2"};
    }
    std::vector<Json> serverRecords(std::vector<std::string> more = {})
    {
        more.insert(more.begin(), {"records", "--record", url_, "--json"});
        const CliRun r = qvlk(more);
        EXPECT_EQ(r.status, kOk) << r.err;
        return lines(r.out);
    }
    static std::vector<Json> lines(const std::string& text)
    {
        std::vector<Json> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(Json::parse(line));
        return out;
    }
    std::string rows(const std::string& query) { return server_->sql(query, db_); }

    static PgServer* server_;
    TempDir folder_;
    std::string url_, db_;
    std::map<std::string, std::unique_ptr<sim::PtyServer>> modules_;
};
PgServer* OnServer::server_ = nullptr;

TEST_F(OnServer, RowsOfConfiguredUnchangedAndFailedModulesAreTheLogsLines)
{
    plug("a");
    plug("b", sim::Options{.silent = true});
    WatchProcess first(watchArgs(2, "bench-1"));
    ASSERT_EQ(first.exitStatus(), kNoModule); // the failure's status, as without a server
    // Module a holds the profile now; b, still silent, is stopped before any word went to it.
    WatchProcess again(watchArgs(1, "bench-1"));
    ASSERT_EQ(again.exitStatus(), kOk);
    const std::vector<Json> logged = lines(fileText(folder_ / "line.jsonl"));
    std::vector<Json> fromServer = serverRecords();
    ASSERT_EQ(fromServer.size(), logged.size());
    std::set<std::string> results;
    for (const Json& line : logged) {
        const auto row =
            std::find_if(fromServer.begin(), fromServer.end(), [&](const Json& r) { return r["id"] == line["id"]; });
        ASSERT_NE(row, fromServer.end()) << line.dump();
        EXPECT_EQ(*row, line);
        EXPECT_EQ(line["station"], "bench-1");
        EXPECT_EQ(line["qvlk_version"], "1.0");
        results.insert(line["result"].get<std::string>());
    }
    EXPECT_EQ(results, (std::set<std::string>{"configured", "failed", "unchanged"}))
        << fileText(folder_ / "line.jsonl");
    EXPECT_EQ(rows("SELECT version FROM qvlk_schema"), std::to_string(kRecordLayout) + "\n");
}

TEST_F(OnServer, EveryRecordArrivesOnceThoughTheServerStopsMidRun)
{
    plug("a");
    WatchProcess watch(watchArgs(3, "bench-2"));
    ASSERT_TRUE(watch.outLine()); // a's record, on the server
    ASSERT_TRUE(server_->stop());
    plug("b");
    ASSERT_TRUE(watch.outLine()); // b's, spooled
    ASSERT_TRUE(server_->start());
    // b's record reaches the server from the spool once the sender asks again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rows("SELECT count(*) FROM module_records") != "2\n" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    plug("c");
    ASSERT_TRUE(watch.outLine());
    const auto summary = watch.outLine();
    ASSERT_EQ(watch.exitStatus(), kOk);
    ASSERT_TRUE(summary);
    EXPECT_NE(summary->find("records: 3 sent to the server"), std::string::npos) << *summary;
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT id) FROM module_records"), "3|3\n");
}

TEST_F(OnServer, ARecordLeftInTheSpoolIsSentByTheNextWatchAndNotTwice)
{
    ASSERT_TRUE(server_->stop());
    plug("a");
    std::string summary;
    {
        WatchProcess watch(watchArgs(1, "bench-3"));
        const auto warning = watch.errLine(std::chrono::milliseconds(10000));
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find("records wait in the spool"), std::string::npos) << *warning;
        EXPECT_EQ(warning->find(PgServer::kPassword), std::string::npos) << *warning;
        ASSERT_TRUE(watch.outLine());
        summary = watch.outLine().value_or("");
        EXPECT_EQ(watch.exitStatus(std::chrono::milliseconds(30000)), kOk); // spooled alone is no failure
    }
    EXPECT_NE(summary.find("1 still spooled"), std::string::npos) << summary;
    ASSERT_TRUE(server_->start());
    modules_.clear();
    plug("b");
    WatchProcess next(watchArgs(1, "bench-3"));
    ASSERT_EQ(next.exitStatus(), kOk);
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT id) FROM module_records"), "2|2\n");
    EXPECT_EQ(serverRecords({"--port", folder_ / "sockets/module-a"}).size(), 1u);
}

TEST_F(OnServer, TwoWatchersAtOnceEachKeepTheirOwnRecords)
{
    TempDir other;
    std::filesystem::create_directory(other.path() / "sockets");
    for (const char* name : {"a", "b"})
        plug(name);
    std::vector<std::unique_ptr<sim::PtyServer>> theirs;
    for (const char* name : {"c", "d"}) {
        theirs.push_back(std::make_unique<sim::PtyServer>());
        theirs.back()->setLink(other / (std::string("sockets/module-") + name));
        theirs.back()->start();
    }
    auto otherArgs = watchArgs(2, "bench-5");
    otherArgs[3] = other / "sockets/module-*";
    WatchProcess one(watchArgs(2, "bench-4"));
    WatchProcess two(otherArgs);
    ASSERT_EQ(one.exitStatus(), kOk);
    ASSERT_EQ(two.exitStatus(), kOk);
    EXPECT_EQ(rows("SELECT station, count(*) FROM module_records GROUP BY station ORDER BY station"),
              "bench-4|2\nbench-5|2\n");
    EXPECT_EQ(serverRecords({"--station", "bench-5"}).size(), 2u);
}

TEST_F(OnServer, AnOlderLayoutIsUpgradedAndANewerOneRefused)
{
    {
        RecordServer old(url_);
        ASSERT_EQ(old.connectAtLayout(1), "");
    }
    EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE tablename = 'module_records'"), "1\n"); // the key alone
    RecordServer current(url_);
    ASSERT_EQ(current.connect(), "");
    EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE tablename = 'module_records'"), "4\n");
    EXPECT_EQ(rows("SELECT version FROM qvlk_schema"), "2\n");

    rows("UPDATE qvlk_schema SET version = 9");
    RecordServer older(url_);
    const std::string refusal = older.connect();
    EXPECT_NE(refusal.find("layout 9, newer than this qvlk's"), std::string::npos) << refusal;
    EXPECT_TRUE(older.refused());
}

struct BadServer {
    const char* name;
    std::function<std::string(const PgServer&)> url;
    int status;
    const char* says;
};

class OnServerRefused : public OnServer, public ::testing::WithParamInterface<BadServer> {};

TEST_P(OnServerRefused, BeforeWatchingClearlyAndNoPassword)
{
    plug("a");
    auto arguments = watchArgs(1, "bench-6");
    arguments[7] = GetParam().url(*server_);
    WatchProcess watch(arguments);
    std::string err;
    while (const auto line = watch.errLine(std::chrono::milliseconds(8000)))
        err += *line + "\n";
    EXPECT_EQ(watch.exitStatus(), GetParam().status) << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    EXPECT_EQ(err.find("wrong-pw"), std::string::npos) << err;
    EXPECT_EQ(err.find(PgServer::kPassword), std::string::npos) << err;
    EXPECT_EQ(modules_["a"]->withModule([](sim::ModuleSim& m) { return m.frames().size(); }), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnServerRefused,
    ::testing::Values(BadServer{"bad_url", [](const PgServer&) { return std::string("postgresql://[::1"); }, kUsage,
                                "is not one libpq reads"},
                      BadServer{"wrong_password", [](const PgServer& s) { return s.url("postgres", "wrong-pw"); },
                                kUsage, "password authentication failed"},
                      BadServer{"no_such_database", [](const PgServer& s) { return s.url("nowhere"); }, kUsage,
                                "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnServer, AnUnreachableHostIsSpooledNotRefused)
{
    plug("a");
    auto arguments = watchArgs(1, "bench-7");
    arguments[7] = "postgresql://qvlk:wrong-pw@127.0.0.1:1/qvlk"; // nothing listens on port 1
    WatchProcess watch(arguments);
    const auto warning = watch.errLine(std::chrono::milliseconds(8000));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("records wait in the spool"), std::string::npos) << *warning;
    EXPECT_EQ(warning->find("wrong-pw"), std::string::npos) << *warning;
    ASSERT_TRUE(watch.outLine());
    const auto summary = watch.outLine();
    EXPECT_EQ(watch.exitStatus(std::chrono::milliseconds(30000)), kOk);
    ASSERT_TRUE(summary);
    EXPECT_NE(summary->find("1 still spooled"), std::string::npos) << *summary;
}

} // namespace
} // namespace qvlk::cli::test
