// Which serial ports kelmon talks to, and when, through the real application offscreen: a head on
// one virtual port, and on another something powered (DSR high) that nobody chose and that never
// answers. Only the connector list's refresh asks that port anything, once each time it runs; the
// port monitor's scan, the head's dialogs and the idle watcher's switching off never reach it.
#include "HeadEmulator.h"
#include "KelmonE2eTest.h"
#include "app/IdleWatcher.h"
#include "displays/AnalogDisplay.h"
#include "doc/AnalogData.h"

#include "testkit/NoRealPorts.h"
#include "testkit/VirtualSerial.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace
{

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

TEST_F(PortsE2eTest, OnlyTheConnectorListsRefreshAsksAPortNobodyChoseAndOnlyOnce)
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
                ASSERT_TRUE(CPortList::Instance().WaitForRefresh(60000));
                d.Pump();
                probe = unchosen.ReadAvailable();
                HWND list = d.Item(IDC_CONNECTOR_LIST);
                ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2); // the head's port and SOFT0
                kel::kelmontest::ClickConnectWhenReady(d);
                d.Click(IDOK);
            });
    Click(ID_HEAD_CONNECTOR_LIST, 200);
    ASSERT_TRUE(doc->m_pHead != nullptr && doc->m_pHead->IsOnline());
    EXPECT_EQ(doc->m_pHead->GetPort(), kHeadPort - 1);
    EXPECT_EQ(Occurrences(probe, "ID?\r\n"), 3) << probe << ": one identification, not one more";
    EXPECT_EQ(Occurrences(probe, "MR0\r\n"), 1) << probe;

    // A scan through the port monitor, the head's information, the idle watcher switching the
    // filament off: all on the chosen head.
    FilamentOn(doc);
    CAnalogData* s = doc->GetAnalogSettings(0);
    doc->GetLogSettings(SCAN_KIND_ANALOG).m_folder = files.path().string().c_str();
    s->m_noiseFloor = 7;
    s->m_stopMass = 20;
    s->UpdateDerived();
    auto* display = dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(display, nullptr);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetPointsReceived() > 10; }, 20000));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));

    Click(ID_HEAD_INFO, 200); // its dialog is answered as every box since Filament On
    const auto shown = prompts->Prompts();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& p) { return p.templateId == 228; }));

    // The idle watcher's callback, on a thread of its own as the idle tracker runs it.
    std::atomic<bool> switchedOff{false};
    std::thread idle(
        [&]
        {
            CIdleWatcher::FilamentAndCemOff();
            switchedOff = true;
        });
    EXPECT_TRUE(UiTest::PumpUntil([&] { return switchedOff.load(); }, 60000));
    idle.join();
    int on = -1;
    ASSERT_TRUE(doc->m_pHead->IsFilamentOn(on));
    EXPECT_EQ(on, 0) << "the idle watcher reached the chosen head";

    EXPECT_EQ(unchosen.ReadAvailable(), "") << "nothing after the list's refresh";
    EXPECT_FALSE(unchosen.IsOpen());
}

} // namespace
