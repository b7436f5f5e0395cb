// The head's command set on the wire: the exact bytes of each operation, default forms, the JOV
// mass mapping, verify-by-echo, the no-response latch, data points and the stored settings.
#include "head_test_fixture.h"

#include "KelException.h"
#include "mfc/Archive.h"
#include "mfc/Exception.h"
#include "mfc/File.h"

#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

using headtest::Commands;
using headtest::HeadTest;
using kel::testkit::Field;
using kel::testkit::OpenHead;
using kel::testkit::TimeoutScale;

namespace
{

// One operation of the head layer paired with the command lines it must put on the wire, in order
// and without terminators; `run` gives the layer's BOOL result, which every case here expects to
// be true.
struct CommandCase
{
    const char* name;
    std::function<BOOL(CHead&)> run;
    Commands sent;
};

// Builds the exact wire form the emulator logs: each command followed by CR LF. For example
// {"MI5", "MI?"} gives "MI5\r\nMI?\r\n", and an empty list gives "".
std::string Bytes(const Commands& commands)
{
    std::string bytes;
    for (const std::string& c : commands)
        bytes += c + "\r\n";
    return bytes;
}

// Adds nothing to HeadTest; the head-command tests simply share the fixture under their own name.
class HeadCommandTest : public HeadTest
{
};

// Each case runs against a freshly cleared log, and its whole byte stream is compared, so an extra
// command, a missing verify query or a wrong number format all fail the case.
TEST_F(HeadCommandTest, EachOperationSendsItsExactBytes)
{
    ConnectHead();
    // Out-parameters shared by the query cases through capture by reference; only the bytes sent
    // are checked, never these values.
    int i = 0;
    float f = 0;
    // The table shows the layer's formats: 32767 selects the "*" default form; RS goes out as
    // value x 128 (1.0 -> "RS128.00"); MG as value / 1000; ST and SP as value x 1000 with four
    // decimals; setters that verify follow with their query; a count of -1 sends the bare scan
    // command.
    const CommandCase cases[] = {
        {"Initialize", [](CHead& h) { return h.Initialize(); }, {"IN0"}},
        {"Calibrate", [](CHead& h) { return h.Calibrate(); }, {"CL"}},
        {"Degas", [](CHead& h) { return h.Degas(); }, {"DG*"}},
        {"GetCemOption", [&](CHead& h) { return h.GetCemOption(i); }, {"CE?"}},
        {"QueryCemOption", [&](CHead& h) { return h.QueryCemOption(i); }, {"MO?"}},
        {"QueryHighVoltage", [&](CHead& h) { return h.QueryHighVoltage(i); }, {"HV?"}},
        {"SetMultiplierVoltage", [](CHead& h) { return h.SetMultiplierVoltage(1200); }, {"MV1200", "MV?"}},
        {"QueryMultiplierVoltage", [&](CHead& h) { return h.QueryMultiplierVoltage(i); }, {"MV?"}},
        {"SetMultiplierGain",
         [](CHead& h) { return h.SetMultiplierGain(2500000.0f); },
         {"MG2500.0000", "MG?"}},
        {"SetHighVoltage on", [](CHead& h) { return h.SetHighVoltage(1); }, {"HV1200"}},
        {"SetHighVoltage off", [](CHead& h) { return h.SetHighVoltage(0); }, {"HV0"}},
        {"HighVoltageOff", [](CHead& h) { return h.HighVoltageOff(); }, {"HV0"}},
        {"FilamentOn", [](CHead& h) { return h.FilamentOn(); }, {"FL1.00"}},
        {"FilamentOff", [](CHead& h) { return h.FilamentOff(); }, {"FL0.0"}},
        {"QueryEmissionCurrent", [&](CHead& h) { return h.QueryEmissionCurrent(f); }, {"FL?"}},
        {"SetIonEnergy", [](CHead& h) { return h.SetIonEnergy(0); }, {"IE0"}},
        {"SetElectronEnergy", [](CHead& h) { return h.SetElectronEnergy(70); }, {"EE70"}},
        {"SetFocusVoltage", [](CHead& h) { return h.SetFocusVoltage(90); }, {"VF90"}},
        {"SetIonEnergy default", [](CHead& h) { return h.SetIonEnergy(32767); }, {"IE*"}},
        {"SetElectronEnergy default", [](CHead& h) { return h.SetElectronEnergy(32767); }, {"EE*"}},
        {"SetFocusVoltage default", [](CHead& h) { return h.SetFocusVoltage(32767); }, {"VF*"}},
        {"QueryIonEnergy", [&](CHead& h) { return h.QueryIonEnergy(i); }, {"IE?"}},
        {"QueryElectronEnergy", [&](CHead& h) { return h.QueryElectronEnergy(i); }, {"EE?"}},
        {"QueryFocusVoltage", [&](CHead& h) { return h.QueryFocusVoltage(i); }, {"VF?"}},
        {"SetInitialMass", [](CHead& h) { return h.SetInitialMass(5); }, {"MI5", "MI?"}},
        {"SetInitialMass default", [](CHead& h) { return h.SetInitialMass(32767); }, {"MI*", "MI?"}},
        {"SetFinalMass", [](CHead& h) { return h.SetFinalMass(50); }, {"MF50", "MF?"}},
        {"SetFinalMass default", [](CHead& h) { return h.SetFinalMass(32767); }, {"MF*", "MF?"}},
        {"QueryInitialMass", [&](CHead& h) { return h.QueryInitialMass(i); }, {"MI?"}},
        {"QueryFinalMass", [&](CHead& h) { return h.QueryFinalMass(i); }, {"MF?"}},
        {"SetStepsPerAmu", [](CHead& h) { return h.SetStepsPerAmu(10); }, {"SA10", "SA?"}},
        {"SetStepsPerAmu default", [](CHead& h) { return h.SetStepsPerAmu(32767); }, {"SA*", "SA?"}},
        {"QueryStepsPerAmu", [&](CHead& h) { return h.QueryStepsPerAmu(i); }, {"SA?"}},
        {"SetNoiseFloor", [](CHead& h) { return h.SetNoiseFloor(3); }, {"NF3", "NF?"}},
        {"SetNoiseFloor default", [](CHead& h) { return h.SetNoiseFloor(32767); }, {"NF*", "NF?"}},
        {"QueryNoiseFloor", [&](CHead& h) { return h.QueryNoiseFloor(i); }, {"NF?"}},
        {"SetDI", [](CHead& h) { return h.SetDI(2); }, {"DI2", "DI?"}},
        {"SetDI default", [](CHead& h) { return h.SetDI(32767); }, {"DI*", "DI?"}},
        {"QueryDI", [&](CHead& h) { return h.QueryDI(i); }, {"DI?"}},
        {"QueryAP", [&](CHead& h) { return h.QueryAP(i); }, {"AP?"}},
        {"QueryHP", [&](CHead& h) { return h.QueryHP(i); }, {"HP?"}},
        {"SetRS", [](CHead& h) { return h.SetRS(1.0f); }, {"RS128.00", "RS?"}},
        {"SetRS default", [](CHead& h) { return h.SetRS(32767.0f); }, {"RS*", "RS?"}},
        {"QueryRS", [&](CHead& h) { return h.QueryRS(f); }, {"RS?"}},
        {"SetRI near zero", [](CHead& h) { return h.SetRI(0.00005f); }, {"RI0.00", "RI?"}},
        {"SetRI", [](CHead& h) { return h.SetRI(-1.25f); }, {"RI-1.25", "RI?"}},
        {"SetRI default", [](CHead& h) { return h.SetRI(32767.0f); }, {"RI*", "RI?"}},
        {"QueryRI", [&](CHead& h) { return h.QueryRI(f); }, {"RI?"}},
        {"SetDS", [](CHead& h) { return h.SetDS(0.5f); }, {"DS0.50", "DS?"}},
        {"SetDS near zero", [](CHead& h) { return h.SetDS(-0.00009f); }, {"DS0.00", "DS?"}},
        {"QueryDS", [&](CHead& h) { return h.QueryDS(f); }, {"DS?"}},
        {"QueryST", [&](CHead& h) { return h.QueryST(f); }, {"ST?"}},
        {"SetST", [](CHead& h) { return h.SetST(0.0125f); }, {"ST12.5000", "ST?"}},
        {"QuerySP", [&](CHead& h) { return h.QuerySP(f); }, {"SP?"}},
        {"SetSP", [](CHead& h) { return h.SetSP(0.1f); }, {"SP100.0000", "SP?"}},
        {"QueryXV", [&](CHead& h) { return h.QueryXV(2, f); }, {"XA2", "XV?"}},
        {"SetXV", [](CHead& h) { return h.SetXV(1, 5.5f); }, {"XA1", "XV5.5000"}},
        {"MeasureIB", [&](CHead& h) { return h.MeasureIB(f); }, {"IB?"}},
        {"MeasureMR", [&](CHead& h) { return h.MeasureMR(f); }, {"MR?"}},
        {"MeasureTotalPressure", [&](CHead& h) { return h.MeasureTotalPressure(f); }, {"TP?"}},
        {"MeasureSingleMass",
         [&](CHead& h) { return h.MeasureSingleMass(28, 4, f); },
         {"NF4", "NF?", "MR28"}},
        {"MeasureSingleMass keeps nf", [&](CHead& h) { return h.MeasureSingleMass(18, -1, f); }, {"MR18"}},
        {"StartSingleMass", [](CHead& h) { return h.StartSingleMass(44, 2); }, {"NF2", "NF?", "MR44"}},
        {"StartTotalPressure", [](CHead& h) { return h.StartTotalPressure(); }, {"TP?"}},
        {"StartAnalogScan", [](CHead& h) { return h.StartAnalogScan(3); }, {"SC3"}},
        {"StartAnalogScan bare", [](CHead& h) { return h.StartAnalogScan(-1); }, {"SC"}},
        {"StartAnalogScan zero", [](CHead& h) { return h.StartAnalogScan(0); }, {"SC0"}},
        {"StartHistogramScan", [](CHead& h) { return h.StartHistogramScan(3); }, {"HS3"}},
        {"StartHistogramScan bare", [](CHead& h) { return h.StartHistogramScan(-1); }, {"HS"}},
        {"StartHistogramScan zero", [](CHead& h) { return h.StartHistogramScan(0); }, {"HS0"}},
        {"EnableTotalPressure on", [](CHead& h) { return h.EnableTotalPressure(1); }, {"TP1"}},
        {"EnableTotalPressure off", [](CHead& h) { return h.EnableTotalPressure(0); }, {"TP0"}},
        {"QueryStatusByte", [&](CHead& h) { return h.QueryStatusByte(i); }, {"ER?"}},
        {"QueryEP", [&](CHead& h) { return h.QueryEP(i); }, {"EP?"}},
        {"QueryED", [&](CHead& h) { return h.QueryED(i); }, {"ED?"}},
        {"QueryEQ", [&](CHead& h) { return h.QueryEQ(i); }, {"EQ?"}},
        {"QueryEM", [&](CHead& h) { return h.QueryEM(i); }, {"EM?"}},
        {"QueryEF", [&](CHead& h) { return h.QueryEF(i); }, {"EF?"}},
        {"QueryEC", [&](CHead& h) { return h.QueryEC(i); }, {"EC?"}},
        // A healthy supply: the search only climbs from the mass range (200) in halving steps.
        {"CheckRfSupply",
         [](CHead& h) { return h.CheckRfSupply(); },
         {"MF?", "ML200", "AD0", "AD1", "ML300", "AD0", "AD1", "ML350", "AD0", "AD1", "ML383", "AD0", "AD1"}},
        {"SendRaw", [](CHead& h) { return h.SendRaw("XY7"); }, {"XY7"}},
        {"Query",
         [](CHead& h)
         {
             // Receives the head's answer; this case only checks that "AB?" was sent.
             CString reply;
             return h.Query("AB?", reply);
         },
         {"AB?"}},
    };
    // A CEM is needed for the gain to go to the head; the multiplier voltage HV sends is the one set.
    head.m_bCemPresent = 1;
    // The cases share one line and one emulator, so their order matters only through what each
    // leaves behind, which Sync clears.
    for (const CommandCase& c : cases)
    {
        // Names the failing case, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        // Empties the emulator's log so the comparison sees only this case's commands.
        ClearLog();
        EXPECT_TRUE(c.run(head));
        // Received is given the expected bytes, and what it returns must match them exactly.
        EXPECT_EQ(Received(Bytes(c.sent)), Bytes(c.sent));
        // Settles the line after each case before the next one clears the log.
        Sync();
    }
    // No case may have raised a message box; any box would be an unscripted prompt.
    EXPECT_TRUE(prompts.Prompts().empty());
}

// Replies go through the inverse of the send scaling. RS "256.00" / 128 = 2.0; ST "12.5" / 1000 =
// 0.0125, which is also kept as the total sensitivity; SP "250" / 1000 = 0.25, which becomes the
// current sensitivity.
TEST_F(HeadCommandTest, RepliesAreScaledAndKept)
{
    ConnectHead();
    emu.SetSetting("RS", "256.00");
    emu.SetSetting("ST", "12.5");
    emu.SetSetting("SP", "250");
    emu.SetSetting("MG", "1500.0");
    emu.SetSetting("MV", "1850");
    // A value of 150 characters, used below to check that an over-long reply is refused.
    emu.SetSetting("NF", std::string(150, '7')); // a reply longer than any value needs
    float f = 0;
    int n = 0;
    ASSERT_TRUE(head.QueryRS(f));
    EXPECT_FLOAT_EQ(f, 2.0f);
    ASSERT_TRUE(head.QueryST(f));
    EXPECT_FLOAT_EQ(f, 0.0125f);
    EXPECT_FLOAT_EQ(head.m_fTotalSensitivity, 0.0125f);
    ASSERT_TRUE(head.QuerySP(f));
    EXPECT_FLOAT_EQ(head.GetSensitivity(), 0.25f);

    // Without a CEM the gain is 1 and the head is not asked.
    head.m_bCemPresent = 0;
    // Without a CEM the gain is answered locally: 1.0, and the empty log proves nothing went to
    // the head.
    ClearLog();
    ASSERT_TRUE(head.QueryMultiplierGain(f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_EQ(emu.Received(), "");
    head.m_bCemPresent = 1;
    // With a CEM the reply "1500.0" is scaled by 1000 to 1500000.
    ASSERT_TRUE(head.QueryMultiplierGain(f));
    EXPECT_FLOAT_EQ(f, 1500000.0f);
    // The queried voltage is also stored in m_nCemVoltage.
    ASSERT_TRUE(head.QueryMultiplierVoltage(n));
    EXPECT_EQ(head.m_nCemVoltage, 1850);

    // A reply longer than any value needs is no value: refused, and the line comes back in step.
    EXPECT_FALSE(head.QueryNoiseFloor(n));
    // The refused reply must not leave the line out of step for the total-pressure query that
    // follows.
    Sync();

    // The total-pressure word comes back unscaled as a float (-5 -> -5.0) and is also kept as the
    // last data point.
    emu.SetTotalPressureWord(-5);
    ASSERT_TRUE(head.MeasureTotalPressure(f));
    EXPECT_EQ(f, -5.0f);
    int last = 0;
    head.GetLastDataPoint(last);
    EXPECT_EQ(last, -5);
    // The ion-current word is scaled by 1e-15: 2000 -> 2000e-15.
    emu.SetIonCurrentWord(2000);
    ASSERT_TRUE(head.MeasureIB(f));
    EXPECT_FLOAT_EQ(f, 2000e-15f);
}

// Identified as JOV, the head maps masses as m x 35 + 1 (2 -> 71, 100 -> 3501) and steps per amu
// as s / 35 truncated (71 -> 2). The check for the default form is made on the mapped value, so
// 32767 is sent as 32767 x 35 + 1 = 1146846, not "*".
TEST_F(HeadCommandTest, JovHeadMapsMassesAndStepsAndPicksTheDefaultFormOnTheMappedValue)
{
    emu.SetId("ZOLJOV100VER1.02SN12345");
    ConnectHead();
    ASSERT_EQ(head.GetHeadFamily(), HEAD_FAMILY_JOV);
    const CommandCase cases[] = {
        {"SetInitialMass", [](CHead& h) { return h.SetInitialMass(2); }, {"MI71", "MI?"}},
        {"SetFinalMass", [](CHead& h) { return h.SetFinalMass(100); }, {"MF3501", "MF?"}},
        {"SetStepsPerAmu", [](CHead& h) { return h.SetStepsPerAmu(71); }, {"SA2", "SA?"}},
        {"SetInitialMass 32767", [](CHead& h) { return h.SetInitialMass(32767); }, {"MI1146846", "MI?"}},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        EXPECT_TRUE(c.run(head));
        EXPECT_EQ(Received(Bytes(c.sent)), Bytes(c.sent));
    }
    // Queries map back as (reply - 1) / 35 truncated for masses, and as reply x 35 for steps.
    emu.SetSetting("MI", "106"); // (106 - 1) / 35 = 3
    emu.SetSetting("MF", "140"); // 139 / 35 = 3.97, truncated
    emu.SetSetting("SA", "3");
    int v = 0;
    ASSERT_TRUE(head.QueryInitialMass(v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(head.QueryFinalMass(v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(head.QueryStepsPerAmu(v));
    EXPECT_EQ(v, 105);
    // Replies and values beyond what the mapping can hold saturate instead of overflowing.
    emu.SetSetting("SA", "99999999");
    emu.SetSetting("MI", "-2147483648");
    ASSERT_TRUE(head.QueryStepsPerAmu(v));
    EXPECT_EQ(v, INT_MAX);
    ASSERT_TRUE(head.QueryInitialMass(v));
    EXPECT_EQ(v, (INT_MIN - 1LL) / 35);
    ClearLog();
    // INT_MAX x 35 + 1 cannot be held, so the sent mass saturates at INT_MAX. The emulator echoes
    // it unchanged, which lets the verify pass.
    EXPECT_TRUE(head.SetFinalMass(INT_MAX)); // the emulator echoes what it was sent
    EXPECT_EQ(emu.Commands().front(), "MF" + std::to_string(INT_MAX));
    // On this JOV head the scaled constants are 10 x 35 = 350 and 25 x 35 = 875.
    EXPECT_EQ(head.GetScaled10(), 350);
    EXPECT_EQ(head.GetScaled25(), 875);
}

// After every setter a DI? must read the stored 77. A reply the setter left unread, such as a
// status byte or an echo, would be taken as DI's answer and fail the comparison.
TEST_F(HeadCommandTest, NoSetterLeavesAReplyThatAnswersTheNextQuery)
{
    ConnectHead();
    emu.SetSetting("DI", "77");
    head.m_bCemPresent = 1;
    const struct
    {
        const char* name;
        std::function<BOOL(CHead&)> set;
    } cases[] = {
        // Answered by a completion status, which nobody reads here.
        {"IE", [](CHead& h) { return h.SetIonEnergy(0); }},
        {"IE*", [](CHead& h) { return h.SetIonEnergy(32767); }},
        {"EE", [](CHead& h) { return h.SetElectronEnergy(35); }},
        {"VF", [](CHead& h) { return h.SetFocusVoltage(80); }},
        {"FL on", [](CHead& h) { return h.FilamentOn(); }},
        {"FL off", [](CHead& h) { return h.FilamentOff(); }},
        {"HV on", [](CHead& h) { return h.SetHighVoltage(1); }},
        {"HV off", [](CHead& h) { return h.HighVoltageOff(); }},
        {"IN", [](CHead& h) { return h.Initialize(); }},
        {"CL", [](CHead& h) { return h.Calibrate(); }},
        {"DG", [](CHead& h) { return h.Degas(); }},
        {"two in a row", [](CHead& h) { return h.SetIonEnergy(1) && h.SetElectronEnergy(70); }},
        // A wait box closed before the head answered leaves the status behind too.
        {"IE, wait box closed at once",
         [this](CHead& h)
         {
             // Zero polls closes the wait box before any reply; the old count is put back so later
             // cases keep the fixture's behaviour.
             const int polls = dialogs.waitBoxPolls;
             dialogs.waitBoxPolls = 0;
             const BOOL ok = h.SetIonEnergyWithProgress(1);
             dialogs.waitBoxPolls = polls;
             return ok;
         }},
        // Answered by their echo, which the setter reads.
        {"MI", [](CHead& h) { return h.SetInitialMass(5); }},
        {"DI", [](CHead& h) { return h.SetDI(77); }},
        {"RS", [](CHead& h) { return h.SetRS(1.0f); }},
        {"MV", [](CHead& h) { return h.SetMultiplierVoltage(1200); }},
        {"MG", [](CHead& h) { return h.SetMultiplierGain(2000.0f); }},
        {"ST", [](CHead& h) { return h.SetST(0.02f); }},
        {"SP", [](CHead& h) { return h.SetSP(0.1f); }},
        // Not answered at all.
        {"XV", [](CHead& h) { return h.SetXV(1, 5.5f); }},
        {"TP", [](CHead& h) { return h.EnableTotalPressure(1); }},
    };
    // Each case runs on the line the previous one left, so a leftover reply from any case shows up
    // in the DI? that follows it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.set(head));
        int di = 0;
        ASSERT_TRUE(head.QueryDI(di));
        EXPECT_EQ(di, 77);
    }
    // None of these setters may raise a box on the way.
    EXPECT_TRUE(prompts.Prompts().empty());
}

// With IE silenced once and time-outs cut to 2%, the status never comes. The setter still succeeds
// without a box, and the following DI? gets its own answer.
TEST_F(HeadCommandTest, AStatusThatNeverComesIsGivenUpWithoutAskingAndTheNextQueryAnswers)
{
    ConnectHead();
    TimeoutScale fast(0.02);
    emu.SetSetting("DI", "77");
    emu.Silence("IE", 1);
    ASSERT_TRUE(head.SetIonEnergy(0));
    int di = 0;
    ASSERT_TRUE(head.QueryDI(di));
    EXPECT_EQ(di, 77);
    EXPECT_TRUE(prompts.Prompts().empty());

    // A status read by its owner is not waited for again.
    ASSERT_TRUE(head.SetIonEnergy(1));
    int status = -1;
    ASSERT_TRUE(head.ReadIntReply(status));
    EXPECT_EQ(status, 0);
    ClearLog();
    ASSERT_TRUE(head.QueryDI(di));
    EXPECT_EQ(di, 77);
    EXPECT_EQ(emu.Commands(), Commands{"DI?"});
}

// One wrong echo given by the emulator and how the setter must react to it.
struct EchoCase
{
    const char* name;
    // Two-letter command name given to SetEchoFault.
    const char* letters;
    const char* wrongEcho;
    std::function<BOOL(CHead&)> set;
    // Reply to the "Failed to confirm" box; 0 means no box is scripted for the case.
    int answer;    // to the confirm box; 0: no box expected
    BOOL expected; // the setter's result
    // Commands the emulator logs for the case, including one sent to resynchronise when the
    // previous case left the line out of step.
    size_t sentCommands;
};

TEST_F(HeadCommandTest, VerifiedSettersCompareTheEcho)
{
    ConnectHead();
    // The table shows the comparison rule: an echo with fewer decimals passes when the sent value
    // rounds to it (1.2346 -> 1.235, -0.26 -> -0.3, 128.00 -> 128), and a mismatch in any digit
    // the echo carries fails (1.234, -0.2, 2.0001).
    const EchoCase cases[] = {
        // A wrong echo asks; Retry sends again, on a line resynchronised first (the wrong echo may
        // be a line the head sent unasked, the right one still to come), and the right echo then
        // passes.
        {"int retry", "MI", "7", [](CHead& h) { return h.SetInitialMass(5); }, IDRETRY, 1, 5},
        {"int cancel", "NF", "2", [](CHead& h) { return h.SetNoiseFloor(3); }, IDCANCEL, 0, 2},
        // The echo is read as a number: leading characters alone do not confirm it. A wrong echo,
        // integer or not, puts the line out of step: the case after it resynchronises first.
        {"RS 128.5 for 128.00", "RS", "128.5", [](CHead& h) { return h.SetRS(1.0f); }, IDCANCEL, 0, 3},
        {"RS 128 for 128.00", "RS", "128", [](CHead& h) { return h.SetRS(1.0f); }, 0, 1, 3},
        {"RS 129 for 128.00", "RS", "129", [](CHead& h) { return h.SetRS(1.0f); }, IDCANCEL, 0, 2},
        {"ST 12.54 for 12.5000", "ST", "12.54", [](CHead& h) { return h.SetST(0.0125f); }, IDCANCEL, 0, 3},
        {"ST 1.235 for 1.2346", "ST", "1.235", [](CHead& h) { return h.SetST(0.0012346f); }, 0, 1, 3},
        {"ST 1.234 for 1.2346", "ST", "1.234", [](CHead& h) { return h.SetST(0.0012346f); }, IDCANCEL, 0, 2},
        {"RI -0.3 for -0.26", "RI", "-0.3", [](CHead& h) { return h.SetRI(-0.26f); }, 0, 1, 3},
        {"RI -0.2 for -0.26", "RI", "-0.2", [](CHead& h) { return h.SetRI(-0.26f); }, IDCANCEL, 0, 2},
        {"MG 2.0001 for 2.0000", "MG", "2.0001", [](CHead& h) { return h.SetMultiplierGain(2000.0f); },
         IDCANCEL, 0, 3},
        {"MV garbage", "MV", "x1200", [](CHead& h) { return h.SetMultiplierVoltage(1200); }, IDCANCEL, 0, 3},
        {"SP off by 0.01", "SP", "100.01", [](CHead& h) { return h.SetSP(0.1f); }, IDCANCEL, 0, 3},
        // The default form is taken whatever the head echoes.
        {"default form", "MI", "99", [](CHead& h) { return h.SetInitialMass(32767); }, 0, 1, 3},
    };
    // Cases share the line, so the command counts depend on the order: a case that follows a
    // rejected echo counts one extra command.
    for (const EchoCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Scripted box expectations for this case alone.
        kel::testkit::ScriptedPrompts local;
        if (c.answer)
            local.Expect("Failed to confirm new parameter setting").Reply(c.answer);
        // The fault is used once, so after a Retry the second verify sees the right echo.
        emu.SetEchoFault(c.letters, c.wrongEcho, 1);
        ClearLog();
        EXPECT_EQ(c.set(head), c.expected);
        EXPECT_EQ(emu.Commands().size(), c.sentCommands);
    }
}

// Once the user cancels a timed-out query, later queries fail without sending anything (the log
// stays empty). Only Disconnect followed by a new connection clears this.
TEST_F(HeadCommandTest, AQueryThatGaveUpFailsEveryLaterQueryUntilDisconnect)
{
    ConnectHead();
    TimeoutScale fast(0.02);
    emu.Silence("NF?", 1);
    prompts.Expect("timed out during a status query").Reply(IDCANCEL);
    int v = 0;
    EXPECT_FALSE(head.QueryNoiseFloor(v));

    ClearLog();
    EXPECT_FALSE(head.QueryDI(v));
    EXPECT_FALSE(head.QueryAP(v));
    EXPECT_EQ(emu.Received(), "");

    head.Disconnect();
    ConnectHead();
    EXPECT_TRUE(head.QueryDI(v));
}

// A failed state query sets the out-value to 0 and clears the cached state, whether it failed
// because the user cancelled or because there is no line. Values read earlier are not kept.
TEST_F(HeadCommandTest, AStateThatCannotBeReadIsKeptAsOff)
{
    ConnectHead();
    emu.SetSetting("FL", "1.00");
    emu.SetSetting("HV", "1200");
    int on = 0;
    ASSERT_TRUE(head.IsFilamentOn(on));
    ASSERT_TRUE(head.IsHighVoltageOn(on));
    ASSERT_TRUE(head.GetFilamentState());
    ASSERT_TRUE(head.GetHighVoltageState());

    // A query the user gave up on, and one without a line: neither keeps what was read before.
    TimeoutScale fast(0.02);
    emu.Silence("FL?", 1);
    prompts.Expect("timed out during a status query").Reply(IDCANCEL);
    on = 1;
    EXPECT_FALSE(head.IsFilamentOn(on));
    EXPECT_EQ(on, 0);
    EXPECT_FALSE(head.GetFilamentState());
    head.Disconnect();
    on = 1;
    EXPECT_FALSE(head.IsHighVoltageOn(on));
    EXPECT_EQ(on, 0);
    EXPECT_FALSE(head.GetHighVoltageState());
}

// With Retry the query is sent again and its answer 6 is returned; the last logged command is the
// repeated "DI?".
TEST_F(HeadCommandTest, ATimeOutAnsweredRetryAsksAgain)
{
    ConnectHead();
    TimeoutScale fast(0.02);
    emu.Silence("DI?", 1);
    emu.SetSetting("DI", "6");
    prompts.Expect("timed out during a status query").Reply(IDRETRY);
    int v = 0;
    EXPECT_TRUE(head.QueryDI(v));
    EXPECT_EQ(v, 6);
    EXPECT_EQ(emu.Commands().back(), "DI?");
}

// Single-mass, pressure and plain data-point time-outs each show their own box text. Retry on the
// single mass resends MR28, and Cancel makes the reads fail.
TEST_F(HeadCommandTest, DataPointTimeOutsUseTheirOwnBoxesAndRetryResends)
{
    ConnectHead();
    TimeoutScale fast(0.1);
    float f = 0;
    emu.Silence("MR28", 1);
    prompts.Expect("single mass current measurement").Reply(IDRETRY);
    EXPECT_TRUE(head.MeasureSingleMass(28, -1, f));
    emu.Silence("TP?", 1);
    prompts.Expect("during a Pressure query").Reply(IDCANCEL);
    EXPECT_FALSE(head.MeasureTotalPressure(f));
    prompts.Expect("Data aquisition timeout.").Reply(IDCANCEL);
    EXPECT_FALSE(head.ReadDataPoint(f));
}

// WaitForBytes(400) makes sure the five sweeps are under way before StopScan. The emulator then
// logs SC5 and MR0, and once the line is synced no byte comes within 50 ms.
TEST_F(HeadCommandTest, StopScanDrainsARunningScan)
{
    ConnectHead();
    emu.SetSetting("MI", "1");
    emu.SetSetting("MF", "100");
    emu.SetSetting("SA", "10");
    ClearLog();
    ASSERT_TRUE(head.StartAnalogScan(5));
    ASSERT_TRUE(head.WaitForBytes(400, 3000));
    EXPECT_TRUE(head.StopScan());
    ASSERT_TRUE(emu.WaitForCommands(2));
    EXPECT_EQ(emu.Commands(), (Commands{"SC5", "MR0"}));
    // The head stopped sending: after the marker nothing more comes.
    Sync();
    EXPECT_FALSE(head.WaitForBytes(1, 50));
    // The line answers normal queries again after the drain.
    emu.SetSetting("DI", "4");
    int v = 0;
    ASSERT_TRUE(head.QueryDI(v));
    EXPECT_EQ(v, 4);
}

// The unread reply "4711\r" is 5 bytes, which WaitForBytes(5) waits for. A start with count 0
// purges it; a bare start or a non-zero count leaves it readable.
TEST_F(HeadCommandTest, AScanStartedAtZeroDropsStaleRepliesAndOtherCountsKeepThem)
{
    ConnectHead();
    const struct
    {
        const char* name;
        std::function<BOOL(CHead&)> start;
        bool purges;
    } cases[] = {
        {"SC0", [](CHead& h) { return h.StartAnalogScan(0); }, true},
        {"HS0", [](CHead& h) { return h.StartHistogramScan(0); }, true},
        {"SC", [](CHead& h) { return h.StartAnalogScan(-1); }, false},
        {"HS2", [](CHead& h) { return h.StartHistogramScan(2); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sync();
        emu.SetSetting("ZS", "4711");
        ClearLog();
        // A reply nobody read yet is waiting when the scan starts.
        ASSERT_TRUE(head.SendRaw("ZS?"));
        ASSERT_TRUE(head.WaitForBytes(5, 3000));
        ASSERT_TRUE(c.start(head));
        ASSERT_TRUE(emu.WaitForCommands(2));
        if (c.purges)
            EXPECT_EQ(head.GetBytesWaiting(), 0);
        else
        {
            char line[101] = {};
            ASSERT_GT(head.GetComm()->ReadLine(line, 3000), 0);
            EXPECT_STREQ(line, "4711\r");
        }
    }
}

// No ConnectHead here, so every operation fails at once and raises no box. GetBytesWaiting gives
// 0, and IsReady still reports true.
TEST_F(HeadCommandTest, WithoutALineEveryOperationFailsAtOnce)
{
    int i = 0;
    float f = 0;
    CString s;
    EXPECT_FALSE(head.QueryNoiseFloor(i));
    EXPECT_FALSE(head.SetInitialMass(5));
    EXPECT_FALSE(head.MeasureTotalPressure(f));
    EXPECT_FALSE(head.StopScan());
    EXPECT_FALSE(head.CheckErrors());
    EXPECT_FALSE(head.GetModelString(s));
    EXPECT_FALSE(head.IdentifyHead());
    EXPECT_FALSE(head.SetXV(1, 5.0f));
    EXPECT_EQ(head.GetBytesWaiting(), 0);
    EXPECT_TRUE(head.IsReady());
    EXPECT_FALSE(head.StartTotalPressure());
    EXPECT_TRUE(prompts.Prompts().empty());

    // Steps that asked for exceptions get one.
    head.SetThrowOnError(1);
    try
    {
        head.StartTotalPressure();
        ADD_FAILURE() << "no exception";
    }
    catch (CKelException* e)
    {
        e->Delete();
    }
}

// 0, 0.00001 and -3 lie below 0.0001 and 100001 lies above 99999.9999; each raises the range box
// and nothing reaches the head.
TEST_F(HeadCommandTest, SetXVRefusesValuesOutsideItsRange)
{
    ConnectHead();
    for (float bad : {0.0f, 0.00001f, 100001.0f, -3.0f})
    {
        SCOPED_TRACE(bad);
        prompts.Expect("outside range 99999.9999 to 0.0001").Reply(IDOK);
        ClearLog();
        EXPECT_FALSE(head.SetXV(2, bad));
        EXPECT_EQ(emu.Received(), "");
    }
}

// On a DUX head QueryST answers 0 without asking, SetST sends nothing and Degas fails. SetSP
// writes through XA with preset index 1 -> XA2, and the value goes out x 1e6 (0.0002 ->
// "XV200.0000") before its read-back.
TEST_F(HeadCommandTest, DuxHeadKeepsSensitivitiesInItsPresetSlot)
{
    emu.SetId("ZOLDUX100VER1.02SN12345");
    ConnectHead();
    ASSERT_EQ(head.GetHeadFamily(), HEAD_FAMILY_DUX);
    ClearLog();
    float f = 1;
    EXPECT_TRUE(head.QueryST(f)); // DUX heads have no total sensitivity to ask
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(head.SetST(0.5f));
    EXPECT_EQ(emu.Received(), "");

    head.m_nPresetIndex = 1;
    EXPECT_TRUE(head.SetSP(0.0002f));
    const std::string dux = Bytes({"XA2", "XV200.0000", "XA2", "XV?"});
    EXPECT_EQ(Received(dux), dux);
    EXPECT_FLOAT_EQ(head.GetSensitivity(), 0.0002f);
    EXPECT_FALSE(head.Degas());
}

// Each case sets family and preset directly and checks both limit checks for kinds 0 and 1.
TEST_F(HeadCommandTest, SensitivityLimitsByFamilyAndKind)
{
    struct Case
    {
        int family, preset, kind;
        float value;
        BOOL high, low;
    } cases[] = {
        {HEAD_FAMILY_KEL, 4, 0, 0.0004f, 1, 0},  {HEAD_FAMILY_KEL, 4, 0, 0.000005f, 0, 1},
        {HEAD_FAMILY_KEL, 4, 1, 0.0002f, 1, 0},  {HEAD_FAMILY_KEL, 4, 1, 0.0000001f, 0, 1},
        {HEAD_FAMILY_JOV, 4, 0, 0.0001f, 0, 0},  {HEAD_FAMILY_DUX, 0, 1, 0.00002f, 1, 0},
        {HEAD_FAMILY_DUX, 2, 0, 0.00002f, 0, 0}, {HEAD_FAMILY_DUX, 3, 0, 0.0000005f, 0, 1},
    };
    for (const Case& c : cases)
    {
        head.m_nFamily = c.family;
        head.m_nPresetIndex = c.preset;
        EXPECT_EQ(head.IsSensitivityTooHigh(c.kind, c.value), c.high) << c.family << " " << c.value;
        EXPECT_EQ(head.IsSensitivityTooLow(c.kind, c.value), c.low) << c.family << " " << c.value;
    }
    // Any other kind carries its own limit as float bits.
    head.m_nFamily = HEAD_FAMILY_KEL;
    // Any other kind is read as the limit's float bits: 0.5f as int, so 0.6 is too high and not
    // too low.
    const int limit = std::bit_cast<int>(0.5f);
    EXPECT_TRUE(head.IsSensitivityTooHigh(limit, 0.6f));
    EXPECT_FALSE(head.IsSensitivityTooLow(limit, 0.6f));
}

// The base unit is 1/675 s (0.0014814815 s). Noise floors outside the table (-1, 9, 1000) and 0
// steps per amu must still give finite times.
TEST_F(HeadCommandTest, ScanTimeEstimatesStayFiniteForOddSettings)
{
    // One noise-floor-0 point: ((1350/10 + 0.5) x 7 + 675 + 1) / 675 + 0.004 s.
    EXPECT_NEAR(head.EstimatePointTime(0), ((135.5 * 7 + 675 + 1) * 0.0014814815) + 0.004, 1e-9);
    for (int nf : {-1, 9, 1000})
        EXPECT_TRUE(std::isfinite(head.EstimatePointTime(nf))) << nf;
    EXPECT_TRUE(std::isfinite(head.EstimateAnalogScanTime(1, 100, 0, 3)));
    // 21 points of masses 1..3 at 10 steps, noise floor 1: (21 x (675/10 + 0.5) + 675 + 1) / 675 s,
    // plus the noise-floor-8 entry in ms.
    EXPECT_NEAR(head.EstimateAnalogScanTime(1, 3, 10, 1), (21 * 68.0 + 676) * 0.0014814815 + 0.002, 1e-9);
    EXPECT_GT(head.EstimateAnalogScanTime(1, 100, 10, 3), head.EstimateAnalogScanTime(1, 50, 10, 3));
    EXPECT_NEAR(head.EstimateHistogramScanTime(1, 10, 8), 24 * 0.7 * 10 * 0.0014814815, 1e-9);
}

TEST_F(HeadCommandTest, SettingsReportText)
{
    CString report;
    head.m_nIonEnergy = 0;
    ASSERT_TRUE(head.FormatSettingsReport(report));
    EXPECT_STREQ(report,
                 "Focus Voltage, 90, Volts \nIon Energy, LOW \nElectron Energy, 70, eV \nCEM Voltage, "
                 "1000, Volts\nCEM Gain, 1.00E+06 \nSensitivity Factor, 1.00E-01 \nFilament Current, "
                 "1.00, mAmps\n");
}

// ---------------------------------------------------------------------------------------------
// Stored settings

std::vector<BYTE> Store(CHead& head)
{
    // The archive lives in an inner scope and is closed explicitly, so everything has been written
    // to the memory file before its length is read.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&head);
        ar.Close();
    }
    // The file is rewound and its whole content copied into a vector that the caller owns.
    const UINT size = UINT(file.GetLength());
    std::vector<BYTE> bytes(size);
    file.SeekToBegin();
    file.Read(bytes.data(), size);
    return bytes;
}

std::unique_ptr<CHead> Load(std::vector<BYTE> bytes)
{
    // `bytes` is taken by value, so the buffer the memory file reads stays alive until loading
    // ends.
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CHead* head = nullptr;
    // Reading through a base pointer creates the object from the class recorded in the stream; the
    // unique_ptr then owns it.
    ar >> head;
    return std::unique_ptr<CHead>(head);
}

// Each stored field is set to a value that differs from its default, then compared after a store
// and load.
TEST(HeadArchive, RoundTripKeepsEveryStoredField)
{
    OpenHead head;
    head.m_nPort = 10; // COM11
    head.m_nGainMass = 40;
    head.m_bHighVoltageOn = 1;
    head.m_nPresetIndex = 2;
    head.m_nFamily = HEAD_FAMILY_DUX;
    head.m_nStoredInt[0] = 7;
    head.m_nStoredInt[2] = -9;
    head.m_fStoredFloat[1] = 2.5f;
    head.m_fStoredFloat[4] = -1e-7f;
    head.m_strStored[0] = "first";
    // A 300-character string checks that long strings survive the round trip intact.
    head.m_strStored[4] = CString('x', 300);

    std::unique_ptr<CHead> copy = Load(Store(head));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(CHead));
    EXPECT_EQ(copy->GetPort(), 10);
    EXPECT_EQ(copy->GetGainMass(), 40);
    // The high-voltage state at storing time is loaded back as the request field.
    EXPECT_EQ(Field(*copy, &OpenHead::m_nHighVoltageRequest), 1); // the state at storing time
    EXPECT_EQ(copy->GetPresetIndex(), 2);
    EXPECT_EQ(copy->GetHeadFamily(), HEAD_FAMILY_DUX);
    EXPECT_EQ(Field(*copy, &OpenHead::m_nStoredInt)[0], 7);
    EXPECT_EQ(Field(*copy, &OpenHead::m_nStoredInt)[2], -9);
    EXPECT_EQ(Field(*copy, &OpenHead::m_fStoredFloat)[1], 2.5f);
    EXPECT_EQ(Field(*copy, &OpenHead::m_fStoredFloat)[4], -1e-7f);
    EXPECT_STREQ(Field(*copy, &OpenHead::m_strStored)[0], "first");
    EXPECT_EQ(Field(*copy, &OpenHead::m_strStored)[4].GetLength(), 300);
    // A loaded head is never connected, even though the stored one was open.
    EXPECT_FALSE(copy->IsConnected());
}

// A preset outside 0..4 (-1, 5) loads as 4, and an unknown family (-2, 7) loads as 0, while family
// 3 is kept. Ports 0, 3, 12 and 9999 load; -1 and 10001 throw badIndex.
TEST(HeadArchive, LoadingRepairsFieldsAndRefusesImpossiblePorts)
{
    struct Case
    {
        int port, preset, family;
        int wantPreset, wantFamily;
        bool throws;
    } cases[] = {
        // The last: a head never identified (family 3) stays so.
        {0, 4, 0, 4, 0, false},  {12, 2, 1, 2, 1, false}, {9999, 0, 2, 0, 2, false}, {3, -1, 7, 4, 0, false},
        {3, 5, -2, 4, 0, false}, {-1, 0, 0, 0, 0, true},  {10001, 0, 0, 0, 0, true}, {3, 0, 3, 0, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        OpenHead head;
        head.m_nPort = c.port;
        head.m_nPresetIndex = c.preset;
        head.m_nFamily = c.family;
        // Stores a head with the raw field values and checks how loading treats them.
        const std::vector<BYTE> bytes = Store(head);
        if (c.throws)
        {
            try
            {
                Load(bytes);
                ADD_FAILURE() << "no exception";
            }
            catch (CArchiveException* e)
            {
                EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
                e->Delete();
            }
            continue;
        }
        std::unique_ptr<CHead> copy = Load(bytes);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetPort(), c.port);
        EXPECT_EQ(copy->GetPresetIndex(), c.wantPreset);
        EXPECT_EQ(copy->GetHeadFamily(), c.wantFamily);
    }
}

} // namespace
