// The display tests' common fixture: a frame with a view and (unless a fixture asks for none) a new
// document on it, displays made the document's own as the Display menu and a loaded file make them,
// the chart libraries shut down after each test, and the screenshots kept on request.
#pragma once

#include "displays/ChartHost.h"
#include "displays/Display.h"
#include "doc/KelDoc.h"
#include "model/Table.h"
#include "testkit/Image.h"
#include "testkit/UiTest.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

class CTestView : public CView
{
public:
    void OnDraw(CDC*) override {}
};

class DisplayTest : public kel::testkit::UiTest
{
protected:
    // withDocument false: no document until the test opens one with OpenDocument.
    explicit DisplayTest(bool withDocument = true) : m_withDocument(withDocument) {}

    void SetUp() override
    {
        UiTest::SetUp();
        m_frame.CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 560,
                         NULL, NULL);
        m_view = new CTestView;
        RECT r{0, 0, 800, 520};
        ASSERT_TRUE(m_view->Create(nullptr, "View", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, &m_frame, 1));
        if (m_withDocument)
        {
            OpenDocument();
            ASSERT_FALSE(HasFailure()) << "no new document";
        }
    }
    void TearDown() override
    {
        if (m_doc != nullptr)
        {
            m_doc->RemoveView(m_view);
            m_doc->OnCloseDocument();
            delete m_doc;
        }
        m_view->DestroyWindow();
        m_frame.DestroyWindow();
        ChartHostCleanup(TRUE);
        // Each test starts the libraries anew.
        UnregisterClass("PgWin", ChartHostTop()->hostInstance);
        UnregisterClass("GrWin", ChartHostTop()->hostInstance);
        UiTest::TearDown();
    }

    // A new document on no view; the caller deletes it.
    static CKelDoc* NewDocument()
    {
        auto* doc = new CKelDoc;
        doc->m_bAutoDelete = FALSE;
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }

    // The fixture's document, new on the test view.
    CKelDoc* OpenDocument()
    {
        m_doc = NewDocument();
        m_doc->AddView(m_view);
        return m_doc;
    }

    // Makes display the document's display of its kind and its current one.
    template <class D> D* ShowDisplay(D* display)
    {
        m_doc->SetDisplayOfKind(display);
        m_doc->SetCurrentDisplay(display);
        return display;
    }

    // A new D(args..., document) shown as the document's display, bound as a loaded file binds it:
    // the document's mode follows its display.
    template <class D, class... Args> D* NewDisplay(Args&&... args)
    {
        D* display = ShowDisplay(new D(std::forward<Args>(args)..., m_doc));
        m_doc->BindLoadedDisplay(display);
        return display;
    }

    // Nitrogen, oxygen and water (masses 28, 32, 18) enabled in the given configured slots, then
    // collected into the active channels.
    CTable& ThreeChannels(std::array<int, 3> slots = {0, 1, 2})
    {
        CTable& t = *m_doc->GetTable();
        const char* names[] = {"Nitrogen", "Oxygen", "Water"};
        const int masses[] = {28, 32, 18};
        for (size_t k = 0; k < slots.size(); ++k)
        {
            CTableData& c = t.m_configured[slots[k]];
            kel::CopyToField(c.m_szGasName, names[k]);
            c.m_mass = masses[k];
            c.m_enabled = 1;
        }
        t.CollectEnabledChannels();
        return t;
    }

    static std::vector<char> ReadBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Screenshots are kept as kelmon_<name>.png in the folder KEL_KEEP_SCREENSHOTS names, if it is set.
    static void Keep(const kel::testkit::Image& image, const char* name)
    {
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(image, std::string(keep) + "/kelmon_" + name + ".png");
    }
    // The display's graph as it is painted once the queued messages are handled.
    static void KeepGraph(CDisplay* d, const char* name)
    {
        Pump();
        UpdateWindow(d->GetGraph()->window);
        KeepWindow(d->GetGraph()->window, name);
    }
    // The display's whole page once the queued messages are handled.
    static void KeepPage(CDisplay* d, const char* name)
    {
        Pump();
        KeepWindow(WGGetPageWindow(d->GetPage()), name);
    }

    CWnd m_frame;
    CTestView* m_view = nullptr;
    CKelDoc* m_doc = nullptr;

private:
    // The window is captured only when the picture is kept.
    static void KeepWindow(HWND window, const char* name)
    {
        if (std::getenv("KEL_KEEP_SCREENSHOTS") != nullptr)
            Keep(kel::testkit::CaptureWindow(window), name);
    }

    bool m_withDocument;
};
