// A head that answers late, on the real serial path: one reply is held back past its wait and comes
// either before the user answers the time-out box or after the head was asked again. Whatever the
// timing, each reply is taken for its own question, the one time-out box is all the user sees, and
// every later question gets its own answer.
#include "head_test_fixture.h"

#include "HeldReply.h"
#include "testkit/PromptHook.h"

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
    {"SingleMassReading", "MR28", kDataTimeout,
     [](CHead& h, std::string& got)
     {
         // A table channel's reading and a pressure-versus-time sample alike.
         if (!h.StartSingleMass(28, -1))
             return false;
         h.WaitForBytes(4, 3000);
         got = Points(h, 1);
         return got.find("no point") == std::string::npos;
     }},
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

class LateReplyTest : public HeadTest, public ::testing::WithParamInterface<LateCase>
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
    held.Release();
    emu.SetSetting("MI", "11");
    emu.SetSetting("SA", "9");
    int value = 0;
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

} // namespace
