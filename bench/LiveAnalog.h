// kelmon's live analog display as the benchmarks run it: a main frame with a real view, a new
// document bound to SOFT0 through the connector list as a user binds it (the machine's own serial
// ports left out), the filament on, and the analog display and scan built for the sweep asked for.
// User-interface thread only; the Qt backend must be started (kel::qt::StartUi).
#pragma once

#include "displays/AnalogDisplay.h"
#include "doc/KelDoc.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/AnalogScan.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "view/KelView.h"

#include <afxwin.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace livebench
{

// Serves the UI thread's messages as the program's loop does until done() holds or timeoutMs passes.
template <typename Pred> bool Pump(Pred done, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    MSG msg;
    while (!done())
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

class LiveAnalog
{
public:
    LiveAnalog() : m_app("kelmon") {}
    ~LiveAnalog() { Close(); }
    LiveAnalog(const LiveAnalog&) = delete;
    LiveAnalog& operator=(const LiveAnalog&) = delete;

    // The window, the document on SOFT0 and the analog display and scan of masses startMass to
    // stopMass at pointsPerAmu, scanning in mode (SCAN_MODE_*) for sweeps sweeps. False, with the
    // reason on stderr, when any of it failed.
    bool Open(int startMass, int stopMass, int pointsPerAmu, int mode, int sweeps)
    {
        m_frame = new CFrameWnd;
        if (!m_frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1024, 700)))
            return Failed("the main window was not made");
        m_app.m_pMainWnd = m_frame;
        m_doc = new CKelDoc;
        if (!m_doc->OnNewDocument())
            return Failed("the document was not made");
        for (CScanLogSettings& log : m_doc->GetAllLogSettings())
            log.m_enabled = 0;
        m_view = new CKelView;
        if (!m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 640), m_frame,
                            AFX_IDW_PANE_FIRST, nullptr))
            return Failed("the view was not made");
        m_doc->AddView(m_view);
        m_frame->SetActiveView(m_view);

        kel::SetSerialClassDir(m_noPorts.path().string());
        CPortMonitor::Instance().Start();
        m_prompts.Expect(IDD_CONNECTOR_LIST)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    // The row can be connected once the list's refresh has looked at it.
                    CPortList::Instance().WaitForRefresh(INFINITE);
                    d.Pump();
                    d.Click(IDC_CONNECTOR_CONNECT);
                    d.Click(IDOK);
                });
        m_doc->OnCmdMsg(ID_HEAD_CONNECTOR_LIST, CN_COMMAND, nullptr, nullptr);
        if (m_doc->GetHead() == nullptr || !m_doc->GetHead()->IsOnline())
            return Failed("SOFT0 did not connect");
        m_doc->GetHead()->FilamentOn();

        m_settings = m_doc->GetAnalogSettings(0);
        m_settings->m_startMass = startMass;
        m_settings->m_stopMass = stopMass;
        m_settings->m_pointsPerAmu = pointsPerAmu;
        m_settings->UpdateDerived();
        m_settings->m_scanMode = mode;
        m_settings->m_numberOfScans = sweeps;
        m_display = new CAnalogDisplay(m_settings, 0, m_doc);
        m_doc->SetDisplayOfKind(m_display);
        m_doc->SetCurrentDisplay(m_display);
        m_scan = new CAnalogScan(m_settings, m_doc->GetHead(), m_display);
        m_doc->SetCurrentScan(m_scan);
        m_scan->AttachDocument(m_doc);
        // Whatever the run logs goes to a folder of its own, not the current one.
        m_doc->GetLogSettings(kAnalogKind).m_folder = m_logs.path().string().c_str();
        Pump([] { return false; }, 300); // the page's first paint
        return true;
    }

    // Start, as the user gives it.
    void Start() { m_frame->SendMessage(WM_COMMAND, ID_SCAN_START, 0); }
    // The run has ended and no task is left.
    bool Ended() const
    {
        return !m_scan->IsRunning() && !m_doc->GetScanControl().IsStepping() &&
               CPortMonitor::Instance().IsIdle() && CPortMonitor::Instance().GetQueueLength() == 0;
    }

    void Close()
    {
        if (m_frame == nullptr)
            return;
        Pump([] { return CPortMonitor::Instance().IsIdle(); }, 5000);
        CPortMonitor::Destroy();
        if (m_doc != nullptr)
        {
            m_doc->SetCurrentScan(nullptr);
            m_doc->SetCurrentDisplay(nullptr);
        }
        if (m_view != nullptr)
            m_view->DestroyWindow(); // the last view closes its document
        m_frame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        CPortList::Destroy();
        m_frame = nullptr;
        m_view = nullptr;
        m_doc = nullptr;
    }

    CKelDoc* Document() const { return m_doc; }
    CAnalogData* Settings() const { return m_settings; }
    CAnalogScan* Scan() const { return m_scan; }
    CAnalogDisplay* Display() const { return m_display; }

private:
    static bool Failed(const char* why)
    {
        std::fprintf(stderr, "live analog: %s\n", why);
        return false;
    }

    CWinApp m_app;
    kel::testkit::ScriptedPrompts m_prompts;
    kel::testkit::TempDir m_noPorts{"kelmon-bench-noports-"};
    kel::testkit::TempDir m_logs{"kelmon-bench-logs-"};
    CFrameWnd* m_frame = nullptr;
    CKelDoc* m_doc = nullptr;
    CKelView* m_view = nullptr;
    CAnalogData* m_settings = nullptr;
    CAnalogDisplay* m_display = nullptr;
    CAnalogScan* m_scan = nullptr;
};

} // namespace livebench
