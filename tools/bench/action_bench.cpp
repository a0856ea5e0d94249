// qvlk-bench-actions: runs every action that talks to the module against the
// simulator on a real pseudo-terminal, with the real 20 ms delay unit, and
// prints per action: wall time, CPU time of the calling thread (the tool's
// window thread does exactly this work), delay units, bytes on the line in
// both directions, and the time those bytes need at 9600 bit/s. Then the
// time to read a profile as long as the reader takes, of each shape that could
// cost it more than linear time.
//
// usage: qvlk-bench-actions [repetitions]   (default 5; the figures are means)

#include "bench_actions.h"
#include "large_profiles.h"
#include "platform/conversions.h"
#include "serial/delay.h"
#include "serial/link.h"
#include "sim/pty_server.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::bench {
namespace {

// The real unit, counted.
class CountedClockDelay final : public Delay {
public:
    void unit() override
    {
        ++count;
        clock_.unit();
    }
    int count = 0;

private:
    ClockDelay clock_;
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

void printProfileReads(int repetitions)
{
    std::puts("| Profile read, 1 MiB | Wall ms | CPU ms | Taken |");
    std::puts("|---|---:|---:|---|");
    for (const LargeProfile& profile : largeProfiles()) {
        double wall = 0, cpu = 0;
        bool taken = false;
        for (int i = 0; i < repetitions; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            taken = std::holds_alternative<cli::GivenValues>(cli::parseProfile(profile.text));
            cpu += threadCpuSeconds() - cpuStart;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("| %s | %s | %s | %s |\n", profile.name, fixed(wall / repetitions * 1000, 2).c_str(),
                    fixed(cpu / repetitions * 1000, 2).c_str(), taken ? "yes" : "refused");
    }
}

// One row per action: its times, units and bytes over the repetitions. The
// number of actions that failed back.
int printActionTable(SerialLink& link, CountedClockDelay& delay, LineCounts& counts, int repetitions)
{
    std::puts(
        "| Action | Wall ms | Units | Units x 20 ms | Wall / units | CPU ms | CPU / wall | Bytes out+in | "
        "Floor at 9600 bit/s, ms |");
    std::puts("|---|---:|---:|---:|---:|---:|---:|---:|---:|");
    int failures = 0;
    for (const BenchAction& action : benchActions()) {
        double wall = 0, cpu = 0;
        int units = 0;
        std::size_t bytes = 0;
        for (int i = 0; i < repetitions; ++i) {
            delay.count = 0;
            counts = {};
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            const bool ok = action.run(link);
            cpu += threadCpuSeconds() - cpuStart;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            units += delay.count;
            bytes += counts.written + counts.received;
            if (!ok) {
                std::fprintf(stderr, "qvlk-bench-actions: %s failed\n", action.name);
                ++failures;
            }
        }
        const double n = repetitions;
        const double wallMs = wall / n * 1000, cpuMs = cpu / n * 1000;
        const double unitMs = units / n * 20;
        const double floorMs = static_cast<double>(bytes) / n * 10 / 9600 * 1000;
        std::printf("| %s | %s | %s | %s | %s | %s | %s%% | %s | %s |\n", action.name, fixed(wallMs, 2).c_str(),
                    fixed(units / n, 0).c_str(), fixed(unitMs, 0).c_str(),
                    units == 0 ? "-" : fixed(wallMs / unitMs, 4).c_str(), fixed(cpuMs, 3).c_str(),
                    fixed(cpuMs / wallMs * 100, 2).c_str(), fixed(static_cast<double>(bytes) / n, 0).c_str(),
                    fixed(floorMs, 2).c_str());
    }
    return failures;
}

} // namespace
} // namespace qvlk::bench

int main(int argc, char** argv)
{
    using namespace qvlk;
    using namespace qvlk::bench;
    int repetitions = 5;
    if (argc > 1) {
        const std::string_view arg = argv[1];
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), repetitions);
        if (ec != std::errc{} || end != arg.data() + arg.size() || repetitions < 1) {
            std::fputs("usage: qvlk-bench-actions [repetitions]\n", stderr);
            return 2;
        }
    }

    sim::PtyServer server;
    const std::string path = server.start();
    CountedClockDelay delay;
    LineCounts counts;
    SerialLink link(delay, [&counts](const std::string& name) { return openCounted(name, counts); });
    ::setenv("QVLK_COM1", path.c_str(), 1);
    if (link.openPort(1) != OpenStatus::Opened) {
        std::fprintf(stderr, "qvlk-bench-actions: cannot open %s\n", path.c_str());
        return 1;
    }

    const int failures = printActionTable(link, delay, counts, repetitions);
    std::puts("");
    printProfileReads(repetitions);
    return failures == 0 ? 0 : 1;
}
