// Processor time per sample through WRUpdateData with no graph attached: 1 and 32 values per call,
// with the alarm check off and on (every alarm kind but Fail enabled, limits never crossed). The
// reference, timed in turns with it in the same run, is the least an update must do: keep the
// previous sample and copy the new one into the set and into its history ring. The ratio of the two
// is the figure's goal: bookkeeping beyond those copies shows in it at once.
#include "trendkit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

constexpr int kCalls = 200000; // a round
constexpr int kRounds = 15;
constexpr int kRing = 1000;

// Nanoseconds of processor time per call of `f` over kCalls calls: other programs on the machine do
// not count.
template <class F> double NanosPerCall(F&& f)
{
    const std::clock_t start = std::clock();
    for (int i = 0; i < kCalls; ++i)
        f(i);
    return static_cast<double>(std::clock() - start) * (1e9 / CLOCKS_PER_SEC) / kCalls;
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The bare copies of one update, on plain arrays of the same sizes as the set's.
class BareCopies
{
public:
    explicit BareCopies(int values)
        : values_(values), ring_(static_cast<size_t>(kRing + 1) * values)
    {
    }
    void operator()(const float* sample)
    {
        const size_t bytes = static_cast<size_t>(values_) * sizeof(float);
        std::memcpy(previous_, current_, bytes);
        std::memcpy(current_, sample, bytes);
        std::memcpy(ring_.data() + at_ * values_, current_, bytes);
        if (++at_ == kRing)
            at_ = 0;
        // Kept from being folded into the caller's loop, as a call into the library is.
        asm volatile("" : : "r"(ring_.data()) : "memory");
    }

private:
    int values_;
    float previous_[32]{}, current_[32]{};
    std::vector<float> ring_;
    size_t at_ = 0;
};

int MakeSet(int values, bool alarms)
{
    const int slot = WRDefineDynDataSet("bench", values, "Torr", nullptr, kRing);
    if (alarms)
    {
        WRSetAlarm(slot, 1, 1e9f, "High");
        WRSetAlarm(slot, 2, -1e9f, "Low");
        WRSetAlarm(slot, 3, 2e9f, "HighHigh");
        WRSetAlarm(slot, 4, -2e9f, "LowLow");
        WRSetAlarm(slot, 5, 1e9f, "Rate");
        WRSetAlarm(slot, 6, 1e9f, "Deviation");
    }
    return slot;
}

// Goals on the ratio to the bare copies: what the set's own bookkeeping may add (the slot's lookup,
// the link's check, the graph walk), and what the alarm check of six kinds on every value may add;
// each about a third above what it measures, so a few tens of nanoseconds more a sample break it.
struct Case
{
    int values;
    bool alarms;
    double goal;
};
constexpr Case kCases[] = {{1, false, 2.5}, {1, true, 5.5}, {32, false, 2.0}, {32, true, 40.0}};

} // namespace

int main()
{
    static TopDesc top{};
    top.realType = PK_REAL_TYPE;
    if (!InitRTDll(&top))
    {
        std::printf("trendkit_bench: the library did not start\n");
        return 1;
    }
    std::printf("trendkit_bench: WRUpdateData with no graph attached, ring of %d samples, %d rounds of %d "
                "calls in turns with the bare copies (previous sample, current sample, ring)\n",
                kRing, kRounds, kCalls);
    for (const Case& c : kCases)
    {
        const int slot = MakeSet(c.values, c.alarms);
        BareCopies bare(c.values);
        std::vector<float> sample(32, 1.0f);
        auto update = [&](int i)
        {
            sample[0] = static_cast<float>(i & 7);
            WRUpdateData(slot, sample.data(), nullptr);
        };
        auto copy = [&](int i)
        {
            sample[0] = static_cast<float>(i & 7);
            bare(sample.data());
        };
        NanosPerCall(update);
        NanosPerCall(copy);
        std::vector<double> ours, reference;
        for (int round = 0; round < kRounds; ++round)
        {
            ours.push_back(NanosPerCall(update));
            reference.push_back(NanosPerCall(copy));
        }
        WRFreeDynDataSet(slot);
        const double ns = Median(ours), base = Median(reference);
        std::printf("  %2d value%s, alarms %-3s: %7.1f ns per sample (%.1f M samples/s) = %.2f x the bare "
                    "copies (%.1f ns)\n",
                    c.values, c.values == 1 ? " " : "s", c.alarms ? "on" : "off", ns, 1e3 / ns, ns / base, base);
        std::printf("BENCH trendkit/%d/%s %.1f ns %.2f ratio<=%.1f\n", c.values, c.alarms ? "alarms" : "plain",
                    ns, ns / base, c.goal);
        std::fflush(stdout);
    }
    RTCleanup(&top);
    return 0;
}
