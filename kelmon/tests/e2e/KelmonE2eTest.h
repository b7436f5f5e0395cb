// The fixture of kelmon's end-to-end tests: the real application started offscreen with its menus,
// a private settings store and runtime folder, and the steps every job shares (bind the simulated
// head, switch the filament on, wait for a scan to stop, save/close/open through the file menu).
#pragma once

#include "app/KelApp.h"
#include "app/MainFrm.h"
#include "doc/KelDoc.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/Scan.h"

#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScopedEnv.h"
#include "testkit/ScopedSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "tests/ConnectorListSteps.h"
#include "win32/instance.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kel::e2e
{

// The bound of every wait for the program's own work (a sweep, a reading, a dialog's rows): on a
// heavily loaded machine such work takes many times its usual time, so the bound only catches a hang.
inline constexpr int kHangMs = 240000;

// Pumps until `done`. With a `progress` (any figure that changes while the work goes on), the bound
// counts from its last change, so a long run is given the time a busy machine needs for all of it
// and only a run that stopped moving fails.
inline bool PumpWhileMoving(const std::function<bool()>& done, const std::function<long long()>& progress)
{
    if (!progress)
        return kel::testkit::UiTest::PumpUntil(done, kHangMs);
    for (;;)
    {
        const long long seen = progress();
        bool moved = false;
        const bool ended = kel::testkit::UiTest::PumpUntil(
            [&]
            {
                if (done())
                    return true;
                moved = progress() != seen;
                return moved;
            },
            kHangMs);
        if (!ended)
            return false;
        if (!moved)
            return true;
    }
}

inline std::vector<char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An open-ended sweep over masses 1 to 10, ten points each, at the head's pace (no extra delay).
inline void SetShortContinuousSweep(CAnalogData* s)
{
    s->m_startMass = 1;
    s->m_stopMass = 10;
    s->m_pointsPerAmu = 10;
    s->m_noiseFloor = 7;
    s->m_scanMode = SCAN_MODE_CONTINUOUS;
    s->UpdateDerived();
}

class KelmonE2eTest : public kel::testkit::UiTest
{
protected:
    using UiTest = kel::testkit::UiTest;

    void SetUp() override
    {
        UiTest::SetUp();
        runtime.emplace("XDG_RUNTIME_DIR", runtimeDir.path().string());
        kel::ui::StopServingWindowClasses();
        prompts.emplace();
        prompts->Expect(IDD_SPLASH).Reply(1).AnyTimes(); // the start-up picture closes itself
        CPortList::Destroy();
    }
    void TearDown() override
    {
        if (started)
        {
            started = false;
            if (CWnd* main = app.m_pMainWnd; main && ::IsWindow(main->GetSafeHwnd()))
            {
                // A case that failed mid-run leaves its scan going, and the window refuses to
                // close over a running scan: it is stopped first.
                if (CKelDoc* doc = GetActiveKelDoc();
                    doc != nullptr && doc->GetCurrentScan() != nullptr && !RunIsOver(doc))
                {
                    main->SendMessage(WM_COMMAND, ID_SCAN_STOPNOW, 0);
                    EXPECT_TRUE(Stopped(doc)) << "the scan left running does not stop";
                }
                main->SendMessage(WM_CLOSE);
            }
            UiTest::Pump(20);
            app.ExitInstance();
        }
        prompts.reset();
        kel::ui::StopServingWindowClasses();
        runtime.reset();
        UiTest::TearDown();
    }

    void Start()
    {
        static char name[] = "kelmon";
        static char* argv[] = {name};
        app.SetCommandLine(1, argv);
        started = true;
        ASSERT_TRUE(app.InitInstance());
        UiTest::Pump(50);
    }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }
    // A menu click: the command posted to the main frame, then the messages it causes served.
    void Click(UINT id, int ms = 50)
    {
        Frame()->PostMessage(WM_COMMAND, id, 0);
        UiTest::Pump(ms);
    }
    // Head > Connector List, Connect on the first entry (the simulated head), OK.
    void ConnectSoft0(CKelDoc* doc)
    {
        prompts->Expect(IDD_CONNECTOR_LIST)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    kel::kelmontest::ClickConnectWhenReady(d);
                    d.Click(IDOK);
                });
        Click(ID_HEAD_CONNECTOR_LIST, 200);
        ASSERT_NE(doc->GetHead(), nullptr);
        ASSERT_TRUE(doc->GetHead()->IsOnline());
    }
    // Filament On unless it is on already; its progress boxes are answered.
    void FilamentOn(CKelDoc* doc)
    {
        prompts->Expect("").Reply(IDOK).AnyTimes();
        int on = -1;
        if (!doc->GetHead()->IsFilamentOn(on) || on != 1)
            Click(ID_HEAD_FILAMENT, 200);
        ASSERT_TRUE(doc->GetHead()->IsFilamentOn(on));
        ASSERT_EQ(on, 1);
    }
    // Utilities > Leak Audio through its dialog: the tone on, medium pitches over minimum..maximum.
    void SwitchLeakToneOn(float minimum, float maximum)
    {
        char low[32], high[32];
        std::snprintf(low, sizeof low, "%g", static_cast<double>(minimum));
        std::snprintf(high, sizeof high, "%g", static_cast<double>(maximum));
        prompts.emplace();
        prompts->Expect(IDD_LEAK_AUDIO_SETUP)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    d.Check(IDC_AUDIO_ENABLE);
                    d.SetText(IDC_AUDIO_MAX, high);
                    d.SetText(IDC_AUDIO_MIN, low);
                    d.Click(IDC_AUDIO_MEDIUM);
                    d.Click(IDOK);
                });
        Click(ID_UTIL_LEAK_AUDIO, 200);
    }
    // The run's last task is gone, the scan has stopped and the head's queue is drained. The tasks
    // are looked at first: they live from Start until the step that ends the scan, so a run whose
    // start task has yet to run, or that is between two steps, is never taken for one that ended,
    // however long the worker runs between one of these looks and the next.
    static bool RunIsOver(CKelDoc* doc)
    {
        CScanControl& control = doc->GetScanControl();
        if (control.HasTasks() || control.IsStepping())
            return false;
        return doc->GetCurrentScan() != nullptr && !doc->GetCurrentScan()->IsRunning() &&
               CPortMonitor::Instance().IsIdle();
    }
    // The run is over (RunIsOver). A sweep of the simulated head takes real time, much more of it
    // on a busy machine: the bound only catches a hang.
    bool Stopped(CKelDoc* doc, const std::function<long long()>& progress = nullptr)
    {
        return PumpWhileMoving([&] { return RunIsOver(doc); }, progress);
    }
    // File > Save (As) through the file dialog to path.
    void SaveAs(CKelDoc* doc, const std::filesystem::path& path)
    {
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path.string());
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_FILE_SAVE, 100);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(doc->IsModified());
    }
    // File > Close, then File > Open of path; the opened document, or null.
    CKelDoc* CloseAndOpen(const std::filesystem::path& path)
    {
        Click(ID_FILE_CLOSE, 100);
        EXPECT_EQ(GetActiveKelDoc(), nullptr);
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath(path.string());
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_FILE_OPEN, 200);
        return GetActiveKelDoc();
    }
    // The main window's picture, kept as name when KEL_KEEP_SCREENSHOTS names a folder.
    void Screenshot(const std::string& name)
    {
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(kel::testkit::CaptureWindow(Frame()->GetSafeHwnd()),
                                  std::string(keep) + "/" + name);
    }

    // The same picture with a dialog open over the main window drawn where it stands, outlined
    // (the window manager's frame around it is in neither picture).
    void Screenshot(const std::string& name, HWND dialog)
    {
        const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS");
        if (keep == nullptr)
            return;
        kel::testkit::Image shot = kel::testkit::CaptureWindow(Frame()->GetSafeHwnd());
        const kel::testkit::Image over = kel::testkit::CaptureWindow(dialog);
        RECT frame{}, at{};
        ::GetWindowRect(Frame()->GetSafeHwnd(), &frame);
        ::GetWindowRect(dialog, &at);
        const auto index = [](const kel::testkit::Image& image, int x, int y)
        { return static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x); };
        const int left = at.left - frame.left, top = at.top - frame.top;
        for (int y = 0; y < over.height; ++y)
            for (int x = 0; x < over.width; ++x)
            {
                if (left + x < 0 || top + y < 0 || left + x >= shot.width || top + y >= shot.height)
                    continue;
                const bool edge = x == 0 || y == 0 || x == over.width - 1 || y == over.height - 1;
                shot.pixels[index(shot, left + x, top + y)] =
                    edge ? 0xFF404040u : over.pixels[index(over, x, y)];
            }
        kel::testkit::SavePng(shot, std::string(keep) + "/" + name);
    }

    kel::testkit::ScopedSettings settings;
    kel::testkit::TempDir runtimeDir{"kelmon-e2e-rt-"};
    kel::testkit::TempDir files{"kelmon-e2e-"};
    std::optional<kel::testkit::ScopedEnv> runtime;
    std::optional<kel::testkit::ScriptedPrompts> prompts;
    CKelApp app;
    bool started = false;
};

} // namespace kel::e2e
