// The P-vs-T display tests' fixture: a frame with a view and a new document, a table of three
// channels, and samples fed to the display as the P-vs-T scan feeds them.
#pragma once

#include "displays/ChartHost.h"
#include "displays/PvsTDisplay.h"
#include "doc/KelDoc.h"
#include "scans/Table.h"
#include "testkit/Image.h"
#include "testkit/UiTest.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

class CTestView : public CView
{
public:
    void OnDraw(CDC*) override {}
};

class PvsTTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_frame.CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 560,
                         NULL, NULL);
        m_view = new CTestView;
        RECT r{0, 0, 800, 520};
        ASSERT_TRUE(m_view->Create(nullptr, "View", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, &m_frame, 1));
        m_doc = new CKelDoc;
        m_doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_doc->AddView(m_view);
    }
    void TearDown() override
    {
        m_doc->RemoveView(m_view);
        m_doc->OnCloseDocument();
        delete m_doc;
        m_view->DestroyWindow();
        m_frame.DestroyWindow();
        ChartHostCleanup(TRUE);
        UnregisterClass("PgWin", ChartHostTop()->hostInstance);
        UnregisterClass("GrWin", ChartHostTop()->hostInstance);
        UiTest::TearDown();
    }

    // Three enabled channels, a sample a second, 301 points on the screen.
    CTable& ThreeChannels()
    {
        CTable& t = *m_doc->GetTable();
        const char* names[] = {"Nitrogen", "Oxygen", "Water"};
        const int masses[] = {28, 32, 18};
        for (int k = 0; k < 3; ++k)
        {
            CopyTextField(t.m_configured[k].m_szGasName, sizeof t.m_configured[k].m_szGasName, names[k]);
            t.m_configured[k].m_mass = masses[k];
            t.m_configured[k].m_enabled = 1;
        }
        t.CollectEnabledChannels();
        t.m_currentPeriod = 1.0f;
        return t;
    }

    CPvsTDisplay* NewDisplay(int position = 0)
    {
        auto* display = new CPvsTDisplay(m_doc->GetTable(), position, m_doc);
        m_doc->SetDisplayOfKind(display);
        m_doc->SetCurrentDisplay(display);
        m_doc->BindLoadedDisplay(display); // the document's mode follows its display
        return display;
    }

    static float Pressure(int k, int i)
    {
        const float base[] = {2e-7f, 5e-8f, 8e-8f};
        return base[k % 3] * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i) + static_cast<float>(k)));
    }

    // Samples first..first+count-1 as the scan sends them: its counter set before each, then a record
    // of n times and n values.
    static void Feed(CPvsTDisplay* display, const CTable& t, int first, int count, float interval = 1.0f)
    {
        const int n = t.m_activeCount;
        std::vector<float> record(static_cast<size_t>(2 * n));
        for (int i = first; i < first + count; ++i)
        {
            display->m_nSampleCounter = i;
            for (int k = 0; k < n; ++k)
            {
                record[static_cast<size_t>(k)] = static_cast<float>(i) * interval;
                record[static_cast<size_t>(n + k)] = Pressure(k, i);
            }
            display->UpdateData(record.data(), 0);
        }
    }

    static void XRange(CPvsTDisplay* d, float* lo, float* hi)
    {
        float intercept = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->m_xAxis, lo, hi, &intercept);
    }

    static void Keep(CPvsTDisplay* d, const char* name)
    {
        Pump();
        UpdateWindow(d->GetGraph()->window);
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(kel::testkit::CaptureWindow(d->GetGraph()->window),
                                  std::string(keep) + "/kelmon_" + name + ".png");
    }

    CWnd m_frame;
    CTestView* m_view = nullptr;
    CKelDoc* m_doc = nullptr;
};
