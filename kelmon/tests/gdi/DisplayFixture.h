// The display tests' common fixture: a frame with a view and (unless a fixture asks for none) a new
// document on it, displays made the document's own as the Display menu and a loaded file make them,
// the chart libraries shut down after each test, and the screenshots kept on request; with what the
// display tests do alike: documents through a file and back, and the total-pressure read-out.
#pragma once

#include "displays/ChartHost.h"
#include "displays/Display.h"
#include "doc/KelDoc.h"
#include "model/Table.h"
#include "res/resource.h"
#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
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
    static void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The file holds the same bytes as expected (else the test fails naming the first that differs).
    static void ExpectSameBytes(const std::vector<char>& expected, const std::filesystem::path& path)
    {
        const auto bytes = ReadBytes(path);
        ASSERT_EQ(expected.size(), bytes.size()) << path;
        const auto where = std::mismatch(expected.begin(), expected.end(), bytes.begin());
        EXPECT_EQ(where.first, expected.end()) << path << " differs at byte " << (where.first - expected.begin());
    }
    // Where a stored record of the named class begins, just past the class name (the first one); the
    // size of bytes, and a failure, when there is none.
    static size_t RecordOf(const std::vector<char>& bytes, const char* className)
    {
        const char* end = className + std::strlen(className);
        const auto at = std::search(bytes.begin(), bytes.end(), className, end);
        EXPECT_NE(at, bytes.end()) << "no " << className;
        return at == bytes.end() ? bytes.size() : static_cast<size_t>(at - bytes.begin()) + (end - className);
    }

    // A new document, on no view, with file opened in it (null, and a failure, when it does not open);
    // CloseDocument closes it.
    static CKelDoc* OpenCopy(const std::filesystem::path& file)
    {
        CKelDoc* doc = NewDocument();
        if (doc->OnOpenDocument(file.c_str()))
            return doc;
        ADD_FAILURE() << "cannot open " << file;
        CloseDocument(doc);
        return nullptr;
    }
    static void CloseDocument(CKelDoc* doc)
    {
        doc->OnCloseDocument();
        delete doc;
    }
    // A new document refuses to open file, with one message box, answered OK, and is left without a
    // display.
    static void ExpectRefused(const std::filesystem::path& file)
    {
        CKelDoc* doc = NewDocument();
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("").Reply(IDOK);
            EXPECT_FALSE(doc->OnOpenDocument(file.c_str())) << file;
        }
        EXPECT_EQ(doc->GetCurrentDisplay(), nullptr);
        CloseDocument(doc);
    }
    // The test view taken from one document to another (a display builds its page in its document's
    // view).
    void MoveView(CKelDoc* from, CKelDoc* to)
    {
        from->RemoveView(m_view);
        to->AddView(m_view);
    }

    // The fixture's document through the file and back in dir: stored (first.kel), opened in a new
    // document whose current display, of kind D, loaded checks, stored again (second.kel), built in
    // the test view with its stored data shown (shown checks it) and stored a third time (third.kel).
    // The three files hold the same bytes, which it returns (none after a failure).
    template <class D>
    std::vector<char> RoundTrip(const std::filesystem::path& dir, const std::function<void(CKelDoc*, D*)>& loaded,
                                const std::function<void(D*)>& shown)
    {
        const auto first = dir / "first.kel", second = dir / "second.kel", third = dir / "third.kel";
        if (!m_doc->OnSaveDocument(first.c_str()))
        {
            ADD_FAILURE() << "cannot store " << first;
            return {};
        }
        CKelDoc* copy = OpenCopy(first);
        if (copy == nullptr)
            return {};
        auto* back = dynamic_cast<D*>(copy->GetCurrentDisplay());
        bool built = false;
        if (back != nullptr)
        {
            loaded(copy, back);
            EXPECT_TRUE(copy->OnSaveDocument(second.c_str()));
            MoveView(m_doc, copy);
            built = back->BuildPage() != 0;
            if (built)
            {
                EXPECT_EQ(back->ShowScanData(nullptr), 1);
                shown(back);
                EXPECT_TRUE(copy->OnSaveDocument(third.c_str()));
            }
            MoveView(copy, m_doc);
        }
        CloseDocument(copy);
        if (!built)
        {
            ADD_FAILURE() << (back == nullptr ? "no display of the kind" : "no page built");
            return {};
        }
        auto bytes = ReadBytes(first);
        for (const auto& other : {second, third})
            ExpectSameBytes(bytes, other);
        return bytes;
    }

    // The text of a real-time message object of the display's graph in state ("<none>" when the graph
    // has no such message).
    static std::string MessageText(CDisplay* d, int object, int state)
    {
        char* text = nullptr;
        if (!WRGetMessageParams(d->GetGraph(), object, &text, nullptr, state))
            return "<none>";
        return text != nullptr ? text : "";
    }
    // The total-pressure read-out of a display on the table (P-vs-T or table), value object message:
    // written from a worker, with and without a unit, it alternates between the object's two
    // messages; the caption and the value switch it after asking, No changing nothing, and an object
    // of another graph opens nothing.
    template <class D> static void ExpectTotalPressureReadout(D* d, int message)
    {
        float value = 2.5e-7f;
        bool done = false;
        std::thread worker(
            [&]
            {
                d->ShowAlarmMessage(&value);
                d->UpdateAlarmMessage(&value, " Torr");
                done = true;
            });
        EXPECT_TRUE(PumpUntil([&] { return done; }, 5000));
        worker.join();
        EXPECT_EQ(d->GetMessageState(), 0);
        EXPECT_EQ(MessageText(d, message, 1), "2.5E-7  ");
        EXPECT_EQ(MessageText(d, message, 0), "2.5E-7   Torr");

        EXPECT_EQ(d->HasTotalPressure(), 0);
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("Toggle Total Pressure visibility?").Reply(IDNO);
            prompts.Expect("Toggle Total Pressure visibility?").Reply(IDYES);
            d->EditTotalPressure();
            EXPECT_EQ(d->HasTotalPressure(), 0);
            EXPECT_EQ(d->EditMessageObject(d->GetGraph(), message), 1);
            EXPECT_EQ(d->HasTotalPressure(), 1);
        }
        EXPECT_EQ(d->EditMessageObject(nullptr, message), 0);
    }
    // The lower pane of a split layout leaves that read-out to the upper one: it keeps its blank.
    template <class D> static void ExpectNoPressureInLowerPane(D& lower, int message)
    {
        ASSERT_EQ(lower.GetPosition(), 2);
        float value = 2.5e-7f;
        lower.ShowAlarmMessage(&value);
        lower.UpdateAlarmMessage(&value, " Torr");
        EXPECT_EQ(lower.GetMessageState(), 0);
        EXPECT_EQ(MessageText(&lower, message, 1), "  ---  ");
    }

    // The longest unbroken run of the colour down a column within 4 pixels of where x (in the units of
    // the display's X axis) is drawn, over the middle of the plot: how a vertical line there is drawn
    // (a dotted line 3 pixels, a dashed one 18, a solid one the whole span).
    static int LongestRunAt(const kel::testkit::Image& image, CDisplay* display, int xAxis, float x,
                            COLORREF colour)
    {
        GrDesc* graph = display->GetGraph();
        float left = 0, top = 0, right = 0, bottom = 0, from = 0, to = 0, unused = 0;
        WGGetPlotPos(graph, &left, &top, &right, &bottom);
        WGGetAxisRange(graph, xAxis, &from, &to, &unused);
        const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
        const int column = static_cast<int>(left * w + (x - from) / (to - from) * (right - left) * w);
        const int rowFrom = static_cast<int>((top + 0.2f * (bottom - top)) * h);
        const int rowTo = static_cast<int>((bottom - 0.2f * (bottom - top)) * h);
        int longest = 0;
        for (int c = std::max(0, column - 4); c <= std::min(image.width - 1, column + 4); ++c)
            for (int row = rowFrom, run = 0; row < rowTo; ++row)
            {
                run = image.Pixel(c, row) == colour ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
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

    // The user picks Arial 8 in the colour of the given index through the mass labels' own dialog
    // (Axis Labels, Fonts..., OK); edit opens it.
    static void PickMassLabelsFont(int colourIndex, const std::function<void()>& edit)
    {
        kel::PromptFont arial;
        arial.face = "Arial";
        arial.pointSize10 = 80;
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_AXIS_LABELS)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    d.Click(IDC_LABELS_FONTS);
                    d.Click(IDOK);
                });
        prompts.Expect("", kel::PromptKind::Font).ReplyFont(arial).ReplyColor(WGGetRGBColor(colourIndex));
        edit();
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
