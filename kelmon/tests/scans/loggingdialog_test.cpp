// The logging dialogs, driven as a user would: filled from the record, the edits their radio
// buttons (and the scan logging dialog's enable box) allow, the limits with the field left in
// focus, OK and Cancel, and the scans' use of the analog and histogram dialog.
#include "ScanFakes.h"

#include "model/AnalogData.h"
#include "res/resource.h"
#include "scanui/DynamicLoggingDialog.h"
#include "scans/HistogramScan.h"
#include "scanui/LoggingDialog.h"
#include "scanui/ScanLoggingDialog.h"
#include "settings/AppSettings.h"

#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "testkit/DialogSteps.h"
#include "OpenScan.h"

#include <gtest/gtest.h>

#include <filesystem>

using kel::testkit::Field;
using kel::testkit::OpenScan;

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

// Each test edits m_settings or a fresh record; m_remembered is the folder passed by reference to
// Edit, shown when the record's folder is empty and replaced by the chosen folder on OK.
class LoggingDialogTest : public kel::testkit::UiTest
{
protected:
    CScanLogSettings m_settings;
    std::string m_remembered = "/data/logs";
};

TEST_F(LoggingDialogTest, FilledFromTheRecordAndTakenBackOnOk)
{
    // A file name is set, but the record's default name rule is the document title, so the name
    // field starts greyed.
    m_settings.m_fileName = "oven";
    m_settings.m_maxSaved = 12;
    ScriptedPrompts prompts;
    prompts.Expect(IDD_LOGGING_SETTINGS)
        .Drive(
            [&](DialogDriver& d)
            {
                // Only the caption's length is compared with the title passed to Edit.
                EXPECT_EQ(GetWindowTextLength(d.Dialog()), int(strlen("Analog scan logging settings")));
                EXPECT_EQ(d.GetText(IDC_LOG_FOLDER), "/data/logs")
                    << "an empty folder starts as the remembered one";
                // A new record is enabled and saves every scan, as the last test of this file
                // shows.
                EXPECT_TRUE(d.IsChecked(IDC_LOG_ENABLE));
                EXPECT_TRUE(d.IsChecked(IDC_LOG_SAVE_EVERY_SCAN));
                EXPECT_TRUE(d.IsChecked(IDC_LOG_TITLE_RULE));
                EXPECT_EQ(d.GetText(IDC_LOG_MAX_SAVED), "12");
                EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_LOG_EVERY_N))) << "every scan: no count";
                EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_LOG_FILE_NAME))) << "document title: no name";
                // Choosing every N and the user rule enables the count and the name field that
                // were greyed.
                d.Click(IDC_LOG_SAVE_EVERY_N);
                d.Click(IDC_LOG_USER_RULE);
                EXPECT_TRUE(IsWindowEnabled(d.Item(IDC_LOG_EVERY_N)));
                EXPECT_TRUE(IsWindowEnabled(d.Item(IDC_LOG_FILE_NAME)));
                d.SetText(IDC_LOG_EVERY_N, "7");
                d.SetText(IDC_LOG_FOLDER, "/data/runs");
                d.SetText(IDC_LOG_FILE_NAME, "chamber");
                // Clearing the enable box comes back as m_enabled 0 on OK.
                d.Check(IDC_LOG_ENABLE, false);
                d.Click(IDOK);
            });
    CLoggingDialog dialog;
    EXPECT_EQ(dialog.Edit(m_settings, "Analog scan logging settings", m_remembered), IDOK);
    EXPECT_EQ(m_settings.m_saveMode, CScanLogSettings::kSaveEveryN);
    EXPECT_EQ(m_settings.m_everyN, 7);
    // In every-N mode LogEvery gives the stored count; the new record in every-scan mode gives 1
    // although its count is 2.
    EXPECT_EQ(LogEvery(m_settings), 7);
    EXPECT_EQ(m_settings.m_nameRule, CScanLogSettings::kNameUserDefined);
    EXPECT_EQ(std::string(m_settings.m_fileName), "chamber");
    EXPECT_EQ(std::string(m_settings.m_folder), "/data/runs");
    EXPECT_EQ(m_settings.m_enabled, 0);
    EXPECT_EQ(m_remembered, "/data/runs") << "the folder is remembered";
}

// This dialog takes every-N counts from 2 to 10000 and saved counts from 1 to 10000; each value
// just past an end is typed, refused with the message, and the dialog is then cancelled by
// RefuseThenCancel.
TEST_F(LoggingDialogTest, OutOfRangeValuesKeepTheDialogOpenOnTheirField)
{
    const struct
    {
        int field;
        const char* text;
        const char* message;
    } cases[] = {{IDC_LOG_EVERY_N, "1", "between 2 and 10000"},
                 {IDC_LOG_EVERY_N, "10001", "between 2 and 10000"},
                 {IDC_LOG_MAX_SAVED, "0", "between 1 and 10000"},
                 {IDC_LOG_MAX_SAVED, "10001", "between 1 and 10000"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CScanLogSettings settings;
        // Every-N mode keeps the count field enabled, so its value is checked.
        settings.m_saveMode = CScanLogSettings::kSaveEveryN;
        ScriptedPrompts prompts;
        // The refusal message is answered with OK, leaving the dialog open for the cancel.
        prompts.Expect(c.message).Reply(IDOK);
        prompts.Expect(IDD_LOGGING_SETTINGS)
            .Drive([&](DialogDriver& d) { kel::testkit::RefuseThenCancel(d, c.field, c.text); });
        CLoggingDialog dialog;
        // Edit returns the button that closed the dialog, here Cancel after the refusal.
        EXPECT_EQ(dialog.Edit(settings, "t", m_remembered), IDCANCEL);
        // 2 and 50 are the new record's defaults, kept because the dialog was cancelled.
        EXPECT_EQ(settings.m_everyN, 2) << "Cancel leaves the record";
        EXPECT_EQ(settings.m_maxSaved, 50);
    }
}

TEST_F(LoggingDialogTest, AGreyedCountIsNotChecked)
{
    // A count of 1 is below this dialog's limit of 2, but in every-scan mode its field is greyed
    // and no message is expected, so OK is taken.
    m_settings.m_everyN = 1;
    ScriptedPrompts prompts;
    prompts.Expect(IDD_LOGGING_SETTINGS).Drive([](DialogDriver& d) { d.Click(IDOK); });
    CLoggingDialog dialog;
    EXPECT_EQ(dialog.Edit(m_settings, "t", m_remembered), IDOK);
}

TEST_F(LoggingDialogTest, RealTimeDialogOffersTheFileTypeOnlyInLayoutOne)
{
    for (int layout : {0, 1})
    {
        SCOPED_TRACE(layout);
        CScanLogSettings settings;
        ScriptedPrompts prompts;
        prompts.Expect(IDD_DYNAMIC_LOGGING)
            .Drive(
                [&](DialogDriver& d)
                {
                    EXPECT_EQ(IsWindowVisible(d.Item(IDC_LOG_TYPE_KEL)) != FALSE, layout == 1);
                    EXPECT_EQ(d.GetText(IDC_LOG_ENABLE),
                              layout == 1 ? "Enable logging" : "Enable real-time scan &logging");
                    if (layout == 1)
                        d.Click(IDC_LOG_TYPE_KEL);
                    d.Click(IDOK);
                });
        CDynamicLoggingDialog dialog;
        // The layout is set before Edit, which builds the dialog from it.
        dialog.m_nLayoutMode = layout;
        EXPECT_EQ(dialog.Edit(settings, "Leak scan logging settings", m_remembered), IDOK);
        // fileType becomes 1 only where the button could be clicked; layout 0 leaves it at 0.
        EXPECT_EQ(settings.m_fileType, layout == 1 ? 1 : 0);
    }
}

TEST_F(LoggingDialogTest, HistogramScanEditsItsDocumentsSettingsAndTakesTheInterval)
{
    // Null pointers are enough here for the scan to reach its logging dialog; the document is put
    // into the scan's private field through Field.
    CAnalogData settings(kModeHistogram, nullptr, nullptr);
    CHistogramScan scan(&settings, nullptr, nullptr);
    scantest::CFakeDocument document(nullptr, nullptr, nullptr, nullptr);
    Field(scan, &OpenScan::m_pDocument) = &document;
    // The record's folder is empty, so the dialog starts with the histogram entry of the
    // application settings.
    CAppSettings::GetInstance()->m_logDir[CAppSettings::LOGDIR_HISTOGRAM] = "/data/hist";
    std::string title;
    ScriptedPrompts prompts;
    prompts.Expect(IDD_LOGGING_SETTINGS)
        .Drive(
            [&](DialogDriver& d)
            {
                char text[64] = {};
                // The caption is copied out while the dialog is up, to compare once Edit returns.
                GetWindowText(d.Dialog(), text, sizeof text);
                title = text;
                EXPECT_EQ(d.GetText(IDC_LOG_FOLDER), "/data/hist");
                d.Click(IDC_LOG_SAVE_EVERY_N);
                d.SetText(IDC_LOG_EVERY_N, "4");
                d.Click(IDOK);
            });
    // The scan titles the dialog, edits the document's settings for kBarKind and copies the count
    // into its own m_nLogEvery.
    scan.EditLoggingSettings(nullptr);
    EXPECT_EQ(title, "Histogram scan logging settings");
    EXPECT_EQ(document.GetLogSettings(kBarKind).m_everyN, 4);
    EXPECT_EQ(std::string(document.GetLogSettings(kBarKind).m_folder), "/data/hist");
    EXPECT_EQ(Field(scan, &OpenScan::m_nLogEvery), 4);
    // The settings singleton is destroyed so the folder set here does not carry into other tests.
    CAppSettings::DestroyInstance();
}

TEST_F(LoggingDialogTest, ScanLoggingOffersTheSaveChoicesWhileEnabledAndTakesThemOnOkOnly)
{
    // The same edits are made each time; only the closing button differs, and only OK writes them
    // to the record.
    for (int button : {IDOK, IDCANCEL})
    {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        CScanLogSettings settings;
        settings.m_enabled = 0;
        settings.m_maxSaved = 12;
        settings.m_folder = "/data/logs";
        ScriptedPrompts prompts;
        prompts.Expect(IDD_SCAN_LOGGING)
            .Drive(
                [&](DialogDriver& d)
                {
                    const auto enabled = [&](int id) { return IsWindowEnabled(d.Item(id)) != FALSE; };
                    EXPECT_FALSE(d.IsChecked(IDC_LOG_ENABLE));
                    EXPECT_TRUE(d.IsChecked(IDC_LOG_SAVE_EVERY_SCAN));
                    EXPECT_EQ(d.GetText(IDC_LOG_EVERY_N), "2");
                    EXPECT_EQ(d.GetText(IDC_LOG_MAX_SAVED), "12");
                    // While the enable box is clear, the save choices and the count are greyed.
                    EXPECT_FALSE(enabled(IDC_LOG_SAVE_EVERY_SCAN)) << "logging off: no save choice";
                    EXPECT_FALSE(enabled(IDC_LOG_SAVE_EVERY_N));
                    EXPECT_FALSE(enabled(IDC_LOG_EVERY_N));
                    d.Click(IDC_LOG_ENABLE);
                    EXPECT_TRUE(enabled(IDC_LOG_SAVE_EVERY_SCAN));
                    EXPECT_TRUE(enabled(IDC_LOG_SAVE_EVERY_N));
                    EXPECT_FALSE(enabled(IDC_LOG_EVERY_N)) << "every scan: no count";
                    d.Click(IDC_LOG_SAVE_EVERY_N);
                    EXPECT_TRUE(enabled(IDC_LOG_EVERY_N));
                    // 1 is inside this dialog's count range of 1 to 500, and 10000 is the top
                    // saved count.
                    d.SetText(IDC_LOG_EVERY_N, "1");
                    d.SetText(IDC_LOG_MAX_SAVED, "10000");
                    d.Click(button);
                });
        CScanLoggingDialog dialog;
        EXPECT_EQ(dialog.Edit(settings), button);
        if (button == IDOK)
        {
            EXPECT_EQ(settings.m_enabled, 1);
            EXPECT_EQ(settings.m_saveMode, CScanLogSettings::kSaveEveryN);
            EXPECT_EQ(settings.m_everyN, 1) << "one scan in one is a valid count here";
            EXPECT_EQ(LogEvery(settings), 1);
            EXPECT_EQ(settings.m_maxSaved, 10000);
        }
        else
        {
            EXPECT_EQ(settings.m_enabled, 0);
            EXPECT_EQ(settings.m_saveMode, CScanLogSettings::kSaveEveryScan);
            EXPECT_EQ(settings.m_everyN, 2);
            EXPECT_EQ(settings.m_maxSaved, 12);
        }
        EXPECT_EQ(std::string(settings.m_folder), "/data/logs") << "not the dialog's field";
    }
}

// Counts of 0 and 501 and saved counts of 0 and 10001 are each refused on their field, and the
// cancelled record keeps its 2 and 50.
TEST_F(LoggingDialogTest, ScanLoggingRefusesCountsOutOfRangeOnTheirField)
{
    const struct
    {
        int field;
        const char* text;
        const char* message;
    } cases[] = {{IDC_LOG_EVERY_N, "0", "between 1 and 500"},
                 {IDC_LOG_EVERY_N, "501", "between 1 and 500"},
                 {IDC_LOG_MAX_SAVED, "0", "between 1 and 10000"},
                 {IDC_LOG_MAX_SAVED, "10001", "between 1 and 10000"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CScanLogSettings settings;
        settings.m_saveMode = CScanLogSettings::kSaveEveryN;
        ScriptedPrompts prompts;
        prompts.Expect(c.message).Reply(IDOK);
        // Every-N mode, with logging enabled by default, keeps the count field open to the check.
        prompts.Expect(IDD_SCAN_LOGGING)
            .Drive([&](DialogDriver& d) { kel::testkit::RefuseThenCancel(d, c.field, c.text); });
        CScanLoggingDialog dialog;
        EXPECT_EQ(dialog.Edit(settings), IDCANCEL);
        EXPECT_EQ(settings.m_everyN, 2);
        EXPECT_EQ(settings.m_maxSaved, 50);
    }
    // With logging off the greyed count is left alone.
    CScanLogSettings settings;
    settings.m_enabled = 0;
    settings.m_saveMode = CScanLogSettings::kSaveEveryN;
    // 1000 is past the 500 limit, yet with logging off no message is expected and OK keeps it.
    settings.m_everyN = 1000;
    ScriptedPrompts prompts;
    prompts.Expect(IDD_SCAN_LOGGING).Drive([](DialogDriver& d) { d.Click(IDOK); });
    CScanLoggingDialog dialog;
    EXPECT_EQ(dialog.Edit(settings), IDOK);
    EXPECT_EQ(settings.m_everyN, 1000);
}

// screenshots/logging_dialog.png, logging_dialog_realtime.png and scan_logging_dialog.png in the
// folder the test runs in, to look at.
TEST_F(LoggingDialogTest, Screenshots)
{
    // The folder is made relative to where the test runs, before any capture is saved.
    std::filesystem::create_directories("screenshots");
    ScriptedPrompts prompts;
    prompts.Expect(IDD_LOGGING_SETTINGS)
        .Drive(
            [](DialogDriver& d)
            {
                d.Click(IDC_LOG_SAVE_EVERY_N);
                // Pump repaints the dialog after the click, before it is captured.
                Pump();
                EXPECT_TRUE(kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()),
                                                  "screenshots/logging_dialog.png"));
                d.Click(IDCANCEL);
            });
    prompts.Expect(IDD_DYNAMIC_LOGGING)
        .Drive(
            [](DialogDriver& d)
            {
                Pump();
                EXPECT_TRUE(kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()),
                                                  "screenshots/logging_dialog_realtime.png"));
                d.Click(IDCANCEL);
            });
    prompts.Expect(IDD_SCAN_LOGGING)
        .Drive(
            [](DialogDriver& d)
            {
                d.Click(IDC_LOG_SAVE_EVERY_N);
                d.SetText(IDC_LOG_EVERY_N, "500");
                Pump();
                EXPECT_TRUE(kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()),
                                                  "screenshots/scan_logging_dialog.png"));
                d.Click(IDCANCEL);
            });
    CLoggingDialog analog;
    // All three dialogs edit m_settings and are cancelled, so each starts from the same record.
    analog.Edit(m_settings, "Analog scan logging settings", m_remembered);
    CDynamicLoggingDialog realTime;
    // Layout 1 so the screenshot shows the file type buttons.
    realTime.m_nLayoutMode = 1;
    realTime.Edit(m_settings, "Pressure vs time scan logging settings", m_remembered);
    CScanLoggingDialog scanLogging;
    scanLogging.Edit(m_settings);
}

// The defaults other tests rely on: enabled, 50 saved logs, and a count of 2 that every-scan mode
// leaves out, so LogEvery gives 1.
TEST(ScanLogSettingsTest, NewRecordLogsEveryScanUpToFifty)
{
    CScanLogSettings settings;
    EXPECT_EQ(settings.m_enabled, 1);
    EXPECT_EQ(settings.m_maxSaved, 50);
    EXPECT_EQ(settings.m_everyN, 2);
    EXPECT_EQ(settings.m_saveMode, CScanLogSettings::kSaveEveryScan);
    EXPECT_EQ(LogEvery(settings), 1);
}

} // namespace
