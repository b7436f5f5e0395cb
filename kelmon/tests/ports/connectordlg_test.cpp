// The connector list driven as a user would: SOFT0 listed, connected and disconnected for the
// document that opened it, its binding and activity shown, a running scan refusing, and the list
// opening at once while a port with nothing on it is still being asked.
#include "dialogs/ConnectorDlg.h"
#include "res/resource.h"

#include "HeadEmulator.h"
#include "testkit/FakeClock.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "testkit/VirtualSerial.h"
#include "tests/ConnectorListSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using kel::kelmontest::Row;
using kel::kelmontest::RowIndex;
using kel::kelmontest::RowOf;
using kel::kelmontest::SelectRow;
using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

namespace
{

class ListDocument : public IPortDocument
{
public:
    BOOL IsScanning() override { return scanning; }
    std::string GetTitle() override { return "Spectrum1"; }
    BOOL WarnIfScanRunning() override
    {
        warnings += scanning;
        return scanning;
    }
    void RefreshHead() override { ++refreshes; }
    void SetHead(std::shared_ptr<CInstrumentDesc> desc) override { head = std::move(desc); }
    void ShowHeadInfo() override { ++infoShown; }

    int scanning = 0;
    int infoShown = 0;
    int warnings = 0;
    int refreshes = 0;
    std::shared_ptr<CInstrumentDesc> head;
};

std::string Caption(HWND wnd)
{
    char text[128] = {};
    GetWindowText(wnd, text, sizeof text);
    return text;
}

class ConnectorDlgTest : public kel::testkit::UiTest
{
protected:
    INT_PTR Run(CPortList* list = nullptr)
    {
        CConnectorDlg dlg;
        dlg.m_pDocument = &doc;
        dlg.m_pPorts = list ? list : &ports;
        dlg.m_pRegistry = &registry;
        return dlg.DoModal();
    }
    // The list's refresh has ended and the rows show it.
    void Settle(DialogDriver& d)
    {
        ASSERT_TRUE(ports.WaitForRefresh(240000));
        d.Pump();
    }

    ScriptedPrompts prompts;
    CPortList ports;
    CPortBindingRegistry registry;
    ListDocument doc;
};

TEST_F(ConnectorDlgTest, ListsSoft0AndConnectsAndDisconnectsItForTheDocument)
{
    using Cells = std::vector<std::string>;
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(Caption(d.Dialog()), "Connector list for Spectrum1");
                Settle(d);
                HWND list = d.Item(IDC_CONNECTOR_LIST);
                ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 1);
                EXPECT_EQ(Row(list, 0),
                          (Cells{"SOFT0", "KEL", "ZOLKEL200VIRTUAL", "disconnected", "None", ""}));
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Connect");

                d.Click(IDC_CONNECTOR_CONNECT);
                EXPECT_EQ(Row(list, 0),
                          (Cells{"SOFT0", "KEL", "ZOLKEL200VIRTUAL", "connected", "Idle", "Spectrum1"}));
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Disconnect");
                EXPECT_TRUE(doc.head);

                // While the document's scan runs the entry stays connected.
                doc.scanning = 1;
                d.Click(IDC_CONNECTOR_UPDATE);
                EXPECT_EQ(Row(list, 0)[4], "Running");
                d.Click(IDC_CONNECTOR_CONNECT);
                EXPECT_EQ(doc.warnings, 1);
                EXPECT_EQ(Row(list, 0)[3], "connected");

                doc.scanning = 0;
                const int refreshes = doc.refreshes;
                d.Click(IDC_CONNECTOR_CONNECT);
                EXPECT_EQ(Row(list, 0),
                          (Cells{"SOFT0", "KEL", "ZOLKEL200VIRTUAL", "disconnected", "None", ""}));
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Connect");
                EXPECT_EQ(doc.refreshes, refreshes + 1) << "the document let go of its head";
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(ConnectorDlgTest, AConnectionOutlivesTheDialog)
{
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                Settle(d);
                d.Click(IDC_CONNECTOR_CONNECT);
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(ports.IsConnected("SOFT0"), 1);
    EXPECT_EQ(registry.FindEntry(&doc), ports.FindByName("SOFT0"));

    // Opened again it shows the binding it made.
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                EXPECT_EQ(Row(d.Item(IDC_CONNECTOR_LIST), 0)[5], "Spectrum1");
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(ConnectorDlgTest, MenuCommandsConnectAndShowPropertiesOnlyWhileNoScanRuns)
{
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                auto command = [&](int id) { SendMessage(d.Dialog(), WM_COMMAND, MAKEWPARAM(id, 0), 0); };
                Settle(d);
                command(ID_CONNECTOR_PROPERTIES);
                EXPECT_EQ(doc.infoShown, 0) << "not connected";
                command(ID_CONNECTOR_TOGGLE);
                EXPECT_EQ(Row(d.Item(IDC_CONNECTOR_LIST), 0)[3], "connected");
                command(ID_CONNECTOR_PROPERTIES);
                EXPECT_EQ(doc.infoShown, 1);
                doc.scanning = 1;
                command(ID_CONNECTOR_PROPERTIES);
                EXPECT_EQ(doc.infoShown, 1);
                EXPECT_EQ(doc.warnings, 1);
                doc.scanning = 0;
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(ConnectorDlgTest, OpensAtOnceAndFillsItsRowsWhileASilentPortIsStillAsked)
{
    // A head on COM63; on COM64 something powered (DSR high) that never answers. The silent port's
    // "ID?" tries wait on the layer clock, which stands still until the test moves it: the dialog
    // has to be up and working while that probe waits.
    kel::testkit::FakeClock clock;
    kel::testkit::VirtualNullModem headModem, silent;
    headModem.RegisterAs(63);
    silent.RegisterAs(64);
    kel::testkit::HeadEmulator head(headModem);
    CPortList list;

    using Cells = std::vector<std::string>;
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                HWND rows = d.Item(IDC_CONNECTOR_LIST);
                // Every port is listed at once; the head's row fills in as the head answers and
                // the silent port's row says it is being looked at while it is asked.
                std::string heard;
                EXPECT_TRUE(UiTest::PumpUntil(
                    [&]
                    {
                        heard += silent.ReadAvailable();
                        return heard.find("ID?\r\n") != std::string::npos &&
                               RowOf(rows, "COM63") ==
                                   Cells{"COM63",        "KEL",  "ZOLKEL200VER1.02SN12345",
                                         "disconnected", "None", ""} &&
                               RowOf(rows, "COM64") ==
                                   Cells{"COM64", "NoInstrument", "None", "disconnected", "None", ""};
                    },
                    240000));
                EXPECT_TRUE(silent.IsOpen()) << "the silent port's probe still waits for its answer";

                // The window goes on working: the silent row cannot be connected yet, the head's can.
                SelectRow(d, RowIndex(rows, "COM64"));
                EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)));
                SelectRow(d, RowIndex(rows, "COM63"));
                // The head's row is offered once its probe has ended (its text can come first).
                ASSERT_TRUE(UiTest::PumpUntil([&] { return IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)) != 0; },
                                              240000));
                d.Click(IDC_CONNECTOR_CONNECT);
                EXPECT_EQ(RowOf(rows, "COM63")[3], "connected");
                EXPECT_EQ(RowOf(rows, "COM63")[5], "Spectrum1");
                EXPECT_TRUE(silent.IsOpen());

                // Time moves on: the silent port's tries time out and its row leaves the list.
                EXPECT_TRUE(UiTest::PumpUntil(
                    [&]
                    {
                        clock.Advance(500);
                        return RowIndex(rows, "COM64") < 0;
                    },
                    240000));
                EXPECT_EQ(RowOf(rows, "COM63")[3], "connected");
                EXPECT_EQ(SendMessage(rows, LVM_GETITEMCOUNT, 0, 0), 2); // COM63 and SOFT0
                EXPECT_EQ(d.GetText(IDC_CONNECTOR_CONNECT), "Disconnect") << "the head's row stays selected";
                d.Click(IDC_CONNECTOR_CONNECT);
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(&list), IDOK);
    EXPECT_EQ(list.IsConnected("COM63"), 0);
    doc.head.reset();
}

TEST_F(ConnectorDlgTest, APortThatGoesAndComesBackIsAppendedAndTheChoiceFollowsIt)
{
    // A head on COM62 beside the simulated head; its adapter is pulled out and put back while the
    // list is open, each time followed by Update KEL List.
    std::optional<kel::testkit::VirtualNullModem> modem;
    std::optional<kel::testkit::HeadEmulator> head;
    auto plug = [&]
    {
        modem.emplace();
        modem->RegisterAs(62);
        head.emplace(*modem);
    };
    plug();
    CPortList list;

    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                HWND rows = d.Item(IDC_CONNECTOR_LIST);
                auto update = [&]
                {
                    d.Click(IDC_CONNECTOR_UPDATE);
                    ASSERT_TRUE(list.WaitForRefresh(240000));
                    d.Pump();
                };
                auto selected = [&] { return static_cast<int>(SendMessage(rows, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); };
                ASSERT_TRUE(list.WaitForRefresh(240000));
                d.Pump();
                ASSERT_EQ(RowIndex(rows, "COM62"), 0);
                ASSERT_EQ(RowIndex(rows, "SOFT0"), 1);
                SelectRow(d, 0);

                head.reset();
                modem.reset();
                update();
                ASSERT_EQ(RowIndex(rows, "COM62"), -1) << "the pulled port leaves the list";
                EXPECT_EQ(selected(), -1) << "the chosen entry is not in the list: no other row stands for it";
                EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)));

                plug();
                update();
                EXPECT_EQ(RowIndex(rows, "SOFT0"), 0);
                EXPECT_EQ(RowIndex(rows, "COM62"), 1) << "the port comes back at the end of the list";
                EXPECT_EQ(selected(), RowIndex(rows, "COM62")) << "the choice follows the entry";
                kel::kelmontest::ClickConnectWhenReady(d);
                EXPECT_EQ(RowOf(rows, "COM62")[3], "connected");
                EXPECT_EQ(RowOf(rows, "SOFT0")[3], "disconnected");
                d.Click(IDC_CONNECTOR_CONNECT);
                d.Click(IDOK);
            });
    EXPECT_EQ(Run(&list), IDOK);
    EXPECT_EQ(list.IsConnected("COM62"), 0);
    doc.head.reset();
}

} // namespace
