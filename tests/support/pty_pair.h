#pragma once
// A raw pseudo-terminal pair for tests that put real descriptors under the
// code: the test holds the master as "the line", the code opens the slave by
// its path, and a test's own slave descriptor sees the receive queue the code
// shares. POSIX only.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qvlk::test {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair()
    {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // False with failure() saying which step went wrong.
    bool openMaster()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0)
            return fail("posix_openpt");
        if (::grantpt(master_) != 0)
            return fail("grantpt");
        if (::unlockpt(master_) != 0)
            return fail("unlockpt");
        const char* name = ::ptsname(master_);
        if (!name)
            return fail("ptsname");
        path_ = name;
        return true;
    }

    // A descriptor of our own on the slave, opened before the code under test
    // takes the device exclusively.
    bool openSlave()
    {
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        return slave_ >= 0 || fail("open " + path_);
    }

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& path() const { return path_; }
    const std::string& failure() const { return failure_; }

    bool lineSends(const std::vector<std::uint8_t>& bytes)
    {
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What reached the line, read until count bytes or a quiet second.
    std::vector<std::uint8_t> lineReceives(std::size_t count)
    {
        std::vector<std::uint8_t> got;
        std::array<std::uint8_t, 512> chunk{};
        while (got.size() < count) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                break;
            const ssize_t n = ::read(master_, chunk.data(), std::min(chunk.size(), count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), chunk.begin(), chunk.begin() + n);
        }
        return got;
    }

    // True when nothing more reaches the line within a tenth of a second.
    bool lineQuiet()
    {
        pollfd fd{master_, POLLIN, 0};
        return ::poll(&fd, 1, 100) == 0;
    }

    // Bytes waiting in the slave's receive queue, -1 when it cannot be asked.
    int slaveQueued() const
    {
        int n = -1;
        ::ioctl(slave_, FIONREAD, &n);
        return n;
    }

    // The pty hands bytes over asynchronously: waits up to two seconds for at
    // least count bytes and gives back how many are waiting then.
    int waitSlaveQueued(int count) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (slaveQueued() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return slaveQueued();
    }

private:
    bool fail(const std::string& step)
    {
        failure_ = step + ": " + std::strerror(errno);
        return false;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string failure_;
};

} // namespace qvlk::test
