// The connector list as its user meets it, offscreen, with a head on one virtual port and on
// another something powered (DSR high) that never answers, whose identification takes its three
// 3-second "ID?" time-outs:
//  - open: from DoModal to the dialog shown and painted, with its rows (median of a few opens),
//    against the same list with no serial port at all (only the simulated instrument);
//  - filled: from DoModal until the list's refresh has ended and the rows show it (the silent
//    port's probe, which the window no longer waits for).
#include "dialogs/ConnectorDlg.h"
#include "ports/PortBindingRegistry.h"
#include "ports/PortList.h"
#include "res/resource.h"

#include "HeadEmulator.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/VirtualSerial.h"
#include "win32/comm.h"
#include "win32qt/Prompt.h"
#include "win32qt/QtBackend.h"

#include <afxwin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Open
{
    double shown = 0;  // s from DoModal to the dialog up and painted
    double filled = 0; // s from DoModal to the rows of the ended refresh
    int rows = 0;      // rows once filled
};

// One open of the list; with ports, a head on COM5 and the silent port on COM6.
Open OpenOnce(bool ports)
{
    std::optional<kel::testkit::VirtualNullModem> headModem, silent;
    std::optional<kel::testkit::HeadEmulator> head;
    if (ports)
    {
        headModem.emplace();
        headModem->RegisterAs(5);
        head.emplace(*headModem);
        silent.emplace();
        silent->RegisterAs(6);
    }
    CPortList list;
    CPortBindingRegistry registry;
    kel::testkit::ScriptedPrompts prompts;
    Open open;
    const Clock::time_point start = Clock::now();
    prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](kel::testkit::DialogDriver& d)
            {
                d.Pump(); // shown and painted
                open.shown = Seconds(Clock::now() - start);
                list.WaitForRefresh(INFINITE);
                d.Pump();
                open.filled = Seconds(Clock::now() - start);
                open.rows = static_cast<int>(SendMessage(d.Item(IDC_CONNECTOR_LIST), LVM_GETITEMCOUNT, 0, 0));
                d.Click(IDOK);
            });
    CConnectorDlg dlg;
    dlg.m_pPorts = &list;
    dlg.m_pRegistry = &registry;
    dlg.DoModal();
    return open;
}

} // namespace

int main(int argc, char** argv)
{
    // --opens N shortens a run by hand (each open with the silent port takes its 9 s of probing).
    int opens = 3;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--opens") == 0)
            opens = std::max(1, std::atoi(argv[i + 1]));

    char platform[64];
    if (GetEnvironmentVariable("QT_QPA_PLATFORM", platform, sizeof platform) == 0)
        SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    if (!kel::qt::StartUi(argc, argv))
    {
        std::fprintf(stderr, "connectorlist_bench: the window system cannot be started\n");
        return 1;
    }
    kel::qt::RemovePromptService();
    // The machine's own serial ports stay out: only the virtual ones are listed.
    kel::testkit::TempDir noPorts("connectorlist-bench-noports-");
    kel::SetSerialClassDir(noPorts.path().string());

    OpenOnce(false); // the first dialog of the process loads what every later one finds ready
    std::vector<double> shown, filled, bare;
    int rows = 0;
    for (int i = 0; i < opens; ++i)
    {
        const Open withPorts = OpenOnce(true);
        shown.push_back(withPorts.shown);
        filled.push_back(withPorts.filled);
        rows = withPorts.rows;
        bare.push_back(OpenOnce(false).shown);
    }
    kel::qt::StopUi();
    kel::qt::EndQt();

    const double open = Median(shown), reference = Median(bare), complete = Median(filled);
    std::printf("connectorlist_bench: median of %d opens offscreen\n", opens);
    std::printf("  shown with a head and a silent port (DSR high) %.3f s; with no serial port %.3f s\n", open,
                reference);
    std::printf("  rows complete when the silent port's probe ended %.3f s (%d rows)\n", complete, rows);
    // The list shows at once, not when the silent port's probe ends: a small part of the probe's time.
    std::printf("BENCH connector_list_open_silent_port %.3f s %.3f ratio<=0.05\n", open,
                complete > 0 ? open / complete : 1.0);
    std::printf("BENCH connector_list_rows_complete %.3f s %.2f -\n", complete,
                reference > 0 ? complete / reference : 0.0);
    return rows == 2 ? 0 : 1; // the head's port and the simulated instrument
}
