// Replies that answer something else, on the real serial path with the head emulator: a completion
// status still owed when the line is cleared, a line the head sends unasked, a reply that is no
// number, and a line that goes while a reply is awaited. None is taken for the answer to a later
// question, and a wait on a line that went ends at once.
#include "head_test_fixture.h"

#include "FakeClockDriver.h"

#include <atomic>
#include <string>
#include <thread>

using headtest::HeadTest;

namespace
{

// A command that makes the head send its status once done, the status coming late, and the user
// closing the wait box before it came.
struct LateStatus
{
    const char* name;
    const char* command; // as the emulator's faults match it
    BOOL (*run)(CHead&);
};

const LateStatus kLateStatuses[] = {
    {"FilamentOn", "FL", [](CHead& h) { return h.SwitchFilamentWithProgress(1); }},
    {"Calibrate", "CL", [](CHead& h) { return h.CalibrateWithProgress(); }},
    {"ElectronEnergy", "EE", [](CHead& h) { return h.SetElectronEnergyWithProgress(70); }},
};

class OwedStatusTest : public HeadTest, public ::testing::WithParamInterface<LateStatus>
{
};

TEST_P(OwedStatusTest, AStopThatClearsTheLineLeavesTheLateStatusToNoLaterQuestion)
{
    ConnectHead();
    emu.SetSetting("FL", "1.00");
    emu.SetSetting("VF", "90");
    emu.SetSetting("EE", "70");
    emu.SetSetting("IE", "1");
    dialogs.waitBoxPolls = 0; // the user closes the box at once
    emu.Delay(GetParam().command, 1500);
    ASSERT_TRUE(GetParam().run(head));
    ASSERT_EQ(dialogs.waitBoxes.size(), 1u);

    // The ionizer dialog stops the head first (the line is cleared) and reads what it shows.
    HeadIonizerSettings shown;
    dialogs.ionizer = [&](HeadIonizerSettings& s)
    {
        shown = s;
        return IDOK;
    };
    ASSERT_TRUE(head.RunIonizerDialog());
    EXPECT_EQ(shown.filamentOn, 1) << "FL? answered by the late status";
    EXPECT_EQ(shown.focusVoltage, 90);
    EXPECT_EQ(shown.electronEnergy, 70);
    EXPECT_EQ(shown.ionEnergy, 1);
    // Its OK writes back what it showed: nothing changed at the head.
    EXPECT_EQ(emu.Setting("VF"), "90");
    EXPECT_EQ(emu.Setting("EE"), "70");
    EXPECT_EQ(emu.Setting("IE"), "1");
    EXPECT_NE(emu.Setting("FL"), "0.0") << "the filament stays on";
    EXPECT_TRUE(prompts.Prompts().empty());
}

std::string LateStatusName(const ::testing::TestParamInfo<LateStatus>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, OwedStatusTest, ::testing::ValuesIn(kLateStatuses), LateStatusName);

// A reply replaced by what the head sent: the right answer behind a stray line, or no number.
struct StrayReply
{
    const char* name;
    const char* query;
    const char* bytes;
};

const StrayReply kStrayReplies[] = {
    {"UnaskedLineBeforeTheReply", "FL?", "0\r1.00\r"},
    {"Letters", "FL?", "ABC\r"},
    {"NumberWithLettersAfterIt", "FL?", "0ABC\r"},
    {"Empty", "FL?", "\r"},
};

class StrayReplyTest : public HeadTest, public ::testing::WithParamInterface<StrayReply>
{
};

TEST_P(StrayReplyTest, IsRefusedAndTheQuestionIsAnsweredOnALineInStep)
{
    ConnectHead();
    emu.SetSetting("FL", "1.00");
    emu.SetSetting("MI", "7");
    emu.Garble(GetParam().query, GetParam().bytes);
    int on = 0;
    ASSERT_TRUE(head.IsFilamentOn(on));
    EXPECT_EQ(on, 1) << "no false filament warning";
    int mass = 0;
    ASSERT_TRUE(head.QueryInitialMass(mass));
    EXPECT_EQ(mass, 7) << "the next question gets its own answer";
    EXPECT_TRUE(prompts.Prompts().empty());
}

std::string StrayName(const ::testing::TestParamInfo<StrayReply>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Replies, StrayReplyTest, ::testing::ValuesIn(kStrayReplies), StrayName);

// A status byte that is no number is not read as "no error": the head is asked again and the error
// it reports is shown.
TEST_F(HeadTest, AStatusByteThatIsNoNumberIsAskedAgainAndTheErrorItHidIsShown)
{
    ConnectHead();
    emu.SetErrorStatus("EF?", 0x01);
    emu.Garble("ER?", "ABC\r");
    auto& open = prompts.Expect("Open filament").Reply(IDIGNORE);
    EXPECT_TRUE(head.CheckErrors());
    EXPECT_EQ(open.Calls(), 1);
    EXPECT_TRUE(head.GetFilamentErrorFlag());
}

// An unasked line before a verified setter's echo: the setter is not confirmed, and its Retry
// asks again on a line in step; the reading after it is the head's point, not the rest of the echo.
TEST_F(HeadTest, AnUnaskedLineBeforeAnEchoPutsTheLineOutOfStepAndTheNextPointIsTheHeads)
{
    ConnectHead();
    emu.SetNoiseModel(2);
    emu.Garble("NF?", "0\r3\r");
    auto& confirm = prompts.Expect("Failed to confirm new parameter setting").Reply(IDRETRY);
    ASSERT_TRUE(head.SetNoiseFloor(3));
    EXPECT_EQ(confirm.Calls(), 1);
    ASSERT_TRUE(head.StartSingleMass(28, -1));
    float value = 0;
    ASSERT_TRUE(head.ReadDataPoint(value));
    EXPECT_EQ(int32_t(value), kel::testkit::HeadEmulator::SpectrumPoint(28.0));
}

// The line goes while a reply is awaited: the read ends with the line, not with its time-out, on a
// clock that does not move by itself.
TEST_F(HeadTest, AReadOnALineThatWentEndsAtOnce)
{
    ConnectHead();
    auto& lineGone = prompts.Expect("Line is disconnected!").Reply(IDOK);
    const size_t statusThread = kel::SettledWaitCount();
    kel::testkit::FakeClock clock;
    emu.Silence("MI?", 1);
    std::atomic<bool> done{false};
    std::thread reader(
        [&]
        {
            int mass = 0;
            head.QueryInitialMass(mass);
            done = true;
        });
    ASSERT_TRUE(kel::testkit::WaitForSettledWaits(statusThread + 1));
    const uint64_t asked = clock.Now();
    ASSERT_TRUE(emu.SetDsr(false));
    const bool ended = Eventually([&] { return done.load(); });
    if (!ended)
        clock.Advance(60000); // let the old wait end, to fail rather than hang
    reader.join();
    EXPECT_TRUE(ended) << "the read waited for its time-out";
    EXPECT_EQ(clock.Now(), asked);
    EXPECT_TRUE(head.IsLineLost());
    EXPECT_TRUE(Eventually([&] { return lineGone.Calls() == 1; }));
}

} // namespace
