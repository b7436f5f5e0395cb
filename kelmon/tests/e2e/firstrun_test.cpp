// A new user's first run, through the real application offscreen, each command found in the menu
// bar by the words the user reads there: the instrument window the program opens at start, the
// connector list's simulated head, Filament On, a sweep drawn live, the table mode, Stop Now, and
// the document saved under a name of its own and opened again. With KEL_KEEP_SCREENSHOTS naming a
// folder it leaves the pictures of the walk there. The same walk is played once more as a script
// against the built program itself.
#include "AnalogTrace.h"
#include "TableCell.h"
#include "dialogs/HeadWaitDlg.h"
#include "displays/AnalogDisplay.h"
#include "displays/TableDisplay.h"
#include "doc/KindsShown.h"
#include "KelmonE2eTest.h"
#include "model/Table.h"
#include "ports/PortBindingRegistry.h"

#include "testkit/Image.h"
#include "tests/KelmonProgram.h"

#include <plotkit.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using kel::testkit::UiTest;

class FirstRunTest : public kel::e2e::KelmonE2eTest
{
protected:
    struct MenuItem
    {
        HMENU menu = nullptr; // the drop-down that holds it
        int position = 0;     // the drop-down's place in the menu bar
        UINT id = 0;
    };
    // The item at path ("Head > Filament On") as the menu bar shows it, without its mnemonics
    // and shortcut; a failure when the bar has no such item.
    MenuItem Find(const std::string& path)
    {
        const auto label = [](HMENU menu, int i)
        {
            char text[128] = {};
            ::GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
            std::string name = text;
            name = name.substr(0, name.find('\t'));
            name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
            return name;
        };
        const std::string top = path.substr(0, path.find(" > ")), item = path.substr(path.find(" > ") + 3);
        HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
        {
            HMENU sub = ::GetSubMenu(bar, i);
            if (sub == nullptr || label(bar, i) != top)
                continue;
            for (int j = 0; j < ::GetMenuItemCount(sub); ++j)
                if (label(sub, j) == item)
                    return {sub, i, ::GetMenuItemID(sub, j)};
        }
        ADD_FAILURE() << "the menu bar has no " << path;
        return {};
    }
    // The item's state as its drop-down shows it when opened now.
    UINT Shown(const MenuItem& item)
    {
        Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.menu), item.position);
        return ::GetMenuState(item.menu, item.id, MF_BYCOMMAND);
    }
    bool Offered(const std::string& path) { return (Shown(Find(path)) & (MF_GRAYED | MF_DISABLED)) == 0; }
    bool Checked(const std::string& path) { return (Shown(Find(path)) & MF_CHECKED) != 0; }
    // The user opens the menu and chooses the item: it must be offered.
    void Choose(const std::string& path, int ms = 100)
    {
        const MenuItem item = Find(path);
        ASSERT_NE(item.id, 0u);
        ASSERT_EQ(Shown(item) & (MF_GRAYED | MF_DISABLED), 0u) << path << " is not offered";
        Click(item.id, ms);
    }
    // The graph window's picture, drawn now.
    static kel::testkit::Image Picture(CDisplay* display)
    {
        HWND window = display->GetGraph()->window;
        ::InvalidateRect(window, nullptr, TRUE);
        ::UpdateWindow(window);
        return kel::testkit::CaptureWindow(window);
    }
};

TEST_F(FirstRunTest, FromTheStartUpWindowToALiveSpectrumATableAndTheSavedFile)
{
    Start();
    // The main window at a size a screenshot shows well, the instrument window filling it.
    ::ShowWindow(Frame()->GetSafeHwnd(), SW_RESTORE);
    ::MoveWindow(Frame()->GetSafeHwnd(), 0, 0, 1120, 720, TRUE);
    Frame()->MDIMaximize(Frame()->MDIGetActive());
    UiTest::Pump(50);

    // The program opens with one instrument window in the analog mode, not yet bound to a head.
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "kel1");
    auto* analog = dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(analog, nullptr);
    EXPECT_TRUE(Checked("Mode > Analog"));
    EXPECT_TRUE(doc->GetHead() == nullptr || !doc->GetHead()->IsOnline());
    EXPECT_FALSE(Offered("Head > Filament On"));
    EXPECT_FALSE(Offered("Scan > Start"));

    // Head > Connector List Setup: the simulated head's row, Connect, the row bound to the window,
    // Close.
    std::vector<std::string> bound;
    prompts->Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](kel::testkit::DialogDriver& d)
            {
                char caption[64] = {};
                ::GetWindowText(d.Dialog(), caption, sizeof caption);
                EXPECT_STREQ(caption, "Connector list for kel1");
                HWND list = d.Item(IDC_CONNECTOR_LIST);
                int row = -1;
                ASSERT_TRUE(UiTest::PumpUntil(
                    [&] { return (row = kel::kelmontest::RowIndex(list, "SOFT0")) >= 0; }, kel::e2e::kHangMs));
                kel::kelmontest::SelectRow(d, row);
                // Once the simulated head has been looked at, its row offers Connect.
                ASSERT_TRUE(UiTest::PumpUntil(
                    [&] { return IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)) != 0; }, kel::e2e::kHangMs));
                EXPECT_EQ(kel::kelmontest::Row(list, row),
                          (std::vector<std::string>{"SOFT0", "KEL", "ZOLKEL200VIRTUAL", "disconnected",
                                                    "None", ""}));
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Connect");
                d.Click(IDC_CONNECTOR_CONNECT);
                ASSERT_TRUE(UiTest::PumpUntil(
                    [&] { return kel::kelmontest::Row(list, row)[3] == "connected"; }, kel::e2e::kHangMs));
                bound = kel::kelmontest::Row(list, row);
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Disconnect");
                Screenshot("first-run-connector-list.png", d.Dialog());
                d.Click(IDOK);
            });
    Choose("Head > Connector List Setup", 200);
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(bound,
              (std::vector<std::string>{"SOFT0", "KEL", "ZOLKEL200VIRTUAL", "connected", "Idle", "kel1"}));
    ASSERT_NE(doc->GetHead(), nullptr);
    EXPECT_TRUE(doc->GetHead()->IsOnline());
    CPortEntry* entry =
        CPortBindingRegistry::GetInstance().FindEntry(doc->GetHeadBinding().GetPortDocument());
    ASSERT_NE(entry, nullptr);

    // Head > Filament On: the simulated head's filament comes on with the connection, so the item
    // shows its check mark at once; choosing it switches the filament off, choosing it again on.
    prompts->Expect("").Reply(IDOK).AnyTimes();
    const auto filament = [&]
    {
        int on = -1;
        EXPECT_TRUE(doc->GetHead()->IsFilamentOn(on));
        return on;
    };
    EXPECT_TRUE(Checked("Head > Filament On"));
    EXPECT_EQ(filament(), 1);
    Choose("Head > Filament On", 200);
    EXPECT_FALSE(Checked("Head > Filament On"));
    EXPECT_EQ(filament(), 0);
    Choose("Head > Filament On", 200);
    EXPECT_TRUE(Checked("Head > Filament On"));
    EXPECT_EQ(filament(), 1);

    // Scan > Start: one sweep of the default range drawn as it comes, ending by itself.
    doc->GetLogSettings(kAnalogKind).m_folder = files.path().string().c_str();
    const CAnalogData& sweep = *doc->GetAnalogSettings(0);
    EXPECT_EQ(Picture(analog).CountColor(RGB(255, 0, 0), 0, 0, 10000, 10000), 0) << "a trace before the scan";
    Choose("Scan > Start");
    ASSERT_TRUE(UiTest::PumpUntil([&] { return analog->GetPointsReceived() > 0; }, kel::e2e::kHangMs));
    EXPECT_TRUE(doc->GetCurrentScan()->IsRunning());
    EXPECT_FALSE(Offered("Scan > Start"));
    ASSERT_TRUE(Stopped(doc));
    EXPECT_EQ(analog->GetPointsReceived(), sweep.m_pointCount);
    EXPECT_GT(kel::e2e::CheckTraceShowsValues(Picture(analog), analog, sweep), 0);
    Screenshot("first-run-live-spectrum.png");

    // Mode > Table: the table of the default channels; Scan > Start fills it and scans on until
    // Scan > Stop Now.
    Choose("Mode > Table", 200);
    auto* table = dynamic_cast<CTableDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetKind(), kTableKind);
    EXPECT_TRUE(Checked("Mode > Table"));
    EXPECT_FALSE(Checked("Mode > Analog"));
    doc->GetLogSettings(kTableKind).m_folder = files.path().string().c_str();
    Choose("Scan > Start");
    ASSERT_GT(doc->GetTable()->m_activeCount, 0);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return table->GetValue(0) > 0.0f; }, kel::e2e::kHangMs));
    ASSERT_TRUE(doc->GetCurrentScan()->IsRunning());
    Choose("Scan > Stop Now");
    ASSERT_TRUE(Stopped(doc));
    // The channel's cell shows its last reading.
    EXPECT_EQ(kel::e2e::ValueCellText(table, 0), kel::e2e::ReadingText(table->GetValue(0)));
    Screenshot("first-run-table.png");

    // File > Save As: the file dialog offers the document's own kind of file; the file opens again
    // in the table mode with its readings.
    const float first = table->GetValue(0);
    const auto path = files / "first-run.kel";
    prompts.emplace();
    prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path.string());
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Choose("File > Save As...");
    ASSERT_TRUE(std::filesystem::exists(path));
    const kel::PromptRequest asked = prompts->Prompts().front();
    EXPECT_EQ(asked.kind, kel::PromptKind::FileSave);
    EXPECT_EQ(asked.caption, "Save As");
    EXPECT_EQ(asked.fileName, "kel1.kel");
    EXPECT_NE(asked.filter.find("KEL Files (*.kel)|*.kel"), std::string::npos) << asked.filter;
    EXPECT_EQ(doc->GetTitle(), "first-run.kel");
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTitle(), "first-run.kel");
    auto* back = dynamic_cast<CTableDisplay*>(opened->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetValue(0), first);
}

// The README's first run played by the scripted user against the program itself, each step as
// the README gives it: the connector list's SOFT0 row connected, Filament On, one sweep, Mode >
// Table, File > Save As, then File > Close and File > Open, and the reopened window connected again.
TEST(FirstRunScript, TheReadmesWalkPlaysAgainstTheBuiltProgram)
{
    using kel::kelmontest::Step;
    kel::testkit::TempDir dir("kelmon-firstrun-");
    const std::string saved = (dir / "first-run.kel").string();
    const std::string script =
        "answer 1 KEL start-up\n"
        "# Head > Connector List Setup: the SOFT0 row, Connect, the row bound to kel1, Close\n" +
        Step("show", IDD_CONNECTOR_LIST) + Step("command", ID_HEAD_CONNECTOR_LIST) +
        "window Connector list for kel1\n" + Step("select", IDC_CONNECTOR_LIST, "SOFT0") +
        Step("click", IDC_CONNECTOR_CONNECT) +
        Step("expect", IDC_CONNECTOR_LIST, "SOFT0\\tKEL\\tZOLKEL200VIRTUAL\\tconnected\\tIdle\\tkel1") +
        Step("expect", IDC_CONNECTOR_CONNECT, "Disconnect") + Step("click", IDOK) +
        "# Head > Filament On: on from the start on the simulated head; off, then on again, each\n"
        "# time with the box that waits for the head\n" +
        Step("show", CHeadWaitDlg::IDD) + Step("menu", ID_HEAD_FILAMENT, "checked") +
        Step("command", ID_HEAD_FILAMENT) + Step("menu", ID_HEAD_FILAMENT, "unchecked") +
        Step("command", ID_HEAD_FILAMENT) + Step("menu", ID_HEAD_FILAMENT, "checked") +
        "# Scan > Start: one sweep, which ends by itself\n" + Step("command", ID_SCAN_START) +
        Step("menu", ID_SCAN_START, "disabled") + Step("menu", ID_SCAN_START, "enabled") +
        "# Mode > Table\n" + Step("command", ID_MODE_TABLE) + Step("menu", ID_MODE_TABLE, "checked") +
        "# File > Save As: the window takes the file's name\n"
        "file " +
        saved + "\n" + Step("command", ID_FILE_SAVE_AS) + "window first-run.kel\n" +
        "# File > Close, File > Open: the document comes back with its name, in the table mode\n" +
        Step("command", ID_FILE_CLOSE) + "file " + saved + "\n" + Step("command", ID_FILE_OPEN) +
        "window first-run.kel\n" + Step("menu", ID_MODE_TABLE, "checked") +
        "# The reopened head is bound to no port until the connector list connects it again\n" +
        Step("menu", ID_SCAN_START, "disabled") + Step("show", IDD_CONNECTOR_LIST) +
        Step("command", ID_HEAD_CONNECTOR_LIST) + "window Connector list for first-run.kel\n" +
        Step("select", IDC_CONNECTOR_LIST, "SOFT0") + Step("click", IDC_CONNECTOR_CONNECT) +
        Step("expect", IDC_CONNECTOR_CONNECT, "Disconnect") + Step("click", IDOK) +
        Step("menu", ID_SCAN_START, "enabled") + "close\n";
    const kel::kelmontest::ProgramRun run = kel::kelmontest::RunScripted(dir, script);

    EXPECT_TRUE(std::filesystem::is_regular_file(saved)) << run.log;
    // The sweep was logged in the documents folder, in one file named after the window.
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "home" / "Documents", ec))
        logs.push_back(entry.path().filename().string());
    ASSERT_EQ(logs.size(), 1u) << run.log;
    EXPECT_EQ(logs[0].rfind("kel1_", 0), 0u) << logs[0];
    EXPECT_TRUE(logs[0].ends_with(".ana")) << logs[0];
}

} // namespace
