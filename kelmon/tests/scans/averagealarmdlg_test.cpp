// The two modal set-up dialogs of the scans, run as a user would through scripted prompts: the
// averaging set-up against a scan's averaging operations, and the alarm set-up of one table
// channel. Each is filled from its model, refuses bad values with the focus on the field, writes
// its model on OK and leaves it alone on Cancel.
#include "OpenScan.h"
#include "model/AnalogData.h"
#include "model/TableData.h"
#include "scans/AnalogScan.h"
#include "scanui/AverageSetupDlg.h"
#include "scans/AveragingWeight.h"
#include "scanui/TableAlarmDlg.h"

#include "plotkit.h"
#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "testkit/DialogSteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

namespace
{

// Keeps a picture of a dialog as it stands, for a look at its layout.
void SavePicture(DialogDriver& d, const char* name)
{
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(
        kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()), std::string("screenshots/") + name));
}

// Each test starts from averaging values that differ from what the scripts enter (limit 40, depth
// 9, exponential, action "stop"). That way a value written back by OK, or kept by Cancel, can be
// told apart from the start.
class AverageSetupDlgTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // SetAveraging is never called here, so the enable box starts unchecked, as the first test
        // expects before it ticks it.
        m_scan.SetAveragingLimit(40);
        m_scan.SetAveragingDepth(9);
        m_scan.SetAveragingMode(2);
        m_scan.SetAveragingLimitAction(1);
    }
    // m_settings is declared before m_scan because members are built in declaration order and the
    // scan takes the settings' address.
    CAnalogData m_settings{kModeAnalog, nullptr, nullptr};
    CAnalogScan m_scan{&m_settings, nullptr, nullptr};
};

TEST_F(AverageSetupDlgTest, FilledFromTheScanAndOkWritesItBack)
{
    // The script is registered before EditScan opens the modal dialog. When IDD_AVERAGE_SETUP
    // appears, the lambda checks the filled fields, changes every one and clicks OK, so EditScan
    // returns IDOK.
    ScriptedPrompts prompts;
    prompts.Expect(IDD_AVERAGE_SETUP)
        .Drive(
            [](DialogDriver& d)
            {
                EXPECT_FALSE(d.IsChecked(IDC_AVERAGE_ENABLED));
                EXPECT_EQ(d.GetText(IDC_AVERAGE_LIMIT), "40");
                EXPECT_EQ(d.GetText(IDC_AVERAGE_DEPTH), "9");
                EXPECT_TRUE(d.IsChecked(IDC_AVERAGE_EXPONENTIAL));
                EXPECT_TRUE(d.IsChecked(IDC_AVERAGE_STOP));
                SavePicture(d, "average_setup.png");
                d.Check(IDC_AVERAGE_ENABLED);
                // Linear and Reset are read back below as mode 1 and limit action 2.
                d.Click(IDC_AVERAGE_LINEAR);
                d.Click(IDC_AVERAGE_RESET);
                // 32000 is the top of the limit's accepted range; 32001 is refused in the next
                // test.
                d.SetText(IDC_AVERAGE_LIMIT, "32000");
                d.SetText(IDC_AVERAGE_DEPTH, "5");
                d.Click(IDOK);
            });
    EXPECT_EQ(CAverageSetupDlg::EditScan(m_scan), IDOK);
    EXPECT_EQ(m_scan.IsAveragingOn(), 1);
    EXPECT_EQ(m_scan.GetAveragingLimit(), 32000);
    EXPECT_EQ(m_scan.GetAveragingDepth(), 5);
    EXPECT_EQ(m_scan.GetAveragingMode(), 1);
    EXPECT_EQ(m_scan.GetAveragingLimitAction(), 2);
    // The weight is a private field reached through OpenSpectrumScan. With depth 5 it must equal
    // InverseAveragingWeight(0.95, 5), so OK recomputes it from the new depth and does not only
    // store the depth.
    EXPECT_NEAR(kel::testkit::Field(m_scan, &kel::testkit::OpenSpectrumScan::m_fExponentialWeight),
                InverseAveragingWeight(0.95f, 5), 1e-6f)
        << "the analog scan takes the depth's weight";
}

TEST_F(AverageSetupDlgTest, RefusedValuesKeepTheDialogOpenOnTheField)
{
    // Each case puts one value just outside its range (depth 2 to 1000, limit 2 to 32000) or
    // leaves the limit empty. An empty limit gets the plain integer message instead of the range
    // message.
    const struct
    {
        int field;
        const char* text;
        const char* message;
    } cases[] = {{IDC_AVERAGE_DEPTH, "1", "Please enter an integer between 2 and 1000."},
                 {IDC_AVERAGE_DEPTH, "1001", "Please enter an integer between 2 and 1000."},
                 {IDC_AVERAGE_LIMIT, "1", "Please enter an integer between 2 and 32000."},
                 {IDC_AVERAGE_LIMIT, "32001", "Please enter an integer between 2 and 32000."},
                 {IDC_AVERAGE_LIMIT, "", "Please enter an integer."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh ScriptedPrompts in each pass holds only this case's message box (answered OK)
        // and dialog script, so nothing left over from one case is matched by the next.
        ScriptedPrompts prompts;
        prompts.Expect(c.message).Reply(IDOK);
        prompts.Expect(IDD_AVERAGE_SETUP)
            .Drive([&](DialogDriver& d) { kel::testkit::RefuseThenCancel(d, c.field, c.text); });
        EXPECT_EQ(CAverageSetupDlg::EditScan(m_scan), IDCANCEL);
        // After the refusal RefuseThenCancel cancels, so all of SetUp's values must still stand.
        EXPECT_EQ(m_scan.GetAveragingLimit(), 40);
        EXPECT_EQ(m_scan.GetAveragingDepth(), 9);
        EXPECT_EQ(m_scan.GetAveragingMode(), 2);
    }
}

// ---- Table alarm set-up --------------------------------------------------------------------------

class TableAlarmDlgTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The record keeps SetDefaults' levels and messages; only the channel number and the low
        // enable are forced, so the dialog's channel field reads "4" and the low box starts
        // unchecked.
        m_record.SetDefaults();
        m_record.m_number = 4;
        m_record.m_lowEnable = 0;
    }
    // Runs the dialog on the record as the channel dialog does, driven by script.
    // A message the script's OK should bring up is expected too.
    int Run(const std::function<void(DialogDriver&)>& script, const char* message = nullptr)
    {
        // prompts lives only for this call, so the script and any expected message box end when
        // DoModal returns.
        ScriptedPrompts prompts;
        if (message)
            prompts.Expect(message).Reply(IDOK);
        prompts.Expect(IDD_TABLE_ALARM).Drive(script);
        // A new dialog for each run; m_dlg is kept after DoModal so tests can read m_colors back
        // afterwards.
        m_dlg = std::make_unique<CTableAlarmDlg>();
        m_dlg->m_pRecord = &m_record;
        // The bound 1e12 is the upper end in the refused-value message ("between 0 and 1e+12"),
        // and 1e12 itself is accepted in the first test.
        m_dlg->m_fValueBound = 1e12f;
        m_dlg->m_strUnits = "mbar";
        // The combo selections read in the first test (high 4, high-high 12, low-low 9) and the
        // normal colour 0 come from this array, copied straight into the dialog.
        const int32_t colors[] = {0, 4, 1, 12, 9};
        std::memcpy(m_dlg->m_colors, colors, sizeof colors);
        return static_cast<int>(m_dlg->DoModal());
    }
    static int Sel(DialogDriver& d, int id)
    {
        // CB_GETCURSEL gives the selected item's index, or CB_ERR (-1) when nothing is selected.
        return static_cast<int>(::SendMessage(d.Item(id), CB_GETCURSEL, 0, 0));
    }

    CTableData m_record;
    std::unique_ptr<CTableAlarmDlg> m_dlg;
};

TEST_F(TableAlarmDlgTest, FilledFromTheRecordAndOkWritesItInPlace)
{
    const int result = Run(
        [](DialogDriver& d)
        {
            EXPECT_EQ(d.GetText(IDC_TALARM_CHANNEL), "4");
            EXPECT_EQ(d.GetText(IDC_TALARM_UNITS), "mbar");
            EXPECT_TRUE(d.IsChecked(IDC_TALARM_HIGH_ENABLE));
            EXPECT_FALSE(d.IsChecked(IDC_TALARM_LOW_ENABLE));
            EXPECT_EQ(d.GetText(IDC_TALARM_HIGHHIGH_MESSAGE), "EXTREME HIGH");
            // These texts are SetDefaults' high and low levels as the dialog prints them; the
            // refused-value test confirms the high level of 2.5e-4.
            EXPECT_EQ(d.GetText(IDC_TALARM_HIGH_VALUE), "0.00025");
            EXPECT_EQ(d.GetText(IDC_TALARM_LOW_VALUE), "1e-05");
            // Every colour combo lists kPaletteColors items, and each item's data is the RGB of
            // its palette index, checked here at index 5.
            EXPECT_EQ(::SendMessage(d.Item(IDC_TALARM_NORMAL_COLOR), CB_GETCOUNT, 0, 0),
                      CTableAlarmDlg::kPaletteColors);
            EXPECT_EQ(::SendMessage(d.Item(IDC_TALARM_NORMAL_COLOR), CB_GETITEMDATA, 5, 0),
                      static_cast<LRESULT>(WGGetRGBColor(5)));
            EXPECT_EQ(Sel(d, IDC_TALARM_HIGH_COLOR), 4);
            EXPECT_EQ(Sel(d, IDC_TALARM_HIGHHIGH_COLOR), 12);
            EXPECT_EQ(Sel(d, IDC_TALARM_LOWLOW_COLOR), 9);
            SavePicture(d, "table_alarm.png");
            // Every message field takes twelve characters and no more.
            for (int id : {IDC_TALARM_HIGHHIGH_MESSAGE, IDC_TALARM_HIGH_MESSAGE, IDC_TALARM_NORMAL_MESSAGE,
                           IDC_TALARM_LOW_MESSAGE, IDC_TALARM_LOWLOW_MESSAGE})
            {
                // The edit limit cuts thirteen characters to twelve. The high message keeps this
                // cut text on OK, as the record check below shows.
                d.SetText(id, "THIRTEEN CHRS");
                EXPECT_EQ(d.GetText(id), "THIRTEEN CHR") << id;
            }

            d.Check(IDC_TALARM_LOW_ENABLE);
            // Check with false clears the box, so the high-high enable is written as 0.
            d.Check(IDC_TALARM_HIGHHIGH_ENABLE, false);
            d.SetText(IDC_TALARM_HIGH_VALUE, "2e-6");
            // 1e12 equals the dialog's bound and is accepted; 2e12 is refused in the next test.
            d.SetText(IDC_TALARM_LOWLOW_VALUE, "1e12");
            d.SetText(IDC_TALARM_LOW_MESSAGE, "TWELVE CHARS"); // 12 characters, kept whole
            d.SetText(IDC_TALARM_NORMAL_MESSAGE, "OK");
            d.Select(IDC_TALARM_HIGH_COLOR, 19);
            d.Click(IDOK);
        });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_record.m_lowEnable, 1);
    EXPECT_EQ(m_record.m_highHighEnable, 0);
    EXPECT_FLOAT_EQ(m_record.m_highLevel, 2e-6f);
    EXPECT_FLOAT_EQ(m_record.m_lowLowLevel, 1e12f);
    EXPECT_STREQ(m_record.m_szLowMessage, "TWELVE CHARS");
    EXPECT_STREQ(m_record.m_szNormalMessage, "OK");
    EXPECT_STREQ(m_record.m_szHighMessage, "THIRTEEN CHR");
    EXPECT_EQ(m_dlg->m_colors[CTableAlarmDlg::kHigh], 19);
    // Only the high combo was changed, so the normal colour keeps its 0 from Run.
    EXPECT_EQ(m_dlg->m_colors[CTableAlarmDlg::kNormal], 0);
}

TEST_F(TableAlarmDlgTest, RefusedValuesKeepTheRecord)
{
    // One case for each way a level can fail: below zero, above the 1e12 bound, and not a number.
    // Each is cancelled after the message, so the record's default levels 2.5e-4 and 3.8e-4 must
    // remain.
    const struct
    {
        int field;
        const char* text;
        const char* message;
    } cases[] = {{IDC_TALARM_HIGH_VALUE, "-1e-9", "Please enter a number between 0 and 1e+12."},
                 {IDC_TALARM_HIGHHIGH_VALUE, "2e12", "Please enter a number between 0 and 1e+12."},
                 {IDC_TALARM_LOW_VALUE, "low", "Please enter a number."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const int result =
            Run([&](DialogDriver& d) { kel::testkit::RefuseThenCancel(d, c.field, c.text); }, c.message);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_FLOAT_EQ(m_record.m_highLevel, 2.5e-4f);
        EXPECT_FLOAT_EQ(m_record.m_highHighLevel, 3.8e-4f);
        EXPECT_STREQ(m_record.m_szHighMessage, "HIGH");
        // rfind with position 0 finds only a match at the start, so this checks that the normal
        // message still begins with "NORMAL".
        EXPECT_EQ(std::string(m_record.m_szNormalMessage).rfind("NORMAL", 0), 0u);
    }
}

TEST_F(TableAlarmDlgTest, CancelLeavesTheRecordAndTheColours)
{
    // A level, an enable box and a colour combo are all changed and then cancelled. Neither the
    // record nor m_colors may be written.
    const int result = Run(
        [](DialogDriver& d)
        {
            d.SetText(IDC_TALARM_HIGH_VALUE, "0.5");
            d.Check(IDC_TALARM_HIGH_ENABLE, false);
            d.Select(IDC_TALARM_NORMAL_COLOR, 3);
            d.Click(IDCANCEL);
        });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FLOAT_EQ(m_record.m_highLevel, 2.5e-4f);
    EXPECT_EQ(m_record.m_highEnable, 1);
    EXPECT_EQ(m_dlg->m_colors[CTableAlarmDlg::kNormal], 0);
}

} // namespace
