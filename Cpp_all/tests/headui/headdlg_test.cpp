// The head's dialogs on live windows: the wait box's texts, blinking, no-response warning and
// self-close; the filament warning's answers; the ionizer dialogs' ranges, radios and defaults;
// the RF-check box and the information dialog. Against a scripted head, and against the head
// emulator over the virtual null modem for the head's own calls.
#include "scripted_head.h"

#include "HeadEmulator.h"
#include "dialogs/HeadDialogs.h"
#include "dialogs/HeadWaitDlg.h"
#include "dialogs/CemDlg.h"
#include "dialogs/CemGainAdjustDlg.h"
#include "dialogs/FilamentWarning.h"
#include "dialogs/IonizerDlg.h"
#include "dialogs/RfCheckDlg.h"
#include "dialogs/HeadInfoDlg.h"

#include "testkit/FakeClock.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "testkit/VirtualSerial.h"
#include "win32/prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using headui::ScriptedHead;
using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

namespace
{

constexpr int kLine1 = 1099;
constexpr int kLine2 = 1100;
constexpr int kWaitButton = 1090;
constexpr int kWaitIcon = 1091;

// Asks the static for its current icon handle, so blinking is checked by comparing handles from
// tick to tick rather than by looking at pixels.
HICON IconOf(DialogDriver& d)
{
    return reinterpret_cast<HICON>(::SendMessage(d.Item(kWaitIcon), STM_GETICON, 0, 0));
}

// Reads WS_VISIBLE from the control's own style bits, so the answer depends on the control alone
// and not on whether the dialog around it is visible yet.
bool IsShown(DialogDriver& d, int id)
{
    return (::GetWindowLongPtr(d.Item(id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Dialog tests run with scripted prompts and a ScriptedHead, and every beep is recorded in beeps
// instead of being sounded.
class HeadDlgTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The previous handler is kept so that TearDown can put it back. Without that, a later
        // test would still push into the beeps vector of a fixture that no longer exists.
        m_previousBeep = kel::SetBeepHandler([this](UINT type) { beeps.push_back(type); });
    }
    void TearDown() override
    {
        // Restored before UiTest::TearDown, the reverse of the order SetUp used.
        kel::SetBeepHandler(m_previousBeep);
        UiTest::TearDown();
    }

    ScriptedPrompts prompts;
    ScriptedHead head;
    std::vector<UINT> beeps;

private:
    kel::BeepHandler m_previousBeep;
};

} // namespace

// The head answers at its third poll, so the box must close after exactly three ticks. The cap of
// ten ticks keeps a box that never closes from looping the test forever.
TEST_F(HeadDlgTest, WaitBoxShowsItsLinesAndClosesAtTheFirstTickTheHeadAnswers)
{
    // The fake clock moves only when the test calls Advance, so each Advance plus Pump is exactly
    // one tick of the box.
    kel::testkit::FakeClock clock;
    head.answerAtPoll = 3;
    int ticksSeen = 0;
    prompts.Expect(CHeadWaitDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(kLine1), "Calibrating the KEL head");
                EXPECT_EQ(d.GetText(kLine2), "Please Wait...");
                EXPECT_FALSE(IsShown(d, kWaitButton)); // mode 1
                while (d.IsOpen() && ticksSeen < 10)
                {
                    clock.Advance(CHeadWaitDlg::kTickMs);
                    d.Pump();
                    ++ticksSeen;
                }
            });
    // An empty caller text makes the box take its first line from text id 99. A closing caused by
    // the head's answer returns 1, and limit 20 is never reached in three ticks, so no beep.
    EXPECT_EQ(CHeadDialogs::Instance().RunWaitBox(head, 20, 1, 99, ""), 1);
    EXPECT_EQ(ticksSeen, 3);
    EXPECT_EQ(head.polls, 3);
    EXPECT_TRUE(beeps.empty());
}

TEST_F(HeadDlgTest, WaitBoxTextGivenByTheCallerWinsAndModeZeroShowsTheButton)
{
    // In mode 0 the button is visible from the start. Clicking it ends the box with IDCANCEL even
    // though the head never answered.
    prompts.Expect(CHeadWaitDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(kLine1), "Degassing the ionizer");
                EXPECT_TRUE(IsShown(d, kWaitButton));
                d.Click(kWaitButton);
            });
    EXPECT_EQ(CHeadDialogs::Instance().RunWaitBox(head, 400, 0, 99, "Degassing the ionizer"), IDCANCEL);
}

// With limit 20, the box keeps its normal texts through tick 21. On tick 22 it switches to the
// no-response texts, shows the button and beeps once.
TEST_F(HeadDlgTest, SilentHeadGetsTheNoResponseTextsAfterTheLimitAndOneBeep)
{
    kel::testkit::FakeClock clock;
    prompts.Expect(CHeadWaitDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                const HICON start = IconOf(d);
                ASSERT_NE(start, nullptr);
                HICON warning1 = nullptr;
                // Odd ticks show the first warning icon and even ticks show the box's own picture;
                // warning1 keeps the last odd-tick handle for the comparison after the limit.
                for (int tick = 1; tick <= 21; ++tick)
                {
                    clock.Advance(CHeadWaitDlg::kTickMs);
                    d.Pump();
                    ASSERT_TRUE(d.IsOpen()) << tick;
                    EXPECT_EQ(d.GetText(kLine1), "Initializing the KEL head") << tick;
                    // The icon blinks between the first warning and the box's own picture.
                    if (tick % 2 == 1)
                    {
                        EXPECT_NE(IconOf(d), start) << tick;
                        warning1 = IconOf(d);
                    }
                    else
                        EXPECT_EQ(IconOf(d), start) << tick;
                }
                EXPECT_FALSE(IsShown(d, kWaitButton));
                EXPECT_TRUE(beeps.empty());

                // Tick 22, the first one past the limit: the texts, the button and the single beep
                // all change here together.
                clock.Advance(CHeadWaitDlg::kTickMs);
                d.Pump();
                EXPECT_EQ(d.GetText(kLine1), "No Response from KEL Head!");
                EXPECT_EQ(d.GetText(kLine2), "Check all connections and try again");
                EXPECT_TRUE(IsShown(d, kWaitButton));
                EXPECT_EQ(beeps, (std::vector<UINT>{0xFFFFFFFF}));
                const HICON warning2 = IconOf(d);
                EXPECT_NE(warning2, start);
                // The second warning icon must differ from both the box's own picture and the
                // first warning.
                EXPECT_NE(warning2, warning1);

                // From now on it blinks between the two warnings; texts and beep stay as they are.
                for (int tick = 23; tick <= 40; ++tick)
                {
                    // Odd ticks show warning1 and even ticks show warning2, and the box keeps
                    // polling the silent head each tick.
                    clock.Advance(CHeadWaitDlg::kTickMs);
                    d.Pump();
                    EXPECT_EQ(IconOf(d), tick % 2 == 1 ? warning1 : warning2) << tick;
                }
                EXPECT_EQ(d.GetText(kLine1), "No Response from KEL Head!");
                EXPECT_EQ(beeps.size(), 1u);
                d.Click(kWaitButton);
                EXPECT_EQ(IconOf(d), start); // the box's own picture is put back
            });
    // The head never answers, so the box ends only through the button click. That gives one poll
    // per tick, 40 in all.
    EXPECT_EQ(CHeadDialogs::Instance().RunWaitBox(head, 20, 1, 109, ""), IDCANCEL);
    EXPECT_EQ(head.polls, 40);
}

// Button 1001 returns kContinueWithoutFilament and reports the 1002 check box as ticked. Cancel
// reports 0 even when the box was ticked.
TEST_F(HeadDlgTest, FilamentWarningAnswers)
{
    const struct
    {
        int button;
        bool tick;
        int result;
        int checkBox;
    } cases[] = {
        {IDOK, false, IDOK, 0},
        {IDOK, true, IDOK, 1},
        {1001, true, CFilamentWarning::kContinueWithoutFilament, 1},
        {1001, false, CFilamentWarning::kContinueWithoutFilament, 0},
        {IDCANCEL, true, IDCANCEL, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh ScriptedPrompts per case, so each case's expectation is consumed and checked on
        // its own.
        ScriptedPrompts local;
        local.Expect(CFilamentWarning::IDD)
            .Drive(
                [&](DialogDriver& d)
                {
                    EXPECT_FALSE(d.IsChecked(1002));
                    d.Check(1002, c.tick);
                    d.Click(c.button);
                });
        // Taken before the call, so the comparison after it proves the call put the previous
        // resource handle back.
        const HINSTANCE before = AfxGetResourceHandle();
        // Starts at -1, so a run that never writes the check box fails the comparison.
        int checkBox = -1;
        EXPECT_EQ(CHeadDialogs::Instance().RunFilamentWarning(checkBox), c.result) << c.button << c.tick;
        EXPECT_EQ(checkBox, c.checkBox) << c.button << c.tick;
        EXPECT_EQ(AfxGetResourceHandle(), before); // dlgpack was in force only while it ran
    }
}

// Every range of the two ionizer dialogs: a value just outside is refused with the dialog kept
// open, the limit itself is taken.
TEST_F(HeadDlgTest, IonizerDialogsRefuseValuesOutsideTheirRanges)
{
    const struct
    {
        int id;
        const char* outside;
        const char* limit;
    } cases[] = {
        {1098, "24", "25"},     {1098, "106", "105"}, {1033, "-0.01", "0"},
        {1033, "3.76", "3.75"}, {1032, "-1", "0"},    {1032, "151", "150"},
    };
    // Both ionizer templates use the same control ids and ranges, so every case runs on each of
    // them.
    for (UINT templateId : {UINT(CIonizerDlg::IDD), UINT(CDuxIonizerDlg::IDD)})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(templateId) + " control " + std::to_string(c.id) + " " + c.outside);
            ScriptedPrompts local;
            // A refused value raises a "Please enter" prompt, answered with OK; the dialog must
            // then stay open with focus on the offending field.
            local.Expect("Please enter").Reply(IDOK);
            local.Expect(templateId)
                .Drive(
                    [&](DialogDriver& d)
                    {
                        d.SetText(c.id, c.outside);
                        d.Click(IDOK);
                        EXPECT_TRUE(d.IsOpen());
                        EXPECT_EQ(d.FocusedId(), c.id);
                        d.SetText(c.id, c.limit);
                        d.Click(IDOK);
                    });
            int result = 0;
            if (templateId == CIonizerDlg::IDD)
            {
                HeadIonizerSettings s;
                s.electronEnergy = 70;
                s.emission = 1.0f;
                s.focusVoltage = 90;
                result = CHeadDialogs::Instance().RunIonizerDialog(head, s);
                // Control 1098 edits the electron energy, 1033 the emission and 1032 the focus
                // voltage; the field edited by this case must hold the limit value.
                const double taken = c.id == 1098   ? s.electronEnergy
                                     : c.id == 1033 ? s.emission
                                                    : s.focusVoltage;
                EXPECT_DOUBLE_EQ(taken, std::stod(c.limit));
            }
            else
            {
                HeadDuxIonizerSettings s;
                s.electronEnergy = 70;
                s.emission = 0.05f;
                s.focusVoltage = 90;
                result = CHeadDialogs::Instance().RunDuxIonizerDialog(head, s);
                const double taken = c.id == 1098   ? s.electronEnergy
                                     : c.id == 1033 ? s.emission
                                                    : s.focusVoltage;
                EXPECT_NEAR(taken, std::stod(c.limit), 1e-6);
            }
            EXPECT_EQ(result, IDOK);
        }
}

// Ion energy 0 checks radio 1182 and filament 0 checks 1185. Defaults button 1193 loads the head's
// defaults, and ion energy 1 moves the radio to 1183. Radio 1184 returns filament 1, and unticking
// 1003 returns filamentWarning 0.
TEST_F(HeadDlgTest, IonizerDialogShowsAndReturnsTheRadiosCheckBoxAndDefaults)
{
    HeadIonizerSettings s;
    s.defaultElectronEnergy = 70;
    s.defaultEmission = 1.0f;
    s.defaultFocusVoltage = 90;
    s.defaultIonEnergy = 1;
    s.electronEnergy = 40;
    s.emission = 2.5f;
    s.focusVoltage = 20;
    s.ionEnergy = 0;
    s.filamentOn = 0;
    s.filamentWarning = 1;
    prompts.Expect(CIonizerDlg::IDD)
        .Drive(
            [](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(1098), "40");
                EXPECT_EQ(d.GetText(1033), "2.5");
                EXPECT_EQ(d.GetText(1032), "20");
                EXPECT_TRUE(d.IsChecked(1182)); // low ion energy
                EXPECT_TRUE(d.IsChecked(1185)); // filament off
                EXPECT_TRUE(d.IsChecked(1003));
                d.Click(1193); // the head's defaults
                EXPECT_EQ(d.GetText(1098), "70");
                EXPECT_EQ(d.GetText(1033), "1");
                EXPECT_EQ(d.GetText(1032), "90");
                EXPECT_TRUE(d.IsChecked(1183));
                EXPECT_FALSE(d.IsChecked(1182));
                d.Click(1184); // filament on
                d.Check(1003, false);
                d.Click(IDOK);
            });
    ASSERT_EQ(CHeadDialogs::Instance().RunIonizerDialog(head, s), IDOK);
    EXPECT_EQ(s.electronEnergy, 70);
    EXPECT_EQ(s.emission, 1.0f);
    EXPECT_EQ(s.focusVoltage, 90);
    EXPECT_EQ(s.ionEnergy, 1);
    EXPECT_EQ(s.filamentOn, 1);
    EXPECT_EQ(s.filamentWarning, 0);
}

// Each preset text shows in its own static, and presetIndex 1 checks radio 1409. In this dialog
// filament 0 checks 1184 and ion energy 1 checks 1183.
TEST_F(HeadDlgTest, DuxIonizerDialogShowsThePresetsAndKeepsTheChosenRadiosOverDefault)
{
    HeadDuxIonizerSettings s;
    s.presetText[0] = "Electron energy 70 eV\nFocus voltage 90 V\nEmission current 0.050 mA";
    s.presetText[1] = "Electron energy 35 eV\nFocus voltage 90 V\nEmission current 0.050 mA";
    s.presetText[2] = "Electron energy 70 eV\nFocus voltage 40 V\nEmission current 0.100 mA";
    s.ionEnergy = 1;
    s.electronEnergy = 60;
    s.focusVoltage = 80;
    s.emission = 0.2f;
    s.presetIndex = 1;
    s.filament = 0;
    prompts.Expect(CDuxIonizerDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(1414), std::string(s.presetText[0]));
                EXPECT_EQ(d.GetText(1412), std::string(s.presetText[1]));
                EXPECT_EQ(d.GetText(1413), std::string(s.presetText[2]));
                EXPECT_TRUE(d.IsChecked(1409));
                EXPECT_TRUE(d.IsChecked(1184));
                EXPECT_TRUE(d.IsChecked(1183));
                d.Click(1411); // custom
                d.Click(1185); // filament off
                d.SetText(1098, "45");
                // After the custom radio 1411, button 1193 puts back the custom values (60 over
                // the typed 45) but leaves both radio choices as clicked.
                d.Click(1193); // back to the custom preset's values; the radios stay
                EXPECT_EQ(d.GetText(1098), "60");
                EXPECT_TRUE(d.IsChecked(1411));
                EXPECT_TRUE(d.IsChecked(1185));
                d.Click(1182);
                d.Click(IDOK);
            });
    ASSERT_EQ(CHeadDialogs::Instance().RunDuxIonizerDialog(head, s), IDOK);
    // The custom radio returns preset 3. Clicking 1185 returns filament 1, and 1182 returns ion
    // energy 0.
    EXPECT_EQ(s.presetIndex, 3);
    EXPECT_EQ(s.filament, 1);
    EXPECT_EQ(s.ionEnergy, 0);
    EXPECT_EQ(s.electronEnergy, 60);
}

TEST_F(HeadDlgTest, RfCheckBoxShowsTheMassAndStoresItsCheckBox)
{
    // One run starts unticked and one starts ticked, and each run flips the box, so notice comes
    // back inverted: 0 gives 1 and 1 gives 0.
    for (int start : {0, 1})
    {
        ScriptedPrompts local;
        local.Expect(CRfCheckDlg::IDD)
            .Drive(
                [&](DialogDriver& d)
                {
                    EXPECT_EQ(d.GetText(1397), "87 AMU");
                    EXPECT_EQ(d.IsChecked(1398), start == 1);
                    d.Check(1398, start == 0);
                    d.Click(IDOK);
                });
        int notice = start;
        EXPECT_EQ(CHeadDialogs::Instance().RunRfCheckBox("87 AMU", notice), IDOK);
        EXPECT_EQ(notice, start == 0 ? 1 : 0);
    }
}

// ShowRfProgress returns while its box stays open. The test then finds the box among top-level
// windows as the one whose control 1397 holds text.
TEST_F(HeadDlgTest, RfProgressBoxIsModelessAndFollowsTheSearch)
{
    CHeadDialogs& dialogs = CHeadDialogs::Instance();
    dialogs.ShowRfProgress("200 AMU");
    // The box is the top-level window with the mass text.
    HWND box = NULL;
    ::EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL
        {
            char text[32] = {};
            if (::GetDlgItemText(hwnd, 1397, text, sizeof text) > 0)
            {
                *reinterpret_cast<HWND*>(out) = hwnd;
                // Returning FALSE stops EnumWindows at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    ASSERT_NE(box, HWND(NULL));
    EXPECT_TRUE(::IsWindowVisible(box));
    char text[32] = {};
    ::GetDlgItemText(box, 1397, text, sizeof text);
    EXPECT_STREQ(text, "200 AMU");

    // Called again, it must reuse the same window: the HWND found earlier is read again, not
    // searched for anew.
    dialogs.ShowRfProgress("12345678901 AMU");
    ::GetDlgItemText(box, 1397, text, sizeof text);
    EXPECT_STREQ(text, "1234567890") << "the same box, the text cut to ten characters";

    dialogs.CloseRfProgress();
    EXPECT_FALSE(::IsWindow(box));
    // With the box already destroyed, a second close must return without touching a dead window.
    dialogs.CloseRfProgress(); // nothing left to close
}

TEST_F(HeadDlgTest, InfoDialogShowsEveryTextAndCutsTooLongOnesSoOkStillCloses)
{
    HeadInfoTexts t;
    t.model = "KEL200";
    // Thirteen characters go in, and the dialog keeps only the first nine.
    t.serialNumber = "1234567890123"; // 9 characters fit
    t.partialSensitivity = "Partial: 1.00e-04 Amp/Torr";
    t.di = "7";
    prompts.Expect(CHeadInfoDlg::IDD)
        .Drive(
            [](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(1165), "KEL200");
                EXPECT_EQ(d.GetText(1166), "123456789");
                EXPECT_EQ(d.GetText(1164), "Partial: 1.00e-04 Amp/Torr");
                EXPECT_EQ(d.GetText(1031), "7");
                d.Click(IDOK);
                // The box must close on OK, even though texts had to be cut to fit their controls.
                EXPECT_FALSE(d.IsOpen());
            });
    EXPECT_EQ(CHeadDialogs::Instance().RunInfoDialog(t), IDOK);
}

// Each field gets its own index as text, so a value shown in the wrong control, or in two
// controls, shows up as a mismatched number.
TEST_F(HeadDlgTest, InfoDialogShowsEachValueTheHeadGivesInAControlOfItsOwn)
{
    // Every value the head fills, the three settings RI, DS and the EC? byte included.
    const std::pair<int, CString HeadInfoTexts::*> kShown[] = {
        {1165, &HeadInfoTexts::model},
        {1167, &HeadInfoTexts::firmware},
        {1166, &HeadInfoTexts::serialNumber},
        {1164, &HeadInfoTexts::partialSensitivity},
        {1279, &HeadInfoTexts::totalSensitivity},
        {1168, &HeadInfoTexts::cemOption},
        {1275, &HeadInfoTexts::cemState},
        {1287, &HeadInfoTexts::cemVoltage},
        {1273, &HeadInfoTexts::cemGain},
        {1280, &HeadInfoTexts::highVoltage},
        {1281, &HeadInfoTexts::statusByte},
        {1282, &HeadInfoTexts::errorEP},
        {1283, &HeadInfoTexts::errorED},
        {1284, &HeadInfoTexts::errorEQ},
        {1285, &HeadInfoTexts::errorEM},
        {1278, &HeadInfoTexts::errorEF},
        {1290, &HeadInfoTexts::errorEC},
        {1098, &HeadInfoTexts::electronEnergy},
        {1277, &HeadInfoTexts::emission},
        {1274, &HeadInfoTexts::focusVoltage},
        {1286, &HeadInfoTexts::ionEnergy},
        {1276, &HeadInfoTexts::rs},
        {1288, &HeadInfoTexts::ri},
        {1289, &HeadInfoTexts::ds},
        {1031, &HeadInfoTexts::di},
    };
    HeadInfoTexts t;
    // Writes through the member pointer, so the table alone decides which field feeds which
    // control.
    for (size_t i = 0; i < std::size(kShown); ++i)
        t.*kShown[i].second = CString(std::to_string(i).c_str());
    prompts.Expect(CHeadInfoDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                for (size_t i = 0; i < std::size(kShown); ++i)
                    EXPECT_EQ(d.GetText(kShown[i].first), std::to_string(i)) << "control " << kShown[i].first;
                d.Click(IDOK);
            });
    EXPECT_EQ(CHeadDialogs::Instance().RunInfoDialog(t), IDOK);
}

// ---- The head's own calls over the serial line ----

namespace
{
// A real head over COM53, with the emulator on the far end, the real dialogs installed and only
// the prompts scripted.
class HeadOnLineTest : public HeadDlgTest
{
protected:
    static constexpr int kCom = 53;

    // The modem is registered in the constructor, before SetUp connects. Port index kCom - 1 names
    // the same COM53, as in the other head tests.
    HeadOnLineTest() : emu(modem) { modem.RegisterAs(kCom); }
    void SetUp() override
    {
        HeadDlgTest::SetUp();
        CHeadDialogs::Install();
        ASSERT_TRUE(line.Connect(kCom - 1));
    }
    void TearDown() override
    {
        // Disconnects before the dialogs and ask policy are cleared, so no call still on the line
        // can reach a missing handler.
        line.Disconnect();
        CHead::SetDialogs(nullptr);
        CHead::SetAskPolicy(nullptr);
        HeadDlgTest::TearDown();
    }

    kel::testkit::VirtualNullModem modem;
    kel::testkit::HeadEmulator emu;
    kel::testkit::OpenHead line;
};
} // namespace

TEST_F(HeadOnLineTest, CalibrationWaitBoxClosesItselfWhenTheHeadReportsDone)
{
    // Scales the head's time-outs down to 2 percent for the length of the test.
    kel::testkit::TimeoutScale fast(0.02);
    std::string line1;
    prompts.Expect(CHeadWaitDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                line1 = d.GetText(kLine1);
                // The box is never clicked: it must close on its own when the head's completion
                // status arrives.
                EXPECT_TRUE(UiTest::PumpUntil(
                    [&]
                    {
                        d.Pump();
                        return !d.IsOpen();
                    }));
            });
    EXPECT_TRUE(line.CalibrateWithProgress());
    EXPECT_EQ(line1, "Calibrating the KEL head");
    const std::vector<std::string> commands = emu.Commands();
    // Proves the calibration command itself went out, not just that a box was shown.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CL"), commands.end());
}

TEST_F(HeadOnLineTest, IonEnergyWaitBoxNamesTheIonEnergy)
{
    kel::testkit::TimeoutScale fast(0.02);
    std::string line1;
    prompts.Expect(CHeadWaitDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                line1 = d.GetText(kLine1);
                EXPECT_TRUE(UiTest::PumpUntil(
                    [&]
                    {
                        d.Pump();
                        return !d.IsOpen();
                    }));
            });
    // Ion energy 0 must give the box a text about ion energy, not the electron-energy text.
    EXPECT_TRUE(line.SetIonEnergyWithProgress(0));
    EXPECT_NE(line1.find("ion energy"), std::string::npos) << line1;
    EXPECT_EQ(line1.find("Electron"), std::string::npos) << line1;
}

TEST_F(HeadOnLineTest, FilamentWarningContinueGoesOnWithTheFilamentOff)
{
    // The head reports the filament off while the warning is enabled. The dialog ticks 1002 and
    // picks 1001, continue without the filament.
    emu.SetSetting("FL", "0.00");
    line.m_bFilamentWarning = 1;
    prompts.Expect(CFilamentWarning::IDD)
        .Drive(
            [](DialogDriver& d)
            {
                d.Check(1002);
                d.Click(1001);
            });
    EXPECT_TRUE(line.EnsureFilamentOn());
    // Continuing without the filament sets m_bSkipOnce, and the ticked box turns the warning off
    // for later.
    EXPECT_EQ(line.m_bSkipOnce, 1);
    EXPECT_EQ(line.m_bFilamentWarning, 0); // the box was ticked
    // Only FL? queries may reach the head; any other FL command would switch the filament.
    for (const std::string& c : emu.Commands())
        EXPECT_TRUE(c.rfind("FL", 0) != 0 || c == "FL?") << c;
}

// MG 2.5 shows as 2500 and HV 1234 shows in 1093, with radio 1004 (off) checked. Switching on with
// 1005 sends the typed 1300, and switching back off leaves HV at 0.
TEST_F(HeadOnLineTest, CemDialogSwitchesTheHighVoltageOnTheHead)
{
    kel::testkit::TimeoutScale fast(0.02);
    emu.SetSetting("MO", "1");
    emu.SetSetting("FL", "1.00");
    emu.SetSetting("MV", "1234");
    emu.SetSetting("MG", "2.5");
    // Two wait boxes are expected, one for switching on and one for switching off.
    prompts.Expect(CHeadWaitDlg::IDD).Run().Times(2); // each closes itself on the head's status
    std::string highVoltageWhileOn;
    prompts.Expect(CCemDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(1093), "1234");
                EXPECT_EQ(d.GetText(1031), "2500");
                EXPECT_TRUE(d.IsChecked(1004));
                d.SetText(1093, "1300");
                d.Click(1005);
                EXPECT_TRUE(d.IsChecked(1005));
                // Read while the dialog is still open, so it holds the voltage in force while the
                // multiplier was on.
                highVoltageWhileOn = emu.Setting("HV");
                d.Click(1004);
                EXPECT_TRUE(d.IsChecked(1004));
                d.Click(IDOK);
            });
    EXPECT_TRUE(line.RunCemDialog());
    EXPECT_EQ(highVoltageWhileOn, "1300");
    EXPECT_EQ(emu.Setting("HV"), "0");
}

// A head whose current does not grow with the voltage: the adjustment climbs to its limit, and the
// multiplier must not stay on at the last voltage tried. Nothing here waits out a time: the head's
// own time-outs run on the real clock, where only a hang reaches them (scaled down, a busy machine
// reached them while the emulator's reply was on its way).
TEST_F(HeadOnLineTest, FailedGainAdjustmentLeavesTheHeadsMultiplierOffAtItsOwnVoltage)
{
    emu.SetSetting("MO", "1");
    emu.SetSetting("FL", "1.00");
    emu.SetSetting("MV", "1234");
    emu.SetSetting("MG", "1.0");
    // Prompt answers in order: No to the calibration question, then the adjustment dialog runs by
    // itself, then OK to the maximum-voltage notice.
    prompts.Expect("The detector should be calibrated").Reply(IDNO);
    prompts.Expect(CCemGainAdjustDlg::IDD).Run();
    prompts.Expect("CEM voltage has reached maximum value").Reply(IDOK);
    prompts.Expect(CCemDlg::IDD)
        .Drive(
            [&](DialogDriver& d)
            {
                d.Click(1194);
                EXPECT_TRUE(d.IsChecked(1004));
                // After the failed adjustment, the voltage field is back to the head's own 1234,
                // not the last voltage tried.
                EXPECT_EQ(d.GetText(1093), "1234");
                d.Click(IDCANCEL);
            });
    EXPECT_TRUE(line.RunCemDialog());
    EXPECT_EQ(emu.Setting("HV"), "0");
    // The stored CEM voltage must also stay at 1234.
    EXPECT_EQ(line.m_nCemVoltage, 1234);
    const std::vector<std::string> commands = emu.Commands();
    // With a step of 125 from 1060, the eleventh step is 1060 + 11 x 125 = 2435. The twelfth,
    // 2560, must never be sent, so the climb ends at 2435.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "HV2435"), commands.end()); // 1060 + k x 125
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "HV2560"), commands.end());
}
