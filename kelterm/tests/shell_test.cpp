// kelterm's frame and panes offscreen: the anchor rules, the instrument list over virtual ports with
// the head emulator and the simulated instrument, connecting rows, the raw terminal end to end,
// failures, closing, and a screenshot of the whole window.
#include "HeadSettings.h"
#include "dialogs/HeadDialogs.h"
#include "dialogs/PercentBar.h"
#include "engine/TerminalEngine.h"
#include "engine/TerminalMessages.h"
#include "head/KELDummyHead.h"
#include "ports/PortList.h"
#include "res/resource.h"
#include "shell/ControlAnchor.h"
#include "shell/MainFrm.h"
#include "shell/TerminalApp.h"
#include "shell/TerminalEdit.h"

#include "CheckWhenAsked.h"
#include "HeadEmulator.h"
#include "HeldReply.h"
#include "UnstickAfterMinutes.h"
#include "testkit/DialogTexts.h"
#include "testkit/FakeClock.h"
#include "testkit/PromptHook.h"
#include "testkit/Image.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScopedEnv.h"
#include "testkit/ScopedSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "testkit/VirtualSerial.h"

#include "win32/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using kel::testkit::HeadEmulator;
using kel::testkit::PromptHook;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;
using kel::testkit::VirtualNullModem;

// ---- The anchor rules on a window of known pixel geometry ---------------------------------------

class ControlAnchorTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent.CreateEx(0, AfxRegisterWndClass(0), "anchor", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100),
                        nullptr, 0);
        // The instrument list's layout in pixels: a list under two buttons either side of the centre.
        Child(1004, CRect(10, 30, 190, 90));
        Child(1002, CRect(40, 5, 90, 25));
        Child(1006, CRect(110, 5, 160, 25));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    void Child(int id, const CRect& rect)
    {
        CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.Width(), rect.Height(),
                     parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                     nullptr);
    }
    CRect RectOf(int id)
    {
        CRect rect;
        parent.GetDlgItem(id)->GetWindowRect(&rect);
        parent.ScreenToClient(&rect);
        return rect;
    }

    CWnd parent;
};

TEST_F(ControlAnchorTest, ThePaneRulesStretchTheListAndKeepTheButtonsAtTheCentre)
{
    CControlAnchor anchor;
    anchor.Init(&parent, nullptr, CLeftPaneDlg::s_rules, 3);
    struct Case
    {
        int cx, cy;
        CRect list, connect, update;
    } cases[] = {
        {200, 100, {10, 30, 190, 90}, {40, 5, 90, 25}, {110, 5, 160, 25}},
        {400, 300, {10, 30, 390, 290}, {140, 5, 190, 25}, {210, 5, 260, 25}},
        {301, 150, {10, 30, 291, 140}, {90, 5, 140, 25}, {160, 5, 210, 25}},
        {120, 60, {10, 30, 110, 50}, {0, 5, 50, 25}, {70, 5, 120, 25}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        parent.SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOZORDER | SWP_NOMOVE);
        anchor.Resize();
        EXPECT_EQ(RectOf(1004), c.list);
        EXPECT_EQ(RectOf(1002), c.connect);
        EXPECT_EQ(RectOf(1006), c.update);
    }
}

TEST_F(ControlAnchorTest, ScaledEdgesAndOverlapsFollowTheirRules)
{
    // The list's right edge scales with the width; the second button keeps the first one's
    // distance; a third control laid over the list is shrunk to nothing.
    Child(1008, CRect(20, 40, 60, 60));
    static const CControlAnchor::Rule rules[] = {
        {1004, {1, 0, 1}, {1, 0, 2}, {2, 0, 3}, {1, 0, 4}},
        {1002, {1, 0, 1}, {1, 0, 2}, {3, 0, 0}, {4, 0, 0}},
        {1006, {1, 1002, 3}, {1, 1002, 2}, {3, 0, 0}, {4, 0, 0}},
        {1008, {1, 0, 1}, {1, 0, 2}, {3, 0, 0}, {4, 0, 0}},
        {1009, {7, 0, 1}, {1, 0, 9}, {3, 0, 0}, {4, 0, 0}}, // unknown type and edge code: 0
    };
    CControlAnchor anchor;
    anchor.Init(&parent, nullptr, rules, 5);
    parent.SetWindowPos(nullptr, 0, 0, 400, 100, SWP_NOZORDER | SWP_NOMOVE);
    anchor.Resize();
    // right: 400 + 400 * (190 - 200) / 200 = 380
    EXPECT_EQ(RectOf(1004), CRect(10, 30, 380, 90));
    EXPECT_EQ(RectOf(1002), CRect(40, 5, 90, 25));
    EXPECT_EQ(RectOf(1006), CRect(110, 5, 160, 25));
    EXPECT_TRUE(anchor.GetResults()[3].overlap);
    EXPECT_EQ(RectOf(1008), CRect(0, 0, 0, 0));
    EXPECT_FALSE(anchor.GetResults()[0].overlap);
    EXPECT_EQ(anchor.GetResults()[4].rect, CRect(0, 0, 0, 0));
}

// The head layer keeps its settings in kelterm's profile while the application lives, and captions
// its plain boxes with kelterm's name.
TEST(TerminalAppSettings, TheHeadLayerReadsAndWritesTheProgramsProfile)
{
    kel::testkit::ScopedSettings settings;
    {
        CTerminalApp app;
        app.SetRegistryKey("ZOL");
        ASSERT_TRUE(app.WriteProfileInt("Last Port Used", "Com Port", 7));
        CKELDummyHead head;
        EXPECT_EQ(head.GetPort(), 7);
        IHeadSettings::Current().WriteInt("Last Port Used", "Com Port", 9);
        EXPECT_EQ(app.GetProfileInt("Last Port Used", "Com Port", -1), 9u);
        EXPECT_STREQ(IHeadSettings::Current().GetAppName(), "kelterm");
    }
    CKELDummyHead afterwards; // nothing to read once the application is gone
    EXPECT_EQ(afterwards.GetPort(), 1);
}

TEST(TerminalEditText, LineFeedCarriageReturnPairsAreTurned)
{
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"A\n\rB", "A\r\nB"},
        {"\n\r\n\r", "\r\n\r\n"},
        {"\n\n\r", "\n\r\n"},
        {"ID\r", "ID\r"},
        {std::string("a\0\n\rb", 5), std::string("a\0\r\nb", 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTerminalEdit::TurnLineEnds(c.in.data(), c.in.size()), c.out);
}

// ---- The whole frame over virtual ports ---------------------------------------------------------

constexpr int kHeadPort = 46;   // a head answers here
constexpr int kSilentPort = 47; // nothing on the line

class KeltermFrameTest : public UiTest
{
protected:
    // poweredSilentPort: something on kSilentPort raises DSR but never answers, and the layer's
    // clock stands still until the test moves it (the silent port's probe waits on it).
    explicit KeltermFrameTest(bool poweredSilentPort = false) : m_poweredSilentPort(poweredSilentPort) {}

    void SetUp() override
    {
        UiTest::SetUp();
        if (m_poweredSilentPort)
            clock.emplace();
        headModem.RegisterAs(kHeadPort);
        silentModem.RegisterAs(kSilentPort);
        silentModem.SetDtr(m_poweredSilentPort);
        head.emplace(headModem);
        CPortList::Destroy();
        CPortList::SetBuildWithSimulated(1);
        CHeadDialogs::Install(); // as the program's start does
        prompts.emplace();
        frame = new CMainFrame;
        app.m_pMainWnd = frame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        frame->SetWindowPos(nullptr, 0, 0, 900, 520, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        UiTest::Pump(50);
        if (!m_poweredSilentPort)
            Settle();
    }

    // The list's refresh has ended and the rows show it.
    void Settle()
    {
        ASSERT_TRUE(CPortList::Instance().WaitForRefresh(60000));
        UiTest::Pump(20);
    }

    void TearDown() override
    {
        if (CTerminalEngine* engine = CTerminalEngine::PeekInstance(); engine && engine->IsConnected())
            engine->ClosePort();
        if (frame && IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        app.m_pMainWnd = nullptr;
        prompts.reset();
        head.reset();
        UiTest::TearDown();
    }

    CLeftPaneDlg& Left() { return frame->GetLeftPane(); }
    CGenListCtrl& List() { return Left().GetList(); }
    CTerminalEdit& Terminal() { return frame->GetRightPane().GetTerminal(); }
    CTerminalEngine& Engine() { return *CTerminalEngine::GetInstance(); }

    int Image(int row)
    {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        List().GetItem(&item);
        return item.iImage;
    }
    std::string Text(int row, int column) { return std::string(List().GetItemText(row, column)); }
    std::string ButtonText()
    {
        CString text;
        Left().GetConnectButton().GetWindowText(text);
        return std::string(text);
    }
    void Select(int row)
    {
        for (int other = 0; other < List().GetItemCount(); ++other)
            List().SetItemState(other, 0, LVIS_SELECTED | LVIS_FOCUSED);
        List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        UiTest::Pump(10);
    }
    void ClickConnect()
    {
        Left().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(Left().GetConnectButton().GetSafeHwnd()));
        UiTest::Pump(20);
    }
    void Type(const std::string& text)
    {
        Terminal().SetFocus();
        for (char c : text)
            Terminal().SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    std::string TerminalText()
    {
        CString text;
        Terminal().GetWindowText(text);
        return std::string(text);
    }

    const bool m_poweredSilentPort;
    std::optional<kel::testkit::FakeClock> clock;
    CTerminalApp app;
    VirtualNullModem headModem, silentModem;
    std::optional<HeadEmulator> head;
    std::optional<ScriptedPrompts> prompts;
    CMainFrame* frame = nullptr;
};

TEST_F(KeltermFrameTest, TheListShowsThePortsWithAHeadAndTheSimulatedInstrument)
{
    ASSERT_EQ(List().GetItemCount(), 2); // the silent port has no instrument and is left out
    EXPECT_EQ(Text(0, 0), "COM46");
    EXPECT_EQ(Text(0, 1), "KEL");
    EXPECT_EQ(Text(0, 2), "ZOLKEL200VER1.02SN12345");
    EXPECT_EQ(Text(1, 0), "SOFT0");
    EXPECT_EQ(Text(1, 1), "KEL");
    EXPECT_EQ(Image(0), 1);
    EXPECT_EQ(Image(1), 1);
    CImageList* images = List().GetImageList(LVSIL_SMALL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 2);
    EXPECT_EQ(Left().GetSelectedRow(), 0);
    EXPECT_EQ(ButtonText(), "Connect");
    EXPECT_TRUE(Left().GetConnectButton().IsWindowEnabled());
    // The headings.
    HDITEM column{};
    char name[32] = "";
    column.mask = HDI_TEXT;
    column.pszText = name;
    column.cchTextMax = sizeof name;
    List().GetHeaderCtrl()->GetItem(2, &column);
    EXPECT_STREQ(name, "ID");
}

TEST_F(KeltermFrameTest, EachColumnHoldsWhatItShowsWhole)
{
    // A column's cells as they show, against the same cells when the column has room to spare: a
    // column too narrow cuts its text (an ellipsis in place of its end) and shows them otherwise.
    auto cells = [&](int column, int width)
    {
        UiTest::Pump(10);
        const kel::testkit::Image image = kel::testkit::CaptureWindow(List().GetSafeHwnd());
        int left = 0;
        for (int c = 0; c < column; ++c)
            left += List().GetColumnWidth(c);
        std::vector<uint32_t> pixels;
        for (int row = 0; row < List().GetItemCount(); ++row)
        {
            CRect r;
            List().GetItemRect(row, &r, LVIR_BOUNDS);
            for (int y = r.top + 1; y < r.bottom - 1; ++y)
                for (int x = r.left + left + 2; x < r.left + left + width - 2; ++x)
                    pixels.push_back(image.Pixel(x, y));
        }
        return pixels;
    };
    auto whole = [&](int column)
    {
        const int width = List().GetColumnWidth(column);
        const std::vector<uint32_t> shown = cells(column, width);
        List().SetColumnWidth(column, width + 200);
        const bool same = cells(column, width) == shown;
        List().SetColumnWidth(column, width);
        return same;
    };
    ASSERT_EQ(Text(0, 0), "COM46");
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(whole(column)) << "column " << column;
    // Connecting rewrites the rows (another icon); they still fit.
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(whole(column)) << "connected, column " << column;
    // A column with short texts keeps the width it started with.
    EXPECT_EQ(List().GetColumnWidth(1), 80);
}

TEST_F(KeltermFrameTest, ARowConnectsTheTerminalAndTypedTextReachesTheHead)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    EXPECT_EQ(Engine().GetPortName(), "COM46");
    EXPECT_EQ(Image(0), 0);
    EXPECT_EQ(ButtonText(), "Disconnect");

    head->ClearLog();
    Type("ID?\r");
    ASSERT_TRUE(head->WaitForCommands(1));
    EXPECT_EQ(head->Received(), "ID?\r");
    EXPECT_TRUE(UiTest::PumpUntil(
        [&] { return TerminalText().find("ZOLKEL200VER1.02SN12345") != std::string::npos; }))
        << TerminalText();
    // What was typed shows too, ahead of the reply (anything the head said on connecting may come
    // first).
    const std::string text = TerminalText();
    EXPECT_LT(text.find("ID?\r\n"), text.find("ZOLKEL200VER1.02SN12345")) << text;

    // Clear empties the terminal.
    frame->SendMessage(WM_COMMAND, ID_CLEAR_TERMINAL);
    EXPECT_EQ(TerminalText(), "");

    ClickConnect(); // now Disconnect
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_EQ(Image(0), 1);
    EXPECT_EQ(ButtonText(), "Connect");
    EXPECT_FALSE(headModem.IsOpen());
}

// A received block is appended after the text, whatever the user has selected, with exactly the
// bytes counted and its "\n\r" pairs turned.
TEST_F(KeltermFrameTest, ReceivedTextIsAppendedAtTheEndWhereverTheCaretIs)
{
    Terminal().SetWindowText("typed");
    Terminal().SetSel(0, 2);
    const char block[] = "A\n\rB\n\rXYZ";
    Terminal().SendMessage(WM_KEL_RECEIVEDTEXT, 6, reinterpret_cast<LPARAM>(block));
    EXPECT_EQ(TerminalText(), "typedA\r\nB\r\n");
}

TEST_F(KeltermFrameTest, TheSimulatedRowAnswersTypedCommandsAsAHead)
{
    ASSERT_EQ(Text(1, 0), "SOFT0");
    Select(1);
    ClickConnect();
    ASSERT_EQ(Image(1), 0);
    EXPECT_FALSE(Engine().IsConnected()) << "no port is opened for it";
    CKELDummyHead* simulated =
        dynamic_cast<CKELDummyHead*>(CPortList::Instance().HoldAt(1)->GetDescriptor()->GetHead());
    ASSERT_NE(simulated, nullptr);

    // Each command typed, then what the terminal shows after the typed line: the head's reply, its
    // closing carriage return shown as a line end.
    const struct
    {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"ID?", "ZOLKEL200VIRTUAL\r\n"},
        {"MI?", "100\r\n"},
        {"MI12", ""},
        {"MI?", "12\r\n"},
        {"EE40", "0\r\n"}, // confirmed with the status byte
        {"ER?", "0\r\n"},
        {"QQ?", "0\r\n"}, // a query the head does not know
        {"QQ5", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        frame->SendMessage(WM_COMMAND, ID_CLEAR_TERMINAL);
        Type(std::string(c.typed) + "\r");
        const std::string text = TerminalText();
        ASSERT_EQ(text.rfind(std::string(c.typed) + "\r\n", 0), 0u) << text;
        EXPECT_EQ(text.substr(std::strlen(c.typed) + 2), c.shown);
    }
    int mass = 0;
    EXPECT_TRUE(simulated->QueryInitialMass(mass));
    EXPECT_EQ(mass, 12) << "what the terminal set is the head's";

    // Connecting the serial head hands the terminal to the port.
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    EXPECT_EQ(Image(1), 1);
    head->ClearLog();
    Type("ID?\r");
    ASSERT_TRUE(head->WaitForCommands(1));
    EXPECT_EQ(head->Commands().back(), "ID?");
}

TEST_F(KeltermFrameTest, TheRowMenuFollowsTheRowsState)
{
    auto menuState = [&](int row, bool connect)
    {
        CMenu menu;
        EXPECT_TRUE(menu.LoadMenu(IDR_LIST_MENU));
        CMenu* popup = menu.GetSubMenu(0);
        Left().SetUpContextMenu(*popup, row);
        CString text;
        popup->GetMenuString(ID_LIST_CONNECT, text, MF_BYCOMMAND);
        const UINT state = popup->GetMenuState(connect ? ID_LIST_CONNECT : ID_LIST_PROPERTIES, MF_BYCOMMAND);
        menu.DestroyMenu();
        return std::string(text) + ((state & MF_GRAYED) ? " grayed" : "");
    };
    EXPECT_EQ(menuState(0, true), "Connect");
    EXPECT_EQ(menuState(0, false), "Connect grayed"); // Properties only when connected
    Select(0);
    ClickConnect();
    EXPECT_EQ(menuState(0, true), "Disconnect");
    EXPECT_EQ(menuState(0, false), "Disconnect");
}

TEST_F(KeltermFrameTest, ConnectingAnotherRowDisconnectsTheFirst)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    Select(1);
    ClickConnect();
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_FALSE(headModem.IsOpen());
    EXPECT_EQ(Image(0), 1);
    EXPECT_EQ(Image(1), 0);
    EXPECT_EQ(ButtonText(), "Disconnect");
    EXPECT_TRUE(CPortList::Instance().HoldAt(1)->GetConnected());
}

// The list is filled again by Update: the row the user chose stays chosen, so the button that
// shows its state acts on it.
TEST_F(KeltermFrameTest, UpdateKeepsTheChosenRowForTheConnectButton)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    Select(1);
    ASSERT_EQ(ButtonText(), "Connect");
    Left().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_LIST, BN_CLICKED), 0);
    Settle();
    EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(ButtonText(), "Connect");
    ClickConnect();
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_EQ(Image(0), 1);
    EXPECT_EQ(Image(1), 0);
}

TEST_F(KeltermFrameTest, ABusyPortLeavesTheRowDisconnectedAndSaysWhy)
{
    HANDLE other =
        CreateFile("\\\\.\\COM46", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    prompts->Expect("COM46 (virtual port): in use by another program").Reply(IDOK);
    Select(0);
    ClickConnect();
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_FALSE(CPortList::Instance().HoldAt(0)->GetConnected());
    EXPECT_EQ(Image(0), 1);
    EXPECT_EQ(ButtonText(), "Connect");
    CloseHandle(other);
}

TEST_F(KeltermFrameTest, AHeadThatGoesAwayIsToldAndShownAsDisconnected)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    auto& told = prompts->Expect("Line is disconnected!").Reply(IDOK);
    headModem.SetDtr(false); // the cable is pulled
    ASSERT_TRUE(UiTest::PumpUntil([&] { return told.Calls() == 1; }));
    // The terminal has let the port go with its row.
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_EQ(Image(0), 1);
    Left().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_LIST, BN_CLICKED), 0);
    Settle();
    EXPECT_FALSE(Engine().IsConnected());
    for (int row = 0; row < List().GetItemCount(); ++row)
        EXPECT_EQ(Image(row), 1) << row;
    EXPECT_EQ(told.Calls(), 1);
}

// A head on a pseudo-terminal mapped to COM48, whose cable can be pulled: the port itself goes.
class KeltermPulledLineTest : public KeltermFrameTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ptyHead.IsRunning());
        map.emplace("KEL_COM_MAP", "COM48=" + ptyHead.DevicePath());
        KeltermFrameTest::SetUp();
    }
    void TearDown() override
    {
        KeltermFrameTest::TearDown();
        map.reset();
    }

    HeadEmulator ptyHead;
    std::optional<kel::testkit::ScopedEnv> map;
};

TEST_F(KeltermPulledLineTest, APulledLineIsToldOnceAndTheRowShowsThePortGone)
{
    int row = -1;
    for (int i = 0; i < List().GetItemCount(); ++i)
        if (Text(i, 0) == "COM48")
            row = i;
    ASSERT_GE(row, 0);
    Select(row);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    ASSERT_EQ(Image(row), 0);
    // The row already shows the port gone while the user reads the message.
    int imageWhileTold = -1;
    std::string buttonWhileTold;
    auto& told = prompts->Expect("Line is disconnected!").Reply(IDOK);
    PromptHook hook(*prompts, "Line is disconnected!",
                    [&]
                    {
                        imageWhileTold = Image(row);
                        buttonWhileTold = ButtonText();
                    });
    ptyHead.Unplug();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return told.Calls() == 1; }, 240000));
    EXPECT_FALSE(Engine().IsConnected());
    EXPECT_EQ(imageWhileTold, 1);
    EXPECT_EQ(buttonWhileTold, "Connect");
    EXPECT_EQ(Image(row), 1);
    EXPECT_FALSE(CPortList::Instance().HoldByName("COM48")->GetConnected());

    // What is typed now is said not to go anywhere, once.
    for (char c : std::string("ID?\r"))
        Terminal().SendMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
    const std::vector<std::string> lines = Engine().GetStatusLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l)
                            { return l.find("Not connected") != std::string::npos; }),
              1);

    // Update KEL List then drops the row without another word (any other prompt fails the test).
    Left().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_LIST, BN_CLICKED), 0);
    Settle();
    for (int i = 0; i < List().GetItemCount(); ++i)
        EXPECT_NE(Text(i, 0), "COM48") << "the pulled port leaves the list";
    EXPECT_EQ(told.Calls(), 1);
}

TEST_F(KeltermFrameTest, ThePanesShareTheFrameThirtyEightToSixtyTwo)
{
    for (int width : {900, 1200, 640})
    {
        SCOPED_TRACE(width);
        frame->SetWindowPos(nullptr, 0, 0, width, 520, SWP_NOZORDER | SWP_NOMOVE);
        UiTest::Pump(10);
        CRect client, left, right, toolbar, status;
        frame->GetClientRect(&client);
        frame->GetLeftPane().GetWindowRect(&left);
        frame->GetRightPane().GetWindowRect(&right);
        frame->GetToolBar().GetWindowRect(&toolbar);
        frame->GetStatusBar().GetWindowRect(&status);
        frame->ScreenToClient(&left);
        frame->ScreenToClient(&right);
        const int w = static_cast<int>(client.Width() * 0.38);
        EXPECT_GT(toolbar.Height(), 0);
        EXPECT_GT(status.Height(), 0);
        auto text = [](const CRect& r)
        {
            return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                   "," + std::to_string(r.bottom);
        };
        EXPECT_EQ(text(left), text(CRect(0, toolbar.Height(), w, client.Height() - status.Height())));
        EXPECT_EQ(text(right),
                  text(CRect(w, toolbar.Height(), client.Width(), client.Height() - status.Height())));
        // The list keeps its margins to the pane's edges at every width.
        CRect list, pane;
        List().GetWindowRect(&list);
        Left().ScreenToClient(&list);
        Left().GetClientRect(&pane);
        EXPECT_EQ(pane.right - list.right, list.left);
    }
}

TEST_F(KeltermFrameTest, ClosingWhileConnectedAsksAndNoKeepsTheWindow)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    prompts->Expect("Disconnect from COM46?").Reply(IDNO);
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(IsWindow(frame->GetSafeHwnd()));
    EXPECT_TRUE(Engine().IsConnected());
    prompts->Expect("Disconnect from COM46?").Reply(IDYES);
    HWND hwnd = frame->GetSafeHwnd();
    frame->SendMessage(WM_CLOSE);
    UiTest::Pump(20);
    EXPECT_FALSE(IsWindow(hwnd));
    frame = nullptr;
    EXPECT_FALSE(headModem.IsOpen());
    EXPECT_EQ(CTerminalEngine::PeekInstance(), nullptr); // deleted with the frame, threads ended
}

TEST_F(KeltermFrameTest, DestroyingTheFrameWhileConnectedEndsTheThreadsFirst)
{
    // A destroy that comes without a close cannot be refused: nothing is asked, the port is closed
    // and the engine goes only after its threads.
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    headModem.Write("late text"); // the reader may be handing this over right now
    frame->DestroyWindow();
    frame = nullptr;
    EXPECT_FALSE(headModem.IsOpen());
    EXPECT_EQ(CTerminalEngine::PeekInstance(), nullptr);
    EXPECT_TRUE(prompts->Prompts().empty());
}

TEST_F(KeltermFrameTest, PropertiesLendThePortToTheHeadLayerAndTakeItBack)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    prompts->Expect(228u).Reply(IDOK); // the head's information dialog
    Left().SendMessage(WM_COMMAND, ID_LIST_PROPERTIES);
    EXPECT_TRUE(Engine().IsConnected());
    EXPECT_TRUE(CPortList::Instance().HoldAt(0)->GetConnected());
    EXPECT_EQ(Image(0), 0);
    head->ClearLog();
    Type("ID?\r");
    EXPECT_TRUE(head->WaitForCommands(1));
}

TEST_F(KeltermFrameTest, WhilePropertiesWaitOnTheHeadTheWindowPaintsAndTakesNoOtherRowCommand)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    prompts->Expect(228u).Reply(IDOK); // the head's information dialog, once
    // Layer time stands still while the head holds its answer to the identification back.
    clock.emplace();
    std::optional<kel::testkit::UnstickAfterMinutes> unstick(std::in_place);
    std::optional<kel::testkit::HeldReply> held(std::in_place, *head, "ID?");
    kel::testkit::CheckWhenAsked check(
        *head, "ID?",
        [&]
        {
            if (!Left().IsAskingHead())
            {
                ADD_FAILURE() << "the posted check ran only once Properties were done";
                return;
            }
            const size_t asked = head->Commands().size();
            frame->Invalidate();
            EXPECT_TRUE(
                UiTest::PumpUntil([&] { return !::GetUpdateRect(frame->GetSafeHwnd(), nullptr, FALSE); }))
                << "the window paints while the answer is awaited";
            // Properties again, the row's Connect and closing the window wait until it is done.
            Left().PostMessage(WM_COMMAND, ID_LIST_PROPERTIES);
            Left().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED),
                               reinterpret_cast<LPARAM>(Left().GetConnectButton().GetSafeHwnd()));
            frame->PostMessage(WM_CLOSE);
            UiTest::Pump(50);
            EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
            EXPECT_FALSE(Engine().IsConnected()) << "the port stays lent to the head layer";
            EXPECT_EQ(head->Commands().size(), asked) << "no second exchange";
            unstick.reset();
            clock.reset();
            held->Release();
        });
    Left().PostMessage(WM_COMMAND, ID_LIST_PROPERTIES);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return check.Ran() && !Left().IsAskingHead(); }, 120000));
    EXPECT_TRUE(Engine().IsConnected());
    EXPECT_EQ(Image(0), 0);
    head->ClearLog();
    Type("ID?\r");
    EXPECT_TRUE(head->WaitForCommands(1));
    EXPECT_EQ(head->Commands(), std::vector<std::string>{"ID?"});
}

TEST_F(KeltermFrameTest, InfoAndAboutBoxesOpenFromTheToolbarCommands)
{
    // Info tells the settings of the line the terminal opens: what it shows is what the port was
    // set to.
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    const VirtualNullModem::LineSettings line = headModem.Settings();
    const char* parities[] = {"None", "Odd", "Even", "Mark", "Space"};
    const char* stopBits[] = {"1", "1.5", "2"};
    ASSERT_LT(line.parity, std::size(parities));
    ASSERT_LT(line.stopBits, std::size(stopBits));
    const std::vector<std::string> expected = {"Connection Settings",
                                               "Baud rate: " + std::to_string(line.baud),
                                               "Data bits: " + std::to_string(line.dataBits),
                                               std::string("Parity: ") + parities[line.parity],
                                               std::string("Stop bits:") + stopBits[line.stopBits],
                                               "OK"};
    EXPECT_EQ(expected[1], "Baud rate: 28800");
    EXPECT_EQ(expected[4], "Stop bits:2");
    prompts->Expect(IDD_INFO).Drive(
        [&](kel::testkit::DialogDriver& d)
        {
            std::vector<std::string> shown;
            for (HWND child = GetWindow(d.Dialog(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            {
                char text[64] = "";
                GetWindowText(child, text, sizeof text);
                if (IsWindowVisible(child))
                    shown.push_back(text);
            }
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(d.GetText(IDOK), "OK");
            const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelterm-screens";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(
                kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()), (dir / "info.png").string()));
            d.Click(IDOK);
        });
    frame->SendMessage(WM_COMMAND, ID_INFO);
    prompts->Expect(IDD_ABOUTBOX)
        .Drive(
            [](kel::testkit::DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(IDC_ABOUT_TEXT), "kelterm Version 3.0");
                const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelterm-screens";
                EXPECT_TRUE(kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()),
                                                  (dir / "about.png").string()));
                d.Click(IDOK);
            });
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT);
}

TEST_F(KeltermFrameTest, TheToolbarCommandsTellTheirNamesOnTheStatusBar)
{
    const struct
    {
        UINT command;
        const char* shown;
    } cases[] = {{ID_INFO, "Info"}, {ID_CLEAR_TERMINAL, "Clear terminal "}};
    for (const auto& c : cases)
    {
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(c.command, 0), 0);
        char text[128] = "";
        ::GetWindowText(::GetDlgItem(frame->GetSafeHwnd(), AFX_IDW_STATUS_BAR), text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.command;
    }
}

TEST_F(KeltermFrameTest, Screenshot)
{
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    Type("ID?\r");
    ASSERT_TRUE(UiTest::PumpUntil([&] { return TerminalText().find("SN12345") != std::string::npos; }));
    Type("EE?\r");
    UiTest::Pump(200);
    kel::testkit::Image image = kel::testkit::CaptureWindow(frame->GetSafeHwnd());
    ASSERT_FALSE(image.Empty());

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelterm-screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(kel::testkit::SavePng(image, (dir / "kelterm.png").string()));
    std::printf("screenshot: %s\n", (dir / "kelterm.png").c_str());
}

// kelterm's start with a port that raises DSR and never answers: the window is up and the list
// usable while that port's probe still waits for its three "ID?" tries.
class KeltermStartTest : public KeltermFrameTest
{
protected:
    KeltermStartTest() : KeltermFrameTest(true) {}
};

TEST_F(KeltermStartTest, TheWindowIsUpWhileASilentPortIsStillAsked)
{
    EXPECT_TRUE(frame->IsWindowVisible());
    std::string heard;
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            heard += silentModem.ReadAvailable();
            return heard.find("ID?\r\n") != std::string::npos && List().GetItemCount() == 3 &&
                   Text(0, 2) == "ZOLKEL200VER1.02SN12345";
        },
        60000));
    EXPECT_TRUE(silentModem.IsOpen()) << "the silent port's probe still waits";
    EXPECT_EQ(Text(1, 0), "COM47");
    EXPECT_EQ(Text(1, 1), "NoInstrument");

    // The head's row is connected and talked to meanwhile.
    Select(0);
    ClickConnect();
    ASSERT_TRUE(Engine().IsConnected());
    head->ClearLog();
    Type("ID?\r");
    ASSERT_TRUE(head->WaitForCommands(1));

    // Time moves on: the silent port gives up and leaves the list; the connected row stays.
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            clock->Advance(500);
            return List().GetItemCount() == 2;
        },
        60000));
    EXPECT_EQ(Text(0, 0), "COM46");
    EXPECT_EQ(Image(0), 0);
    EXPECT_EQ(Text(1, 0), "SOFT0");
    heard += silentModem.ReadAvailable();
    size_t ids = 0;
    for (size_t at = heard.find("ID?"); at != std::string::npos; at = heard.find("ID?", at + 1))
        ++ids;
    EXPECT_EQ(ids, 3u) << heard;
    // Real time again for closing the port: the window thread's wait for the engine's threads is
    // not woken by their end while the layer's clock stands still.
    clock.reset();
}

} // namespace

// No control text of any dialog of kelterm and the head dialogs it loads is cut at the dialogs'
// default font: each template made and measured as it is drawn.
TEST_F(KeltermFrameTest, NoControlTextOfAnyDialogTemplateIsCut)
{
    std::vector<std::string> modules;
    for (const kel::rc::RegisteredModule& m : kel::rc::RegisteredModules())
        if (m.table->dialogCount > 0)
            modules.push_back(m.table->name);
    std::sort(modules.begin(), modules.end());
    EXPECT_EQ(modules, (std::vector<std::string>{"dlgpack", "kelterm_tests"}));
    // The texts still cut, to be widened: a new cut text fails, and so does one widened but left
    // in the list.
    const std::vector<std::string> stillCut = {};
    CPercentBar::RegisterWindowClass(); // the head layer's progress bar
    kel::testkit::ExpectCutTemplateTexts(stillCut);
}
