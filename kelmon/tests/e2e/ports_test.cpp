// Which serial ports kelmon talks to, and when, through the real application offscreen: a head on
// one virtual port, and on another something powered (DSR high) that nobody chose and that never
// answers. Only the refreshes of the port list (the connector list's and the one the idle watcher
// runs before it switches heads off) ask that port anything, once each time they run; the port
// monitor's scan and the head's dialogs never reach it. The
// program closed while that port is being asked ends at once, without waiting out its tries. A
// document that is closed, or whose head goes, lets its port go: the connector list shows it free
// and another document takes it.
#include "app/IdleWatcher.h"
#include "displays/AnalogDisplay.h"
#include "HeadEmulator.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"
#include "ports/PortBindingRegistry.h"

#include "testkit/FakeClock.h"
#include "testkit/NoRealPorts.h"
#include "testkit/VirtualSerial.h"
#include "tests/ConnectorListSteps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace
{

using kel::kelmontest::RowIndex;
using kel::kelmontest::RowOf;
using kel::kelmontest::SelectRow;
using kel::testkit::DialogDriver;
using kel::testkit::UiTest;

constexpr int kHeadPort = 71;
constexpr int kUnchosenPort = 72;

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class PortsE2eTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        headModem.RegisterAs(kHeadPort);
        unchosen.RegisterAs(kUnchosenPort); // its far end keeps DTR up: the port sees DSR high
        head.emplace(headModem);
    }
    void TearDown() override
    {
        KelmonE2eTest::TearDown();
        head.reset();
    }

    kel::testkit::VirtualNullModem headModem, unchosen;
    std::optional<kel::testkit::HeadEmulator> head;
};

TEST_F(PortsE2eTest, OnlyTheRefreshesAskAPortNobodyChoseAndOnlyOnceEach)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);

    // Head > Connector List: the refresh looks at every port; connect the head's row.
    std::string probe;
    prompts->Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                // The silent port takes its three "ID?" time-outs (real time here: the head's
                // answers must not race a shortened clock).
                ASSERT_TRUE(CPortList::Instance().WaitForRefresh(kel::e2e::kHangMs));
                d.Pump();
                probe = unchosen.ReadAvailable();
                HWND list = d.Item(IDC_CONNECTOR_LIST);
                ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2); // the head's port and SOFT0
                kel::kelmontest::ClickConnectWhenReady(d);
                d.Click(IDOK);
            });
    Click(ID_HEAD_CONNECTOR_LIST, 200);
    ASSERT_TRUE(doc->GetHead() != nullptr && doc->GetHead()->IsOnline());
    EXPECT_EQ(doc->GetHead()->GetPort(), kHeadPort - 1);
    EXPECT_EQ(Occurrences(probe, "ID?\r\n"), 3) << probe << ": one identification, not one more";
    EXPECT_EQ(Occurrences(probe, "MR0\r\n"), 1) << probe;

    // A scan through the port monitor, the head's information, the idle watcher switching the
    // filament off: all on the chosen head.
    FilamentOn(doc);
    CAnalogData* s = doc->GetAnalogSettings(0);
    doc->GetLogSettings(kAnalogKind).m_folder = files.path().string().c_str();
    s->m_noiseFloor = 7;
    s->m_stopMass = 20;
    s->UpdateDerived();
    auto* display = dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(display, nullptr);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetPointsReceived() > 10; }, kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));

    Click(ID_HEAD_INFO, 200); // its dialog is answered as every box since Filament On
    const auto shown = prompts->Prompts();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& p) { return p.templateId == 228; }));

    EXPECT_EQ(unchosen.ReadAvailable(), "") << "nothing after the list's refresh";

    // The idle watcher's callback, on a thread of its own as the idle tracker runs it. It
    // refreshes the list first: the silent port is asked once more.
    std::atomic<bool> switchedOff{false};
    std::thread idle(
        [&]
        {
            CIdleWatcher::FilamentAndCemOff();
            switchedOff = true;
        });
    EXPECT_TRUE(UiTest::PumpUntil([&] { return switchedOff.load(); }, kel::e2e::kHangMs));
    idle.join();
    int on = -1;
    ASSERT_TRUE(doc->GetHead()->IsFilamentOn(on));
    EXPECT_EQ(on, 0) << "the idle watcher reached the chosen head";

    probe = unchosen.ReadAvailable();
    EXPECT_EQ(Occurrences(probe, "ID?\r\n"), 3) << probe << ": the idle refresh's one identification";
    EXPECT_FALSE(unchosen.IsOpen());
}

TEST_F(PortsE2eTest, ExitWhileTheSilentPortIsAskedEndsWithoutWaitingOutItsTries)
{
    // The layer clock stands still: a probe left to wait for its "ID?" tries would never end,
    // and neither would an exit that waited for it.
    kel::testkit::FakeClock clock;
    Start();

    // Head > Connector List starts a refresh; the list is closed once the head's port is done with
    // and the silent port was asked.
    std::string heard;
    prompts->Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_TRUE(UiTest::PumpUntil(
                    [&]
                    {
                        heard += unchosen.ReadAvailable();
                        const auto headEntry = CPortList::Instance().HoldByName("COM" + std::to_string(kHeadPort));
                        return heard.find("ID?\r\n") != std::string::npos && headEntry && !headEntry->IsProbing();
                    },
                    kel::e2e::kHangMs));
                d.Click(IDOK);
            });
    Click(ID_HEAD_CONNECTOR_LIST);
    ASSERT_NE(heard.find("ID?\r\n"), std::string::npos) << heard;
    ASSERT_TRUE(CPortList::Instance().IsRefreshing()) << "the probe waits for the silent port's answer";
    const uint64_t asked = clock.Now();

    // File > Exit: the main window closes and the application ends. Only should it hang is the
    // clock moved on (after a minute), to end it as a failure.
    std::promise<void> exited;
    std::thread watchdog(
        [&clock, ended = exited.get_future()]
        {
            if (ended.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
                return;
            while (ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
                clock.Advance(1000);
        });
    const HWND main = Frame()->GetSafeHwnd();
    Click(ID_APP_EXIT);
    EXPECT_FALSE(::IsWindow(main));
    started = false;
    app.ExitInstance();
    const uint64_t exitTook = clock.Now() - asked;
    exited.set_value();
    watchdog.join();

    EXPECT_LT(exitTook, 3000u) << "a try was waited out";
    heard += unchosen.ReadAvailable();
    EXPECT_EQ(Occurrences(heard, "ID?\r\n"), 1) << heard << ": no try after the exit";
    EXPECT_FALSE(unchosen.IsOpen()) << "the probe let go of the port";
}

// ---- A document lets its port go

constexpr int kReleasePort = 73;
const char* const kReleaseConnector = "COM73";

class PortRelease;

// One way a document stops using its head.
struct ReleaseWay
{
    const char* name;
    std::function<void(PortRelease&, CKelDoc*)> release;
};

void PrintTo(const ReleaseWay& way, std::ostream* os)
{
    *os << way.name;
}

class PortRelease : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<ReleaseWay>
{
public:
    using KelmonE2eTest::Click;
    using KelmonE2eTest::prompts;

    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        modem.RegisterAs(kReleasePort);
        head.emplace(modem);
    }
    void TearDown() override
    {
        if (prompts)
            prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
        KelmonE2eTest::TearDown();
        head.reset();
    }

    // Head > Connector List for the active document: the head's row as the list shows it once the
    // ports were looked at, then Connect on that row and OK.
    std::vector<std::string> ConnectHeadRow()
    {
        std::vector<std::string> shown;
        prompts->Expect(IDD_CONNECTOR_LIST)
            .Drive(
                [&](DialogDriver& d)
                {
                    ASSERT_TRUE(CPortList::Instance().WaitForRefresh(kel::e2e::kHangMs));
                    d.Pump();
                    HWND list = d.Item(IDC_CONNECTOR_LIST);
                    shown = RowOf(list, kReleaseConnector);
                    SelectRow(d, RowIndex(list, kReleaseConnector));
                    kel::kelmontest::ClickConnectWhenReady(d);
                    d.Click(IDOK);
                });
        Click(ID_HEAD_CONNECTOR_LIST, 200);
        return shown;
    }
    // The document's window closed by its own close box.
    static void CloseWindow(CKelDoc* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        CView* view = doc->GetNextView(pos);
        ASSERT_NE(view, nullptr);
        view->GetParentFrame()->PostMessage(WM_CLOSE);
    }

    kel::testkit::VirtualNullModem modem;
    std::optional<kel::testkit::HeadEmulator> head;
};

const ReleaseWay kReleaseWays[] = {
    {"FileClose", [](PortRelease& t, CKelDoc*) { t.Click(ID_FILE_CLOSE, 100); }},
    {"WindowClosed", [](PortRelease&, CKelDoc* doc) { PortRelease::CloseWindow(doc); }},
    {"HeadGone",
     [](PortRelease& t, CKelDoc* doc)
     {
         auto& lineGone = t.prompts->Expect("Line is disconnected!").Reply(IDOK);
         t.head->SetDsr(false); // the head switched off
         ASSERT_TRUE(UiTest::PumpUntil([&] { return lineGone.Calls() == 1 && !t.modem.IsOpen(); }, kel::e2e::kHangMs));
         EXPECT_FALSE(doc->GetHead() != nullptr && doc->GetHead()->IsOnline());
         t.head->SetDsr(true); // and on again
     }},
};

TEST_P(PortRelease, TheConnectorListShowsThePortFreeAndANewDocumentTakesIt)
{
    using Cells = std::vector<std::string>;
    const Cells free = {kReleaseConnector, "KEL", "ZOLKEL200VER1.02SN12345", "disconnected", "None", ""};
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
    Start();
    CKelDoc* first = GetActiveKelDoc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ConnectHeadRow(), free);
    ASSERT_TRUE(first->GetHead() != nullptr && first->GetHead()->IsOnline());
    ASSERT_TRUE(modem.IsOpen());

    GetParam().release(*this, first);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !modem.IsOpen(); }, kel::e2e::kHangMs)) << "the port is let go";
    std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(kReleaseConnector);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetConnected(), 0);
    EXPECT_EQ(CPortBindingRegistry::GetInstance().Lookup(entry.get()), nullptr);

    // File > New: the new document's connector list shows the port free, and Connect takes it.
    Click(ID_FILE_NEW, 200);
    CKelDoc* second = GetActiveKelDoc();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ConnectHeadRow(), free);
    ASSERT_TRUE(second->GetHead() != nullptr && second->GetHead()->IsOnline());
    EXPECT_EQ(second->GetHead()->GetPort(), kReleasePort - 1);
    entry = CPortList::Instance().HoldByName(kReleaseConnector);
    ASSERT_TRUE(entry);
    EXPECT_EQ(CPortBindingRegistry::GetInstance().Lookup(entry.get()),
              second->GetHeadBinding().GetPortDocument());
}

std::string ReleaseName(const ::testing::TestParamInfo<ReleaseWay>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ways, PortRelease, ::testing::ValuesIn(kReleaseWays), ReleaseName);

} // namespace
