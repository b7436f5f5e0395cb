// A head that answers late, on the real serial path: one reply is held back past its wait and comes
// either before the user answers the time-out box or after the head was asked again. Whatever the
// timing, each reply is taken for its own question, the one time-out box is all the user sees, and
// every later question gets its own answer.
#include "head_test_fixture.h"

#include "FakeClockDriver.h"
#include "HeldReply.h"
#include "testkit/PromptHook.h"
#include "testkit/TraceCapture.h"

#include <functional>
#include <string>

using headtest::HeadTest;
using kel::testkit::PromptHook;
using kel::testkit::TimeoutScale;

namespace
{

constexpr const char* kStatusTimeout = "timed out during a status query";
constexpr const char* kDataTimeout = "Data aquisition timeout.";

// One way of asking the head and the command whose reply comes late. What the operation got is
// returned as text, to compare with what it gets from a head that answers on time.
struct LatePath
{
    const char* name;
    const char* command; // as the emulator's faults match it
    const char* box;     // the time-out box; null: the head asks again by itself
    std::function<bool(CHead&, std::string&)> run;
};

std::string Points(CHead& head, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        float value = 0;
        if (!head.ReadDataPoint(value))
            return text + "(no point)";
        text += std::to_string(int(value)) + " ";
    }
    return text;
}

// A single mass read as a table channel or a pressure-versus-time sample reads it: the reading
// asked for (a noise floor of -1 keeps the head's), a wait for its point with the port free, the
// point.
std::function<bool(CHead&, std::string&)> Reading(int mass, int noiseFloor)
{
    return [=](CHead& h, std::string& got)
    {
        if (!h.StartSingleMass(mass, noiseFloor))
            return false;
        h.WaitForBytes(4, 2000);
        got = Points(h, 1);
        return got.find("no point") == std::string::npos;
    };
}

const LatePath kPaths[] = {
    {"Connect", "ID?", nullptr,
     [](CHead& h, std::string& got)
     {
         h.Disconnect();
         if (!h.Connect(h.GetPort()))
             return false;
         CString model;
         h.GetModelString(model);
         got = std::string(model) + " SP " + std::to_string(h.GetSensitivity()) + " ST " +
               std::to_string(h.GetTotalSensitivity());
         return true;
     }},
    {"VerifiedSetter", "MI?", kStatusTimeout,
     [](CHead& h, std::string& got)
     {
         got = "MI5";
         return h.SetInitialMass(5) != 0;
     }},
    {"StatusQuery", "NF?", kStatusTimeout,
     [](CHead& h, std::string& got)
     {
         int value = 0;
         const BOOL ok = h.QueryNoiseFloor(value);
         got = std::to_string(value);
         return ok != 0;
     }},
    {"AnalogSweep", "SC", kDataTimeout,
     [](CHead& h, std::string& got)
     {
         // Masses 1 to 3 at 2 steps: 5 points and the total-pressure word.
         if (!h.StartAnalogScan(1))
             return false;
         got = Points(h, 6);
         return got.find("no point") == std::string::npos;
     }},
    // A table channel's reading and a pressure-versus-time sample alike.
    {"SingleMassReading", "MR28", kDataTimeout, Reading(28, -1)},
};

// When the user answers the time-out box.
enum class Answer
{
    RetryAtOnce, // the late reply comes after the head was asked again
    RetryLate,   // the late reply is on the line before the head is asked again
};

struct LateCase
{
    const LatePath* path;
    Answer answer;
};

std::string CaseName(const ::testing::TestParamInfo<LateCase>& info)
{
    return std::string(info.param.path->name) +
           (info.param.answer == Answer::RetryAtOnce ? "_RetryAtOnce" : "_RetryLate");
}

std::vector<LateCase> AllCases()
{
    std::vector<LateCase> cases;
    for (const LatePath& path : kPaths)
    {
        cases.push_back({&path, Answer::RetryAtOnce});
        if (path.box)
            cases.push_back({&path, Answer::RetryLate});
    }
    return cases;
}

class LateReplyBase : public HeadTest
{
protected:
    void SetUp() override
    {
        emu.SetNoiseModel(2);
        emu.SetSetting("MI", "1");
        emu.SetSetting("MF", "3");
        emu.SetSetting("SA", "2");
        emu.SetSetting("NF", "4");
        ConnectHead();
    }

    // Sets distinct values on the head and asks for each: a reply one question behind reads as
    // another setting's value.
    void ExpectEveryReplyIsItsQuestions()
    {
        const struct
        {
            const char* letters;
            int value;
            BOOL (CHead::*query)(int&);
        } settings[] = {
            {"MI", 11, &CHead::QueryInitialMass}, {"NF", 6, &CHead::QueryNoiseFloor},
            {"MF", 44, &CHead::QueryFinalMass},   {"SA", 9, &CHead::QueryStepsPerAmu},
            {"DI", 77, &CHead::QueryDI},
        };
        // A command asked again may still be on its way to the head; it must not set MI after this.
        ASSERT_TRUE(emu.WaitUntilQuiet());
        for (const auto& s : settings)
            emu.SetSetting(s.letters, std::to_string(s.value));
        for (const auto& s : settings)
        {
            int value = 0;
            EXPECT_TRUE((head.*s.query)(value)) << s.letters;
            EXPECT_EQ(value, s.value) << s.letters << "?";
        }
    }
};

class LateReplyTest : public LateReplyBase, public ::testing::WithParamInterface<LateCase>
{
};

TEST_P(LateReplyTest, EachReplyAnswersItsOwnQuestionAndOnlyTheTimeOutBoxShows)
{
    const LatePath& path = *GetParam().path;
    std::string onTime;
    ASSERT_TRUE(path.run(head, onTime)) << "on time";

    TimeoutScale fast(0.25);
    kel::testkit::HeldReply held(emu, path.command);
    int boxes = 0;
    if (path.box)
        prompts.Expect(path.box).Reply(IDRETRY);
    PromptHook hook(prompts, path.box ? path.box : "\x01",
                    [&]
                    {
                        ++boxes;
                        if (GetParam().answer == Answer::RetryLate)
                        {
                            held.Release();
                            EXPECT_TRUE(Eventually([&] { return head.GetBytesWaiting() > 0; }))
                                << "the late reply is on the line";
                        }
                    });
    std::string late;
    ASSERT_TRUE(path.run(head, late));
    EXPECT_EQ(late, onTime);
    EXPECT_EQ(boxes, path.box ? 1 : 0);

    ExpectEveryReplyIsItsQuestions();
    EXPECT_EQ(prompts.Prompts().size(), path.box ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, LateReplyTest, ::testing::ValuesIn(AllCases()), CaseName);

// Cancel on the box gives up the question; the late reply still answers nothing after it.
class GiveUpTest : public HeadTest
{
};

TEST_F(GiveUpTest, ACancelledVerifiedSetterLeavesItsLateReplyToNobody)
{
    emu.SetSetting("NF", "4");
    ConnectHead();
    TimeoutScale fast(0.25);
    kel::testkit::HeldReply held(emu, "NF?");
    prompts.Expect(kStatusTimeout).Reply(IDCANCEL);
    EXPECT_FALSE(head.SetNoiseFloor(3));
    // Cancel ended what asked it: the next question fails at once without a box.
    int value = 0;
    EXPECT_FALSE(head.QueryInitialMass(value));
    held.Release();
    // A new run asks again.
    head.ResetNoResponse();
    emu.SetSetting("MI", "11");
    emu.SetSetting("SA", "9");
    EXPECT_TRUE(head.QueryInitialMass(value));
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(head.QueryStepsPerAmu(value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(prompts.Prompts().size(), 1u);
}

// A head that says nothing at all still gets its one box per wait, not more.
TEST_F(GiveUpTest, ASilentHeadGetsOneBoxPerWait)
{
    ConnectHead();
    TimeoutScale fast(0.25);
    emu.SetSilent(true);
    auto& box = prompts.Expect(kStatusTimeout).Reply(IDCANCEL);
    int value = 0;
    EXPECT_FALSE(head.QueryNoiseFloor(value));
    EXPECT_EQ(box.Calls(), 1);
}

// ---- However late: the held reply comes at a set time on the fake clock ---------------------------

constexpr const char* kNoHead = "No KEL Head was detected";

// One way of asking the head, the command whose reply is held back, the wait that gives up on it,
// and the box the user then sees.
struct AskingPath
{
    const char* name;
    const char* command;
    DWORD timeoutMs;
    const char* box;
    std::function<bool(CHead&, std::string&)> run;
};

const AskingPath kAskingPaths[] = {
    // The identification gives up after three tries of 3 s.
    {"Connect", "ID?", 9000, kNoHead, kPaths[0].run},
    {"VerifiedSetter", "MI?", 10000, kStatusTimeout, kPaths[1].run},
    {"StatusQuery", "NF?", 10000, kStatusTimeout, kPaths[2].run},
    {"AnalogSweep", "SC", 3000, kDataTimeout, kPaths[3].run},
    {"TableReading", "MR28", 3000, kDataTimeout, Reading(28, -1)},
    // A pressure-versus-time sample sets its channel's noise floor first.
    {"PvsTReading", "MR18", 3000, kDataTimeout, Reading(18, 4)},
};

// How late the reply comes after its wait gave up: times its time-out, or ten minutes.
struct Lateness
{
    const char* name;
    double timeouts;
    DWORD ms;
};

const Lateness kLateness[] = {
    {"OneAndAHalf", 1.5, 0},
    {"Three", 3, 0},
    {"Twelve", 12, 0},
    {"TenMinutes", 0, 600000},
};

enum class Then
{
    Retry,    // Retry on every box until the reply came
    NewStart, // Cancel on the first box, then the same asked again at once (a new run)
};

struct LateClockCase
{
    const AskingPath* path;
    const Lateness* late;
    Then then;
};

std::vector<LateClockCase> LateClockCases()
{
    std::vector<LateClockCase> cases;
    for (const AskingPath& path : kAskingPaths)
        for (const Lateness& late : kLateness)
            for (Then then : {Then::Retry, Then::NewStart})
                cases.push_back({&path, &late, then});
    return cases;
}

std::string LateClockName(const ::testing::TestParamInfo<LateClockCase>& info)
{
    return std::string(info.param.path->name) + "_" + info.param.late->name +
           (info.param.then == Then::Retry ? "_Retry" : "_CancelThenNewStart");
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LateReplyOnTheClockTest : public LateReplyBase, public ::testing::WithParamInterface<LateClockCase>
{
};

TEST_P(LateReplyOnTheClockTest, EveryLaterReplyAnswersItsOwnQuestionWithOneBoxPerGiveUp)
{
    const AskingPath& path = *GetParam().path;
    const Lateness& late = *GetParam().late;
    std::string onTime;
    ASSERT_TRUE(path.run(head, onTime)) << "on time";
    ASSERT_TRUE(emu.WaitUntilQuiet());

    // The head's status thread is back in its wait: the one that waits besides the operation.
    ASSERT_TRUE(kel::testkit::WaitForSettledWaits(1));
    kel::testkit::TraceCapture trace("head");
    const bool connecting = std::string(path.name) == "Connect";
    kel::testkit::FakeClockDriver clock(emu, connecting ? 0 : kel::SettledWaitCount());
    // The reply comes that long after its wait gave up, and never as another wait ends.
    const uint64_t lateMs = late.ms ? late.ms : uint64_t(late.timeouts * path.timeoutMs);
    const uint64_t due = clock.Now() + path.timeoutMs + lateMs + 137;
    emu.Delay(path.command, unsigned(due - clock.Now()));
    clock.LandOn(due);

    auto& boxes = prompts.Expect(path.box).Reply(GetParam().then == Then::Retry ? IDRETRY : IDCANCEL);
    if (GetParam().then == Then::Retry)
        boxes.AnyTimes();
    std::string got;
    const bool ok = clock.Run([&] { return path.run(head, got); });
    if (GetParam().then == Then::Retry)
    {
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, onTime);
    }
    else
    {
        EXPECT_FALSE(ok);
        EXPECT_EQ(boxes.Calls(), 1) << "Cancel ends it at the first box";
        // A new run asks again at once; the reply still to come is no answer to it.
        head.ResetNoResponse();
        prompts.Expect(path.box).Reply(IDRETRY).AnyTimes();
        // Its first question may be a setting (a reading's noise floor) rather than the reading.
        prompts.Expect(kStatusTimeout).Reply(IDRETRY).AnyTimes();
        ASSERT_TRUE(clock.Run([&] { return path.run(head, got); }));
        EXPECT_EQ(got, onTime);
    }
    // Whatever is still held comes now.
    clock.RunUntil(due);
    clock.Run(
        [&]
        {
            ExpectEveryReplyIsItsQuestions();
            return true;
        });

    // Each box answers one wait that gave up: the first, or a resynchronising that found no answer
    // (an identification gives up after three tries).
    const std::string text = trace.Text();
    const size_t shown = prompts.Prompts().size();
    if (!connecting)
        EXPECT_EQ(shown, 1 + Count(text, "still out of step")) << text;
    else
        EXPECT_LE(shown, 1 + lateMs / path.timeoutMs) << text;
}

INSTANTIATE_TEST_SUITE_P(Paths, LateReplyOnTheClockTest, ::testing::ValuesIn(LateClockCases()),
                         LateClockName);

} // namespace
