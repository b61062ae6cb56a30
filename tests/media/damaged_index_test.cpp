// SPDX-License-Identifier: GPL-3.0-or-later
// The index of a damaged file is a function of its bytes: a transport
// stream with a run of packets cut out, indexed ten times on two cores kept
// busy by other threads, gives the same count, timestamps, packets and start
// points every time, the provisional index included.

#include "frame_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// The index as plain values, for comparing two runs.
struct IndexFacts
{
    std::vector<int64_t> timestamps, positions, starts;
    bool operator==(const IndexFacts &) const = default;
};

IndexFacts factsOf(const media::FrameIndex &index)
{
    IndexFacts f;
    for (int64_t n = 0; n < index.count(); ++n) {
        f.timestamps.push_back(index.timestamp(n));
        f.positions.push_back(index.packetPos(n));
    }
    for (const media::StartPoint &s : index.starts())
        f.starts.push_back(s.anchor);
    return f;
}

// While it lives, the process runs on two CPUs, each kept busy by a thread
// that only spins: the decoder's frame threads are then scheduled late and
// in a different order every run.
class TwoBusyCores
{
public:
    TwoBusyCores()
    {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
        for (int i = 0; i < 2; ++i)
            m_spinners.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) { }
            });
    }
    ~TwoBusyCores()
    {
        m_stop = true;
        for (std::thread &t : m_spinners)
            t.join();
        sched_setaffinity(0, sizeof m_saved, &m_saved);
    }

private:
    cpu_set_t m_saved;
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_spinners;
};

constexpr int runs = 10;
// As many decoder threads as a desktop machine gives the index.
constexpr int indexThreads = 8;

class DamagedIndex : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DamagedIndex, IsTheSameInEveryRun)
{
    const std::string path = fixture(GetParam());
    std::vector<IndexFacts> finals, provisionals;
    {
        TwoBusyCores load;
        for (int run = 0; run < runs; ++run) {
            media::Interrupter interrupter;
            media::IndexPtr provisional;
            media::IndexPtr index = media::buildFrameIndex(media::MovieFile::open(path),
                &interrupter, indexThreads, [&](media::IndexPtr near) { provisional = near; });
            finals.push_back(factsOf(*index));
            if (provisional)
                provisionals.push_back(factsOf(*provisional));
        }
    }
    ASSERT_FALSE(finals.front().timestamps.empty());
    for (int run = 1; run < runs; ++run) {
        EXPECT_EQ(finals[size_t(run)].timestamps.size(), finals.front().timestamps.size())
            << "run " << run;
        EXPECT_TRUE(finals[size_t(run)] == finals.front()) << "run " << run;
    }
    for (const IndexFacts &p : provisionals)
        EXPECT_TRUE(p == provisionals.front());
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedIndex,
    ::testing::Values("dropped_run_45.ts", "dropped_run_30.ts", "bad_damaged.ts",
        "damaged_twice.mpg", "damaged_twice.avi"),
    [](const auto &info) { return nameOfFile(info.param); });

} // namespace
