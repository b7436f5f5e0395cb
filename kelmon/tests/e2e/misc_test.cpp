// The small jobs around kelmon's main window, through the real application offscreen: the About
// box, a chart dialog over the spectrum with its help, the spectrum printed from the view, and
// documents opened, damaged or sound, and closed.
#include "app/AboutDlg.h"
#include "dialogs/PercentBar.h"
#include "dialogs/BaseParameterDlg.h"
#include "displays/AnalogDisplay.h"
#include "displays/LeakDisplay.h"
#include "displays/SplitDisplay.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "scans/Scan.h"
#include "scans/ScanDialog.h"
#include "settings/AppSettings.h"
#include "view/KelView.h"

#include "testkit/DialogTexts.h"
#include "testkit/SaveTargets.h"
#include "win32/prompt.h"
#include "win32/print.h"
#include "win32/resources.h"
#include "win32/uidriver.h"

#include <plotkit.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::Image;
using kel::testkit::UiTest;

std::string Output(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

class MiscJobTest : public kel::e2e::KelmonE2eTest
{
protected:
    // The main window's picture with a dialog drawn over it where it stands on the screen, as the
    // user sees the two; kept as name when KEL_KEEP_SCREENSHOTS names a folder.
    Image ScreenshotWithDialog(HWND dialog, const std::string& name)
    {
        Image picture = kel::testkit::CaptureWindow(Frame()->GetSafeHwnd());
        const Image box = kel::testkit::CaptureWindow(dialog);
        const auto put = [&](int x, int y, uint32_t argb)
        {
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
                picture.pixels[static_cast<size_t>(y) * picture.width + x] = argb;
        };
        // A dark edge round the dialog where it stands, then its client area.
        RECT frame{};
        ::GetWindowRect(dialog, &frame);
        ::MapWindowPoints(nullptr, Frame()->GetSafeHwnd(), reinterpret_cast<POINT*>(&frame), 2);
        --frame.left;
        --frame.top;
        ++frame.right;
        ++frame.bottom;
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x)
                put(x, y, 0xFF202020u);
        POINT origin{0, 0};
        ::ClientToScreen(dialog, &origin);
        ::ScreenToClient(Frame()->GetSafeHwnd(), &origin);
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                put(origin.x + x, origin.y + y, box.pixels[static_cast<size_t>(y) * box.width + x]);
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(picture, std::string(keep) + "/" + name + ".png");
        return picture;
    }
    // A menu command that saves a file, its file dialog answered with `path`: the message boxes it
    // showed, empty when the save went through.
    std::string SaveBy(UINT command, const std::string& path)
    {
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path);
        prompts->Expect("", kel::PromptKind::MessageBox).Reply(IDYES).AnyTimes();
        Click(command, 100);
        std::string shown;
        for (const kel::PromptRequest& box : prompts->Prompts())
            if (box.kind == kel::PromptKind::MessageBox)
                shown += box.text + "\n";
        return shown;
    }
    // The program started, the simulated head connected with its filament on, short sweeps and
    // quick leak readings.
    void StartForShortRuns(CKelDoc*& doc)
    {
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        FilamentOn(doc);
        kel::e2e::SetShortContinuousSweep(doc->GetAnalogSettings(0));
        doc->GetLeakData()->m_nSpeed = 5;
    }
    // The dialog's own picture, kept as name when KEL_KEEP_SCREENSHOTS names a folder.
    static void KeepDialogPicture(HWND dialog, const std::string& name)
    {
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(kel::testkit::CaptureWindow(dialog),
                                  std::string(keep) + "/" + name + ".png");
    }
};

TEST_F(MiscJobTest, TheAboutBoxOpensOverTheMainWindowAndCloses)
{
    Start();
    bool shown = false;
    CString caption, link;
    prompts->Expect(IDD_ABOUTBOX)
        .Drive(
            [&](DialogDriver& d)
            {
                d.Pump();
                shown = ::IsWindowVisible(d.Dialog()) != FALSE;
                CWnd::FromHandle(d.Dialog())->GetWindowText(caption);
                CWnd::FromHandle(d.Item(IDC_ABOUT_LINK))->GetWindowText(link);
                // The box stands inside the main window, not off in a corner of the screen.
                RECT box{}, main{};
                ::GetWindowRect(d.Dialog(), &box);
                ::GetWindowRect(Frame()->GetSafeHwnd(), &main);
                EXPECT_GE(box.left, main.left);
                EXPECT_LE(box.right, main.right);
                EXPECT_GE(box.top, main.top);
                EXPECT_LE(box.bottom, main.bottom);
                ScreenshotWithDialog(d.Dialog(), "kelmon_about");
                d.Click(IDOK);
            });
    Click(ID_APP_ABOUT, 100);
    EXPECT_TRUE(shown);
    EXPECT_STREQ(caption, "About KEL");
    EXPECT_STREQ(link, "ZOL website");
    // Closed, the main window has the focus back and the document is untouched.
    EXPECT_EQ(::FindWindow(nullptr, "About KEL"), nullptr);
    ASSERT_NE(GetActiveKelDoc(), nullptr);
    EXPECT_FALSE(GetActiveKelDoc()->IsModified());
}

TEST_F(MiscJobTest, AChartDialogOverTheSpectrumAsksForItsHelpTopicAndCancelChangesNothing)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay()), nullptr);
    const int32_t colour = doc->GetAnalogSettings(0)->m_traceColours[0];

    std::string channel;
    prompts->Expect(IDD_TRACE_LINE_PROPERTIES)
        .Drive(
            [&](DialogDriver& d)
            {
                d.Pump();
                channel = d.GetText(IDC_TLP_CHANNEL);
                // The dialog stands in the middle of the main window, clear of its menu and toolbars.
                RECT box{}, main{};
                ::GetWindowRect(d.Dialog(), &box);
                ::GetWindowRect(Frame()->GetSafeHwnd(), &main);
                EXPECT_NEAR((box.left + box.right) / 2, (main.left + main.right) / 2, 2);
                EXPECT_NEAR((box.top + box.bottom) / 2, (main.top + main.bottom) / 2, 2);
                ScreenshotWithDialog(d.Dialog(), "kelmon_display_dialog");
                // Help and F1 reach the application's help, which names the help file it misses.
                prompts->Expect("kelHlp3_0.chm").Reply(IDOK).Times(2);
                d.Click(ID_HELP);
                d.Focus(IDC_TLP_CHANNEL);
                d.Press(VK_F1);
                d.Click(IDCANCEL);
            });
    Click(ID_GRAPH_TRACES, 100);
    EXPECT_EQ(channel, "Channel 1");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetAnalogSettings(0)->m_traceColours[0], colour);

    // OK keeps the new line in the settings and marks the document.
    prompts->Expect(IDD_TRACE_LINE_PROPERTIES)
        .Drive(
            [&](DialogDriver& d)
            {
                prompts->Expect(IDD_LINE_PARAMETERS)
                    .Drive(
                        [](DialogDriver& line)
                        {
                            line.Select(IDC_LINE_COLOR, 4);
                            line.Select(IDC_LINE_WIDTH, 2);
                            line.Click(IDOK);
                        });
                d.Click(IDC_TLP_ATTRIBUTES);
                d.Click(IDOK);
            });
    Click(ID_GRAPH_TRACES, 100);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetAnalogSettings(0)->m_traceColours[0], 4);
    EXPECT_EQ(doc->GetAnalogSettings(0)->m_traceWidths[0], 2);
    doc->SetModifiedFlag(FALSE); // closes without asking
}

TEST_F(MiscJobTest, TheViewPrintsTheSpectrumPageToAPdfFile)
{
    if (Output("command -v pdfinfo").empty())
        GTEST_SKIP() << "pdfinfo (poppler-utils, installed by tools/install-deps) is missing";
    const bool pdfOnly = kel::SetPdfPrinterOnly(true); // never the machine's printers
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    const std::string viewPdf = (files.path() / "view.pdf").string();
    const std::string menuPdf = (files.path() / "menu.pdf").string();

    // The view's own Print command and the File menu's print the same chart page.
    prompts->Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(viewPdf);
    GetActiveKelView()->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    UiTest::Pump(50);
    prompts->Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(menuPdf);
    Click(ID_FILE_PRINT_GRAPH, 100);
    kel::SetPdfPrinterOnly(pdfOnly);

    EXPECT_EQ(doc->GetModes().AreModesHeld(), 0);
    for (const std::string& pdf : {viewPdf, menuPdf})
    {
        SCOPED_TRACE(pdf);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        EXPECT_NE(Output("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
    }
    // The page carries the spectrum's axis title, as text.
    if (!Output("command -v pdftotext").empty())
    {
        EXPECT_NE(Output("pdftotext '" + viewPdf + "' -").find("Analog Scan"), std::string::npos);
    }
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        Output("pdftoppm -png -r 40 -singlefile '" + viewPdf + "' '" + std::string(keep) +
               "/kelmon_printed'");
}

TEST_F(MiscJobTest, FileSaveWritesTheDocumentWhereItsLinkLeadsAndRefusesAFolderAPipeOrADevice)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(
        files / "documents", ".kel",
        [&](const std::string& path)
        {
            // File > Save As names the file; File > Save writes the changed document to it again.
            std::string shown = SaveBy(ID_FILE_SAVE_AS, path);
            if (!shown.empty())
                return shown;
            EXPECT_EQ(std::string(doc->GetPathName()), path);
            doc->SetModifiedFlag(TRUE);
            prompts.emplace();
            prompts->Expect("", kel::PromptKind::MessageBox).Reply(IDOK).AnyTimes();
            Click(ID_FILE_SAVE, 100);
            for (const kel::PromptRequest& box : prompts->Prompts())
                shown += box.text + "\n";
            EXPECT_FALSE(doc->IsModified());
            return shown;
        });
    // What was saved through a link opens again.
    ASSERT_NE(CloseAndOpen(files / "documents" / "link.kel"), nullptr);
}

TEST_F(MiscJobTest, TheExportsOfTheFileMenuGoWhereALinkLeadsAndRefuseAFolderAPipeOrADevice)
{
    Start();
    // File > Save Ascii (the displayed sweep as text) and File > Save Metafile (the chart page).
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(
        files / "ascii", ".txt", [&](const std::string& path) { return SaveBy(ID_FILE_SAVE_ASCII, path); });
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(files / "metafiles", ".wmf",
                                                          [&](const std::string& path)
                                                          { return SaveBy(ID_FILE_SAVE_METAFILE, path); });
}

TEST_F(MiscJobTest, OpeningAFolderAPipeADeviceOrALinkLoopIsRefusedAtOnceSayingWhich)
{
    Start();
    ASSERT_NE(GetActiveKelDoc(), nullptr);
    const std::filesystem::path odd = files / "odd";
    std::filesystem::create_directories(odd / "folder.kel");
    ASSERT_TRUE(kel::testkit::MakeFifo(odd / "pipe.kel"));
    ASSERT_TRUE(kel::testkit::MakeDevice(odd / "device.kel"));
    std::filesystem::create_symlink("loop-b.kel", odd / "loop-a.kel");
    std::filesystem::create_symlink("loop-a.kel", odd / "loop-b.kel");
    const struct
    {
        const char* name;
        const char* reason;
        const char* cause; // as the scan log viewer tells it
    } cases[] = {
        {"folder.kel", "it is a folder, not a file", "The file could not be accessed"},
        {"pipe.kel", "it is a pipe or a socket, not a file", "The file could not be accessed"},
        {"device.kel", "it is a device, not a file", "The file could not be accessed"},
        {"loop-a.kel", "its symbolic links go round in a loop", "All or part of the path is invalid"},
    };
    // The boxes each open showed; a pipe opened for reading would wait for a writer and never get here.
    const auto shownBy = [&](UINT command, const std::string& path)
    {
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath(path).AnyTimes();
        prompts->Expect("", kel::PromptKind::MessageBox).Reply(IDOK).AnyTimes();
        Click(command, 100);
        std::string shown;
        for (const kel::PromptRequest& box : prompts->Prompts())
            if (box.kind == kel::PromptKind::MessageBox)
                shown += box.text + "\n";
        return shown;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (odd / c.name).string();
        const std::string refused = "Cannot open \"" + path + "\": " + c.reason + ".\n";
        EXPECT_EQ(shownBy(ID_FILE_OPEN, path), refused);
        // The recent-file list's entry is opened the same way.
        AfxGetApp()->AddToRecentFileList(path.c_str());
        EXPECT_EQ(shownBy(ID_FILE_MRU_FILE1, path), refused);
        EXPECT_EQ(shownBy(ID_FILE_OPEN_SCAN_LOGS, path),
                  "Could not open file \"" + path + "\"\n" + c.cause + "\n");
    }
    EXPECT_EQ(AfxGetApp()->GetOpenDocumentCount(), 1);
}

TEST_F(MiscJobTest, ScanLogsGoToTheDocumentsFolderUnlessTheUserChoseAnother)
{
    kel::testkit::TempDir home("kelmon-home-");
    const kel::testkit::ScopedEnv homeVar("HOME", home.path().string());
    // An earlier run kept the folder the user chose for the analog scan's logs, and nothing else.
    const std::string chosen = (files / "chosen").string();
    HKEY dirs = nullptr;
    ASSERT_EQ(
        RegCreateKey(HKEY_CURRENT_USER, (std::string(CAppSettings::kRootPath) + "\\Dirs").c_str(), &dirs),
        ERROR_SUCCESS);
    RegSetValueEx(dirs, "loganalog", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                  static_cast<DWORD>(chosen.size() + 1));
    RegCloseKey(dirs);
    CAppSettings::DestroyInstance();
    Start();

    // File > Scan Logging shows the folder the scan's logs go to.
    const auto folderShown = [&]
    {
        std::string folder;
        prompts->Expect(IDD_LOGGING_SETTINGS)
            .Drive(
                [&](DialogDriver& d)
                {
                    folder = d.GetText(IDC_LOG_FOLDER);
                    d.Click(IDCANCEL);
                });
        Click(ID_FILE_SCAN_LOGGING, 100);
        return folder;
    };
    EXPECT_EQ(folderShown(), chosen);
    Click(ID_MODE_HISTOGRAM, 200);
    const std::filesystem::path documents = home / "Documents";
    EXPECT_EQ(folderShown(), documents.string());
    EXPECT_TRUE(std::filesystem::is_directory(documents)) << "made for the logs";
    EXPECT_FALSE(std::filesystem::exists(chosen)) << "the user's own folder is left as it is";
}

TEST_F(MiscJobTest, ScanLoggingTurnedOnShowsItsCheckMarkInTheFileMenu)
{
    Start();
    // File > Scan Logging as the menu shows it when opened now: checked or not.
    const auto loggingChecked = [&]
    {
        HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
        {
            HMENU sub = ::GetSubMenu(bar, i);
            if (sub == nullptr ||
                ::GetMenuState(sub, ID_FILE_SCAN_LOGGING, MF_BYCOMMAND) == static_cast<UINT>(-1))
                continue;
            Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
            return (::GetMenuState(sub, ID_FILE_SCAN_LOGGING, MF_BYCOMMAND) & MF_CHECKED) != 0;
        }
        ADD_FAILURE() << "no menu offers Scan Logging";
        return false;
    };
    const auto setLogging = [&](bool on)
    {
        prompts->Expect(IDD_LOGGING_SETTINGS)
            .Drive(
                [on](DialogDriver& d)
                {
                    d.Check(IDC_LOG_ENABLE, on);
                    d.Click(IDOK);
                });
        Click(ID_FILE_SCAN_LOGGING, 100);
    };
    setLogging(false);
    EXPECT_FALSE(loggingChecked());
    setLogging(true);
    EXPECT_TRUE(loggingChecked());
}

TEST_F(MiscJobTest, ScanParametersOpensCollapsedToItsCaptionStripWhoseButtonExpandsIt)
{
    Start(); // a fresh configuration: the parameter dialogs were last left collapsed
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    Click(ID_SCAN_PARAMETERS, 100);
    auto* dlg = dynamic_cast<CBaseParameterDlg*>(doc->GetCurrentScan()->GetParameterDialog());
    ASSERT_TRUE(dlg != nullptr && ::IsWindowVisible(dlg->GetSafeHwnd()));
    ASSERT_FALSE(dlg->m_bExpanded);

    // Collapsed: a caption's height with the expand button and the caption whole inside it, the
    // controls hidden.
    const HWND button = ::GetDlgItem(dlg->GetSafeHwnd(), kel::basedlg::kExpandButtonId);
    ASSERT_TRUE(button != nullptr && ::IsWindowVisible(button));
    const HWND caption = ::GetDlgItem(dlg->GetSafeHwnd(), kel::basedlg::kExpandCaptionId);
    ASSERT_TRUE(caption != nullptr && ::IsWindowVisible(caption));
    char text[64] = "";
    ::GetWindowText(caption, text, sizeof text);
    EXPECT_STREQ(text, "Mass Spec Scan Parameters(kel1)");
    const auto windowRect = [](HWND hwnd)
    {
        CRect rc;
        ::GetWindowRect(hwnd, &rc);
        return rc;
    };
    const auto inside = [](const CRect& inner, const CRect& outer)
    {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    };
    CRect collapsed = windowRect(dlg->GetSafeHwnd());
    EXPECT_GE(collapsed.Height(), ::GetSystemMetrics(SM_CYCAPTION));
    EXPECT_TRUE(inside(windowRect(button), collapsed));
    EXPECT_TRUE(inside(windowRect(caption), collapsed));
    const HWND startMass = ::GetDlgItem(dlg->GetSafeHwnd(), IDC_SCANPARAM_START);
    ASSERT_NE(startMass, nullptr);
    EXPECT_FALSE(inside(windowRect(startMass), collapsed));
    KeepDialogPicture(dlg->GetSafeHwnd(), "kelmon_scan_parameters_collapsed");

    // The button expands the dialog to every control, and collapses it again.
    ::SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(dlg->m_bExpanded);
    const CRect expanded = windowRect(dlg->GetSafeHwnd());
    EXPECT_EQ(expanded.Height(), dlg->m_nFullHeight);
    EXPECT_EQ(expanded.TopLeft(), collapsed.TopLeft());
    for (const int id : {IDC_SCANPARAM_START, IDOK})
        EXPECT_TRUE(inside(windowRect(::GetDlgItem(dlg->GetSafeHwnd(), id)), expanded)) << id;
    EXPECT_TRUE(inside(windowRect(button), expanded));
    KeepDialogPicture(dlg->GetSafeHwnd(), "kelmon_scan_parameters");
    ::SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_FALSE(dlg->m_bExpanded);
    EXPECT_EQ(windowRect(dlg->GetSafeHwnd()), collapsed);
}

// ---- The first run's corners

TEST_F(MiscJobTest, CemSettingsOnTheSimulatedHeadTakesItsOwnValuesWithOk)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    // From here on any message box is one nobody expected: a refused value fails the test.
    prompts.emplace();
    std::string gain;
    bool closed = false;
    prompts
        ->Expect(214) // the CEM dialog of the head dialogs' resources
        .Drive(
            [&](DialogDriver& d)
            {
                gain = d.GetText(1031); // the gain's edit
                d.Click(IDOK);
                closed = !::IsWindowVisible(d.Dialog());
            });
    Click(ID_HEAD_CEM_SETTINGS, 100);
    EXPECT_TRUE(closed) << "OK was refused with the values the dialog opened with (gain " << gain << ")";
    EXPECT_EQ(prompts->Prompts().size(), 1u);
}

TEST_F(MiscJobTest, AnInstrumentWindowFitsTheMainWindowOnA1280By900Screen)
{
    // The screen of a common laptop; the main window fills it (maximised, or as the user left it).
    kel::ui::SetSystemMetricForTests(SM_CXSCREEN, 1280);
    kel::ui::SetSystemMetricForTests(SM_CYSCREEN, 900);
    struct ResetMetrics
    {
        ~ResetMetrics() { kel::ui::ResetSystemMetricsForTests(); }
    } reset;
    const auto expectInside = [&](const char* which)
    {
        SCOPED_TRACE(which);
        HWND child = Frame()->MDIGetActive()->GetSafeHwnd();
        RECT client{}, window{};
        ::GetClientRect(::GetParent(child), &client);
        ::GetWindowRect(child, &window);
        ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&window), 2);
        EXPECT_GE(window.left, client.left);
        EXPECT_GE(window.top, client.top);
        EXPECT_LE(window.right, client.right) << "wider than the main window's client area";
        EXPECT_LE(window.bottom, client.bottom) << "taller than the main window's client area";
    };
    Start();
    expectInside("the first window");
    ::ShowWindow(Frame()->GetSafeHwnd(), SW_RESTORE);
    ::MoveWindow(Frame()->GetSafeHwnd(), 0, 0, 1280, 900, TRUE);
    UiTest::Pump(20);
    Click(ID_FILE_NEW, 200);
    ASSERT_EQ(CKelDoc::GetOpenDocumentCount(), 2);
    expectInside("a new window");
    Screenshot("kelmon_new_window_1280x900.png");
}

// Save As, and File > Save ASCII Data alike: in the documents folder before a file was opened or
// saved, then where the last file went (not in the folder the program was started from).
TEST_F(MiscJobTest, SaveAsStartsInTheDocumentsFolderThenWhereTheLastFileWent)
{
    kel::testkit::TempDir home("kelmon-home-");
    const kel::testkit::ScopedEnv homeVar("HOME", home.path().string());
    const std::filesystem::path documents = home.path() / "Documents";
    std::filesystem::create_directories(documents);
    Start();
    const auto saveAs = [&](const std::filesystem::path& path)
    {
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path.string());
        Click(ID_FILE_SAVE_AS, 100);
        const std::vector<kel::PromptRequest> seen = prompts->Prompts();
        return seen.empty() ? std::string("no dialog") : seen.front().initialDir;
    };
    // The P vs T display's export: its table has a channel, so it asks for a file at once.
    const auto saveAscii = [&](const std::filesystem::path& path)
    {
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path.string());
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_FILE_SAVE_ASCII, 100);
        const std::vector<kel::PromptRequest> seen = prompts->Prompts();
        return seen.empty() ? std::string("no dialog") : seen.front().initialDir;
    };
    Click(ID_MODE_PVST, 200);
    std::filesystem::create_directories(files.path() / "elsewhere");
    EXPECT_EQ(saveAscii(files.path() / "elsewhere" / "first.txt"), documents.string());
    ASSERT_TRUE(std::filesystem::exists(files.path() / "elsewhere" / "first.txt"));
    EXPECT_EQ(saveAs(files.path() / "elsewhere" / "first.kel"), documents.string());
    ASSERT_TRUE(std::filesystem::exists(files.path() / "elsewhere" / "first.kel"));
    EXPECT_EQ(saveAscii(files.path() / "second.txt"), (files.path() / "elsewhere").string());
    // A new window's Save As starts where the last file went.
    Click(ID_FILE_NEW, 200);
    EXPECT_EQ(saveAs(files.path() / "elsewhere" / "second.kel"), (files.path() / "elsewhere").string());
    for (CKelDoc* doc = GetActiveKelDoc(); doc != nullptr; doc = nullptr)
        doc->SetModifiedFlag(FALSE);
}

TEST_F(MiscJobTest, AReopenedDocumentKeepsItsSetUpAndIsConnectedAgainInTheConnectorList)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    Click(ID_MODE_TABLE, 200);
    const std::filesystem::path path = files.path() / "bound.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetModeWords().mode, 2) << "in the mode it was saved in";
    // The file keeps the head's settings, not its connection: the window starts unbound.
    ASSERT_NE(opened->GetHead(), nullptr);
    EXPECT_FALSE(opened->GetHead()->IsOnline());
    const auto offered = [&](UINT id)
    {
        struct Probe : CCmdUI
        {
            bool enabled = true;
            void Enable(BOOL on) override { enabled = on != FALSE; }
        } probe;
        probe.m_nID = id;
        opened->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return probe.enabled;
    };
    EXPECT_FALSE(offered(ID_SCAN_START));
    // Connect in the connector list binds it again.
    prompts.emplace();
    ConnectSoft0(opened);
    EXPECT_TRUE(offered(ID_SCAN_START));
    opened->SetModifiedFlag(FALSE);
}

// The document file with one record's stored mass range from..to replaced by start..stop.
std::vector<char> WithMassRange(std::vector<char> bytes, int32_t from, int32_t to, int32_t start,
                                int32_t stop)
{
    const auto little = [](int32_t a, int32_t b)
    {
        std::vector<char> out(8);
        for (int i = 0; i < 4; ++i)
        {
            out[i] = static_cast<char>(static_cast<uint32_t>(a) >> (8 * i));
            out[4 + i] = static_cast<char>(static_cast<uint32_t>(b) >> (8 * i));
        }
        return out;
    };
    const std::vector<char> stored = little(from, to), damaged = little(start, stop);
    const auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    EXPECT_NE(at, bytes.end());
    EXPECT_EQ(std::search(at + 1, bytes.end(), stored.begin(), stored.end()), bytes.end()) << "one record";
    if (at != bytes.end())
        std::copy(damaged.begin(), damaged.end(), at);
    return bytes;
}

TEST_F(MiscJobTest, ADamagedMassRangeIsToldAndRefusedAndNoDocumentIsSavedOverUnasked)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    // Two documents, each showing the settings record it stores with a range of its own: the
    // analog display its analog settings, the histogram display its histogram settings. The
    // analog one keeps a range of its own in its histogram settings as well, shown by no display.
    const struct
    {
        UINT mode;
        int record;
        int32_t start, stop;
        const char* file;
    } stored[] = {{ID_MODE_ANALOG, 0, 13, 97, "analog.kel"}, {ID_MODE_HISTOGRAM, 2, 17, 89, "histogram.kel"}};
    const int32_t hiddenStart = 19, hiddenStop = 83;
    for (const auto& s : stored)
    {
        Click(s.mode, 200);
        doc->GetAnalogSettings(s.record)->SetMassRange(s.start, s.stop);
        if (s.mode == ID_MODE_ANALOG)
            doc->GetAnalogSettings(2)->SetMassRange(hiddenStart, hiddenStop);
        ASSERT_TRUE(doc->OnSaveDocument((files.path() / s.file).c_str()));
    }
    Click(ID_FILE_CLOSE, 100);
    ASSERT_EQ(GetActiveKelDoc(), nullptr);

    const std::string refused = "Stored data value is outside valid range.\nOperation Cancelled\n\n";
    const std::string upTo = "; a mass range runs up from 1 to 300 at most.";
    const struct
    {
        const char* what;
        const char* file;
        int32_t from, to; // the range stored
        int32_t start, stop;
        std::string told;
    } cases[] = {
        {"analog, reversed", "analog.kel", 13, 97, 97, 13,
         "The Analog settings hold the mass range 97 to 13" + upTo},
        {"analog, past every head", "analog.kel", 13, 97, 1, INT32_MAX,
         "The Analog settings hold the mass range 1 to 2147483647" + upTo},
        {"analog, negative", "analog.kel", 13, 97, -5, 50,
         "The Analog settings hold the mass range -5 to 50" + upTo},
        {"histogram, reversed", "histogram.kel", 17, 89, 89, 17,
         "The Histogram settings hold the mass range 89 to 17" + upTo},
        {"histogram, from mass 0", "histogram.kel", 17, 89, 0, 300,
         "The Histogram settings hold the mass range 0 to 300" + upTo},
        {"histogram, past every head", "histogram.kel", 17, 89, 2, 301,
         "The Histogram settings hold the mass range 2 to 301" + upTo},
        {"histogram behind the analog display, reversed", "analog.kel", hiddenStart, hiddenStop, 83, 19,
         "The Histogram settings hold the mass range 83 to 19" + upTo},
    };
    const std::filesystem::path damaged = files.path() / "damaged.kel";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<char> bytes =
            WithMassRange(kel::e2e::ReadBytes(files.path() / c.file), c.from, c.to, c.start, c.stop);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath(damaged.string());
        prompts->Expect(damaged.string() + "\n" + refused + c.told, kel::PromptKind::MessageBox).Reply(IDOK);
        Click(ID_FILE_OPEN, 200);
        EXPECT_EQ(GetActiveKelDoc(), nullptr) << "the open failed";
        prompts.reset(); // every prompt came, and no other
        EXPECT_EQ(kel::e2e::ReadBytes(damaged), bytes);
    }

    // The sound documents open and close without a question; a change of the user's is offered
    // for saving, and the program ends without a question when nothing was changed.
    const std::vector<char> analog = kel::e2e::ReadBytes(files.path() / "analog.kel");
    const std::vector<char> histogram = kel::e2e::ReadBytes(files.path() / "histogram.kel");
    for (const auto& s : stored)
    {
        SCOPED_TRACE(s.file);
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath((files.path() / s.file).string());
        Click(ID_FILE_OPEN, 200);
        ASSERT_NE(GetActiveKelDoc(), nullptr);
        EXPECT_EQ(GetActiveKelDoc()->GetAnalogSettings(s.record)->m_stopMass, s.stop);
        Click(ID_VIEW_ZOOM_IN, 100);
        prompts->Expect("Save changes", kel::PromptKind::MessageBox).Reply(IDNO);
        Click(ID_FILE_CLOSE, 100);
        prompts.reset();
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath((files.path() / s.file).string());
        Click(ID_FILE_OPEN, 200);
        ASSERT_NE(GetActiveKelDoc(), nullptr);
        Click(ID_FILE_CLOSE, 100);
        prompts.reset();
    }
    prompts.emplace();
    prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath((files.path() / "histogram.kel").string());
    Click(ID_FILE_OPEN, 200);
    ASSERT_NE(GetActiveKelDoc(), nullptr);
    Frame()->SendMessage(WM_CLOSE);
    prompts.reset();
    EXPECT_EQ(kel::e2e::ReadBytes(files.path() / "analog.kel"), analog);
    EXPECT_EQ(kel::e2e::ReadBytes(files.path() / "histogram.kel"), histogram);
}

TEST_F(MiscJobTest, ATableRunLogsToATextFileInTheDocumentsFolderAndWritesNoTableLog)
{
    kel::testkit::TempDir home("kelmon-home-");
    const kel::testkit::ScopedEnv homeVar("HOME", home.path().string());
    CAppSettings::DestroyInstance(); // the log folders follow this home
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    Click(ID_MODE_TABLE, 200);
    Click(ID_SCAN_START, 50);
    // The run's readings go to its text log, a line per round after the header.
    const std::filesystem::path documents = home.path() / "Documents";
    const auto logged = [&]
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(documents, error))
            found.push_back(entry.path());
        return found;
    };
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            const auto found = logged();
            return found.size() == 1 && std::filesystem::file_size(found[0]) > 0;
        },
        kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW, 50);
    ASSERT_TRUE(Stopped(doc));
    const std::vector<std::filesystem::path> found = logged();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].extension(), ".txt");
    EXPECT_EQ(found[0].filename().string().rfind("kel1_", 0), 0u) << found[0];
    doc->SetModifiedFlag(FALSE);
}

} // namespace

// File > Save ASCII Data after a run suggests the document's name with the run's start, and its
// one file type reads as the program names it, its patterns shown once.
TEST_F(MiscJobTest, SaveAsciiDataSuggestsTheDocumentAndTheRunsStartAndShowsItsFileTypeOnce)
{
    CKelDoc* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartForShortRuns(doc));
    struct Case
    {
        UINT mode;
        std::vector<std::string> typesShown;
    } cases[] = {
        {ID_MODE_ANALOG, {"Ascii Files (*.txt)"}},
        {ID_MODE_LEAKTEST, {"Ascii Files (*.txt)", "All Files (*)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).Reply(IDCANCEL);
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(c.mode, 200);
        for (int kind : {kAnalogKind, kLeakKind})
            doc->GetLogSettings(kind).m_folder = files.path().string().c_str();
        const time_t before = CTime::GetCurrentTime().GetTime();
        Click(ID_SCAN_START);
        ASSERT_TRUE(
            UiTest::PumpUntil([&] { return doc->GetCurrentDisplay()->HasData() != 0; }, kel::e2e::kHangMs));
        const time_t after = CTime::GetCurrentTime().GetTime();
        Click(ID_SCAN_STOPNOW);
        ASSERT_TRUE(Stopped(doc));

        Click(ID_FILE_SAVE_ASCII, 100);
        std::vector<kel::PromptRequest> asked = prompts->Prompts();
        std::erase_if(asked, [](const kel::PromptRequest& r) { return r.kind != kel::PromptKind::FileSave; });
        ASSERT_EQ(asked.size(), 1u);
        std::vector<std::string> names;
        for (time_t t = before; t <= after; ++t)
            names.push_back(std::string("kel1_") + FormatTime(t, kScanFileStampFormat).GetString() + ".txt");
        EXPECT_NE(std::find(names.begin(), names.end(), asked[0].fileName), names.end())
            << asked[0].fileName << " names the document and the run's start";
        EXPECT_EQ(kel::FileTypesShown(asked[0].filter), c.typesShown);
    }
    doc->SetModifiedFlag(FALSE);
}

// What every display answers though no menu asks it, on each display the Mode and Split menus
// make: available; the two integers it is given kept; the leak display's times as its value buffer
// (no buffer elsewhere); the spectrum's value at its write position (0.0 elsewhere); its page
// repainted (the spectrum's and the split's left alone); a left click on its chart changes nothing.
TEST_F(MiscJobTest, EveryDisplayAnswersTheOperationsNoMenuAsks)
{
    CKelDoc* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartForShortRuns(doc));
    const struct
    {
        const char* name;
        std::vector<UINT> commands;
        bool run;           // a short run first, so that the display holds data
        bool valueBuffer;   // the leak display's times
        bool currentValue;  // the spectrum's value at its write position
        bool pageRepainted; // InvalidatePage repaints the page
    } cases[] = {
        {"analog", {ID_MODE_ANALOG}, true, false, true, false},
        {"histogram", {ID_MODE_HISTOGRAM}, false, false, false, true},
        {"pvst", {ID_MODE_PVST}, false, false, false, true},
        {"table", {ID_MODE_TABLE}, false, false, false, true},
        {"leak", {ID_MODE_LEAKTEST}, true, true, false, true},
        {"annunciator", {ID_MODE_ANNUNCIATOR}, false, false, false, true},
        {"library", {ID_MODE_LIBRARY}, false, false, false, true},
        {"analog_over_pvst", {ID_MODE_ANALOG, ID_SPLIT_PVST}, false, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prompts.emplace();
        prompts->Expect("").Reply(IDOK).AnyTimes();
        for (UINT command : c.commands)
            Click(command, 200);
        for (int kind : {kAnalogKind, kLeakKind})
            doc->GetLogSettings(kind).m_folder = files.path().string().c_str();
        CDisplay* display = doc->GetCurrentDisplay();
        ASSERT_NE(display, nullptr);
        if (c.run)
        {
            Click(ID_SCAN_START);
            ASSERT_TRUE(UiTest::PumpUntil([&] { return display->HasData() != 0; }, kel::e2e::kHangMs));
            Click(ID_SCAN_STOPNOW);
            ASSERT_TRUE(Stopped(doc));
        }

        EXPECT_EQ(display->IsAvailable(), 1);
        ++n;
        display->StorePair(10 * n, -n);
        EXPECT_EQ(display->PairFirst(), 10 * n);
        EXPECT_EQ(display->PairSecond(), -n);

        float sentinel = 0.0f;
        float* buffer = &sentinel;
        const int held = display->GetValueBuffer(&buffer);
        if (c.valueBuffer)
        {
            auto* leak = dynamic_cast<CLeakDisplay*>(display);
            ASSERT_NE(leak, nullptr);
            ASSERT_FALSE(leak->Times().empty());
            EXPECT_TRUE(held);
            EXPECT_EQ(buffer, leak->Times().data());
        }
        else
        {
            EXPECT_EQ(held, 0);
            EXPECT_EQ(buffer, nullptr);
        }

        if (c.currentValue)
        {
            // A whole sweep as the scan hands it over, then the value at the write position.
            auto* analog = dynamic_cast<CAnalogDisplay*>(display);
            ASSERT_NE(analog, nullptr);
            std::vector<float> sweep(static_cast<size_t>(analog->Settings()->m_pointCount));
            for (size_t i = 0; i < sweep.size(); ++i)
                sweep[i] = 1e-7f * static_cast<float>(i + 1);
            analog->StoreScanData(sweep.data());
            const float at = analog->Values().at(static_cast<size_t>(analog->GetWriteIndex()));
            EXPECT_NE(at, 0.0f);
            EXPECT_EQ(display->GetCurrentValue(), at);
        }
        else
            EXPECT_EQ(display->GetCurrentValue(), 0.0f);

        HWND page = display->GetPage() != nullptr ? WGGetPageWindow(display->GetPage()) : NULL;
        if (page != NULL)
            ::UpdateWindow(page);
        const int repainted = display->InvalidatePage();
        if (c.pageRepainted)
        {
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(repainted, 1);
            EXPECT_TRUE(::GetUpdateRect(page, nullptr, FALSE)) << "the page waits for its paint";
        }
        else
        {
            EXPECT_EQ(repainted, 0);
            if (page != NULL)
            {
                EXPECT_FALSE(::GetUpdateRect(page, nullptr, FALSE));
            }
        }
        UiTest::Pump(50);

        // A left click in the middle of the main chart, with the cursor off: nothing changes.
        const int hadData = display->HasData();
        if (display->IsCursorShown())
            display->ToggleCursor();
        const int cursor = display->IsCursorShown();
        GrDesc* graph = display->GetGraph();
        if (graph == nullptr && dynamic_cast<CSplitDisplay*>(display) != nullptr)
            graph = static_cast<CSplitDisplay*>(display)->GetPane(0)->GetGraph();
        ASSERT_NE(graph, nullptr);
        RECT client{};
        ::GetClientRect(graph->window, &client);
        const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
        ::SendMessage(graph->window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        ::SendMessage(graph->window, WM_LBUTTONUP, 0, middle);
        UiTest::Pump(50);
        EXPECT_EQ(doc->GetCurrentDisplay(), display);
        EXPECT_EQ(display->HasData(), hadData);
        EXPECT_EQ(display->IsCursorShown(), cursor);
    }
    doc->SetModifiedFlag(FALSE);
}

// No control text of any dialog of the program and the libraries it loads is cut at the dialogs'
// default font: each template made and measured as it is drawn.
TEST_F(MiscJobTest, NoControlTextOfAnyDialogTemplateIsCut)
{
    Start();
    std::vector<std::string> modules;
    for (const kel::rc::RegisteredModule& m : kel::rc::RegisteredModules())
        if (m.table->dialogCount > 0)
            modules.push_back(m.table->name);
    std::sort(modules.begin(), modules.end());
    // The program's own, the head dialogs' and the two chart libraries' (named "...d" in a debug
    // build).
    ASSERT_EQ(modules.size(), 4u) << ::testing::PrintToString(modules);
    EXPECT_EQ(modules[0], "dlgpack");
    EXPECT_EQ(modules[1], "kelmon");
    EXPECT_EQ(modules[2].rfind("plotkit", 0), 0u);
    EXPECT_EQ(modules[3].rfind("trendkit", 0), 0u);
    // Only the scan bar's picture buttons stay cut: their caption names the bitmap the program
    // loads on them and is never shown. Any other cut text fails, and so does one of these
    // widened but left in the list.
    const std::vector<std::string> stillCut = {
        "kelmon dialog 238: 33107 'ZOOMIN'",
        "kelmon dialog 238: 33108 'ZOOMOUT'",
        "kelmon dialog 238: 1237 'SCROLL'",
        "kelmon dialog 238: 1238 'HISTORY'",
    };
    CPercentBar::RegisterWindowClass(); // the head layer's progress bar
    kel::testkit::ExpectCutTemplateTexts(stillCut);
}

// The view's Print Preview shows what its Print command prints, a page per pane, without asking
// for anything: Next and Previous step through the pages, Zoom In and Out change the page's size,
// Close leaves the window as it was, and Print prints those pages.
TEST_F(MiscJobTest, PrintPreviewShowsWhatPrintPrintsPageByPage)
{
    const bool pdfOnly = kel::SetPdfPrinterOnly(true); // never the machine's printers
    struct RestorePrinters
    {
        bool was;
        ~RestorePrinters() { kel::SetPdfPrinterOnly(was); }
    } restore{pdfOnly};
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_MODE_ANALOG, 100);
    Click(ID_SPLIT_ANALOG, 200);

    // The command through the main window reaches the active view; nothing is asked.
    prompts.emplace();
    Click(ID_FILE_PRINT_PREVIEW, 200);
    EXPECT_TRUE(prompts->Prompts().empty());
    CPrintPreviewWnd* preview = nullptr;
    ::EnumWindows(
        [](HWND window, LPARAM found)
        {
            if (auto* p = dynamic_cast<CPrintPreviewWnd*>(CWnd::FromHandlePermanent(window)))
                *reinterpret_cast<CPrintPreviewWnd**>(found) = p;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&preview));
    ASSERT_NE(preview, nullptr) << "no preview window";
    const HWND window = preview->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(window));
    ASSERT_EQ(preview->GetPageCount(), 2) << "a page per pane, as Print prints them";
    const auto text = [&](int id)
    {
        char buffer[64] = {};
        ::GetDlgItemText(window, id, buffer, sizeof buffer);
        return std::string(buffer);
    };
    const auto enabled = [&](int id) { return ::IsWindowEnabled(::GetDlgItem(window, id)) != FALSE; };
    const auto click = [&](int id)
    {
        ::SendMessage(::GetDlgItem(window, id), BM_CLICK, 0, 0);
        UiTest::Pump(0);
    };
    // The page drawn, not blank: the chart's lines and texts stand on the white sheet.
    const auto inked = [&]
    {
        ::UpdateWindow(window);
        const Image shot = kel::testkit::CaptureWindow(window);
        RECT page = preview->GetPageRect();
        POINT corner{0, 0};
        ::ClientToScreen(window, &corner);
        RECT frame{};
        ::GetWindowRect(window, &frame);
        const int dx = corner.x - frame.left, dy = corner.y - frame.top;
        int ink = 0;
        for (LONG y = std::max<LONG>(page.top + 2, 0); y < std::min<LONG>(page.bottom - 2, shot.height - dy);
             ++y)
            for (LONG x = std::max<LONG>(page.left + 2, 0);
                 x < std::min<LONG>(page.right - 2, shot.width - dx); ++x)
                ink += (shot.Pixel(x + dx, y + dy) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        return ink;
    };

    EXPECT_EQ(text(AFX_ID_PREVIEW_NUMPAGE), "Page 1 of 2");
    EXPECT_TRUE(enabled(AFX_ID_PREVIEW_NEXT));
    EXPECT_FALSE(enabled(AFX_ID_PREVIEW_PREV));
    EXPECT_GT(inked(), 500);
    Screenshot("kelmon_print_preview.png", window);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(kel::testkit::CaptureWindow(window),
                              std::string(keep) + "/kelmon_print_preview_window.png");

    click(AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 1);
    EXPECT_EQ(text(AFX_ID_PREVIEW_NUMPAGE), "Page 2 of 2");
    EXPECT_FALSE(enabled(AFX_ID_PREVIEW_NEXT));
    EXPECT_TRUE(enabled(AFX_ID_PREVIEW_PREV));
    EXPECT_GT(inked(), 500);
    click(AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(preview->GetCurrentPage(), 0);

    const RECT whole = preview->GetPageRect();
    EXPECT_FALSE(enabled(AFX_ID_PREVIEW_ZOOMOUT));
    click(AFX_ID_PREVIEW_ZOOMIN);
    const RECT zoomed = preview->GetPageRect();
    EXPECT_EQ(zoomed.right - zoomed.left, 2 * (whole.right - whole.left));
    EXPECT_TRUE(enabled(AFX_ID_PREVIEW_ZOOMOUT));
    EXPECT_GT(inked(), 500);
    click(AFX_ID_PREVIEW_ZOOMOUT);
    EXPECT_EQ(preview->GetPageRect().right - preview->GetPageRect().left, whole.right - whole.left);

    // Close: the preview goes, the instrument window is as it was.
    CDisplay* display = doc->GetCurrentDisplay();
    click(AFX_ID_PREVIEW_CLOSE);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(doc->GetCurrentDisplay(), display);
    EXPECT_EQ(GetActiveKelDoc(), doc);
    EXPECT_TRUE(prompts->Prompts().empty());

    // Print from the preview prints its pages: the PDF printer asks where each goes.
    Click(ID_FILE_PRINT_PREVIEW, 200);
    preview = nullptr;
    ::EnumWindows(
        [](HWND w, LPARAM found)
        {
            if (auto* p = dynamic_cast<CPrintPreviewWnd*>(CWnd::FromHandlePermanent(w)))
                *reinterpret_cast<CPrintPreviewWnd**>(found) = p;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&preview));
    ASSERT_NE(preview, nullptr);
    const std::string first = (files.path() / "upper.pdf").string(),
                      second = (files.path() / "lower.pdf").string();
    prompts->Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(first);
    prompts->Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(second);
    const HWND again = preview->GetSafeHwnd();
    ::SendMessage(::GetDlgItem(again, AFX_ID_PREVIEW_PRINT), BM_CLICK, 0, 0);
    UiTest::Pump(100);
    EXPECT_FALSE(::IsWindow(again));
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    doc->SetModifiedFlag(FALSE);
}
