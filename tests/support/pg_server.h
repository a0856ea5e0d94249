/*
 * Runs a throwaway database server for as long as one object lives. The constructor finds the
 * programs, prepares the folder, creates the cluster and starts it; the first step that fails
 * leaves its reason in whyNot(), which a test reads before it uses the rest. Tests then reach the
 * server two ways: sql() runs psql over the socket in the folder, while url() describes a password
 * login over loopback. The destructor stops the server before it deletes the folder.
 */
#pragma once
// A PostgreSQL server of the test's own: initdb into a scratch folder, a
// loopback port and a socket folder there, a password for the test user. The
// server refuses to run as root, so a root test runs it as the postgres user.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvlk::test {

class PgServer {
public:
    static constexpr const char* kUser = "qvlk";
    static constexpr const char* kPassword = "line-secret-7";

    PgServer()
    {
        const std::filesystem::path bin = binFolder();
        if (bin.empty()) {
            why_ = "no PostgreSQL server here (Debian's postgresql package)";
            return;
        }
        char pattern[] = "/tmp/qvlk-pg-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::filesystem::permissions(folder_, std::filesystem::perms::all);
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (!pg) {
                why_ = "running as root and there is no postgres user to run the server as";
                return;
            }
            as_ = "runuser -u postgres -- ";
            if (::chown(folder_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
                why_ = "cannot give the scratch folder to postgres";
                return;
            }
        }
        // The temporary stream closes at the end of this statement, so the password is in the file
        // before initdb reads it.
        std::ofstream(folder_ / "pw") << kPassword << '\n';
        port_ = freePort();
        // Set only once folder and user are ready: the destructor takes a non-empty bin_ to mean
        // there may be a server to stop.
        bin_ = bin.string();
        // Trust lets psql in over the socket without a password; scram-sha-256 makes TCP clients
        // prove theirs.
        if (!shell(bin_ + "/initdb -D " + data() + " -U " + kUser + " --pwfile=" + (folder_ / "pw").string() +
                   " --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --no-instructions"))
            why_ = "initdb failed (see " + (folder_ / "shell.log").string() + ")";
        else if (!start())
            why_ = "the server did not start (see " + (folder_ / "server.log").string() + ")";
    }
    ~PgServer()
    {
        if (!bin_.empty())
            stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs, else why not (for a skip).
    const std::string& whyNot() const { return why_; }

    // Also restarts the server after stop(), on the same port and data, so earlier URLs still
    // hold. A failure then shows only in the return value, since whyNot() is set by the
    // constructor alone.
    bool start()
    {
        return shell(bin_ + "/pg_ctl -D " + data() + " -w -t 30 -l " + (folder_ / "server.log").string() + " -o \"-p " +
                     std::to_string(port_) + " -k " + folder_.string() +
                     " -c listen_addresses=127.0.0.1 -c fsync=off\" start");
    }
    bool stop() { return shell(bin_ + "/pg_ctl -D " + data() + " -w -m fast stop"); }

    // A database of the test's own, made empty.
    std::string database(const std::string& name)
    {
        // The name goes in unquoted, so it must be a plain lower-case identifier: PostgreSQL folds
        // Abc to abc, while url() keeps Abc.
        sql("DROP DATABASE IF EXISTS " + name);
        sql("CREATE DATABASE " + name);
        return url(name);
    }
    std::string url(const std::string& name, const std::string& password = kPassword) const
    {
        return "postgresql://" + std::string(kUser) + ":" + password + "@127.0.0.1:" + std::to_string(port_) + "/" +
               name;
    }
    // What psql prints for the statement, rows as "a|b" lines.
    std::string sql(const std::string& statement, const std::string& database = "postgres") const
    {
        const std::string file = (folder_ / "out").string();
        std::ofstream(folder_ / "in.sql") << statement << ";\n";
        shell(bin_ + "/psql -X -q -A -t -h " + folder_.string() + " -p " + std::to_string(port_) + " -U " + kUser +
              " -d " + database + " -f " + (folder_ / "in.sql").string() + " -o " + file);
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int port() const { return port_; }

private:
    static std::filesystem::path binFolder()
    {
        // With an error code a missing folder gives an empty loop instead of an exception, and the
        // empty path tells the constructor to give up.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin/initdb"))
                return entry.path() / "bin";
        return {};
    }
    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // Port 0: the system picks a free one, which the server then takes.
        const bool found = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                           ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
        ::close(s);
        // A failed socket() makes bind fail too, which ends in the fixed port.
        return found ? ntohs(a.sin_port) : 55432;
    }
    std::string data() const { return (folder_ / "data").string(); }
    bool shell(const std::string& command) const
    {
        // as_ applies to one command only, so callers pass a single one; the redirection is done
        // by the calling shell, under the test's own user.
        const std::string line = as_ + command + " >>" + (folder_ / "shell.log").string() + " 2>&1";
        return std::system(line.c_str()) == 0;
    }

    std::filesystem::path folder_;
    std::string bin_, as_, why_;
    int port_ = 0;
};

} // namespace qvlk::test
