// The split display offscreen: what it hands on to which pane (over recording panes), a missing
// pane, real panes built in the two halves of a document's view, the Split commands' layouts, and
// a split layout through the document file.
#include "DisplayFixture.h"

#include "analysis/Library.h"
#include "dialogs/BaseParameterDlg.h"
#include "displays/AnalogDisplay.h"
#include "displays/BarDisplay.h"
#include "displays/ChartHost.h"
#include "displays/SplitDisplay.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "scans/SplitScan.h"
#include "testkit/DialogDriver.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "tests/TestCmdUI.h"
#include "win32/uidriver.h"

#include <afxwin.h>
#include <plotkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Log = std::vector<std::string>;

// A pane that notes every operation it is asked for and answers `answer`.
class CRecordingPane : public CPageDisplay
{
public:
    // Keeps the name and the answer by value and the log by reference, so the log has to outlive
    // the pane. The kind goes into the base's m_nKind, which is what the split display reads when
    // it decides whether a pane of this kind takes an operation.
    CRecordingPane(const char* name, int kind, Log& log, int answer = 1)
        : m_name(name), m_log(log), m_answer(answer)
    {
        // A base member, so it can only be set in the body and not in the initializer list.
        m_nKind = kind;
    }

    // UpdateData returns nothing, so the answer is dropped and only the log entry is left.
    void UpdateData(void*, int) override { Note("UpdateData"); }
    // Each override below only notes the call and returns m_answer. A case can therefore make a
    // pane take an operation (answer 1), refuse it (answer 0) or report a count (for example 7).
    int ReadData(float*, int) override { return Note("ReadData"); }
    int BuildPage() override { return Note("BuildPage"); }
    int ResizePage(int, int) override { return Note("ResizePage"); }
    int PrintPage() override { return Note("PrintPage"); }
    int CopyPage() override { return Note("CopyPage"); }
    int SavePageMetafile() override { return Note("SavePageMetafile"); }
    // The int answer converts to BOOL unchanged, so an answer of 7 also comes back as 7 here.
    BOOL IsAutoScale() override { return Note("IsAutoScale"); }
    int IsLogScale() override { return Note("IsLogScale"); }
    BOOL ClearData() override { return Note("ClearData"); }
    BOOL Redraw() override { return Note("Redraw"); }
    int EditTextObject(GrDesc*, int) override { return Note("EditTextObject"); }
    int EditAxis(GrDesc*, int) override { return Note("EditAxis"); }
    void EditTitleText() override { Note("EditTitleText"); }
    int GetHistoryCount() override { return Note("GetHistoryCount"); }
    int ShowHistory(int, int) override { return Note("ShowHistory"); }
    int TrackMouseCursor(GrDesc*, int, int) override { return Note("TrackMouseCursor"); }
    int Show(int) override { return Note("Show"); }
    int SavePlacement() override { return Note("SavePlacement"); }
    int RestorePlacement() override { return Note("RestorePlacement"); }
    int OnChartKeyDown(int, int, int) override { return Note("OnChartKeyDown"); }
    int ClosePage() override { return Note("ClosePage"); }

private:
    // Writes "name.op", such as "top.PrintPage", so the cases can compare the whole log with a
    // list of expected calls in order.
    int Note(const char* op)
    {
        m_log.push_back(m_name + "." + op);
        return m_answer;
    }
    std::string m_name;
    // Shared by both panes of a RecordingSplit, so the log holds the calls to both in the order
    // the split made them.
    Log& m_log;
    int m_answer;
};

// A split display over two recording panes (kind 0: no pane there).
struct RecordingSplit
{
    // A kind of 0 leaves that half without a pane, and the answer given for it is ignored. Each
    // pane is made with new and given to the split by SetPane; this struct deletes nothing itself.
    RecordingSplit(int topKind, int topAnswer, int bottomKind, int bottomAnswer)
    {
        // SetPane(0) is the upper pane and SetPane(1) the lower one, as the names "top" and
        // "bottom" in the log show.
        if (topKind != 0)
            split.SetPane(0, new CRecordingPane("top", topKind, log, topAnswer));
        if (bottomKind != 0)
            split.SetPane(1, new CRecordingPane("bottom", bottomKind, log, bottomAnswer));
    }
    // Declared before split, so log is built first and destroyed last. Any call the split makes on
    // its panes while it is being destroyed can still write into a live log.
    Log log;
    CSplitDisplay split;
};

// The display kinds the cases pass to the recording panes. The split display reports kind 7, which
// the tests write out as a number where it appears.
constexpr int kAnalog = 1, kTable = 3, kPvsT = 4, kBar = 5, kLibrary = 8;

class SplitTest : public DisplayTest
{
protected:
    // The host of a library of a document in library mode, for the scope.
    struct LibraryModeHost : CLibraryHost
    {
        // Saves the library's current host before installing itself, so the destructor can put
        // that host back when the scope ends.
        explicit LibraryModeHost(CLibrary* library) : library(library), previous(library->GetHost())
        {
            library->SetHost(this);
        }
        ~LibraryModeHost() override { library->SetHost(previous); }
        // Answers yes to every question, so the library acts as if its display were the one shown.
        BOOL IsLibraryMode() override { return TRUE; }
        void EnterLibraryMode() override {}
        BOOL IsLibraryDisplayCurrent() override { return TRUE; }
        CLibrary* library;
        CLibraryHost* previous;
    };

    // The analog mode's split layout with the gas library below (its parameter dialogs answered).
    void SplitLibraryFromAnalog()
    {
        // Switches to analog mode first, so the Split Library command starts from the analog
        // display and builds the analog-over-library layout.
        m_doc->OnCmdMsg(ID_MODE_ANALOG, CN_COMMAND, nullptr, nullptr);
        // Lives until the function returns, so it answers the prompts the split command below
        // raises.
        kel::testkit::ScriptedPrompts prompts;
        // Answers OK to each prompt Expect("") matches, as many times as they appear.
        prompts.Expect("").Reply(IDOK).AnyTimes();
        m_doc->OnCmdMsg(ID_SPLIT_LIBRARY, CN_COMMAND, nullptr, nullptr);
    }

    // The document shows a stand-in display of kind (the display a Split command starts from).
    void ShowKind(int kind) { ShowDisplay(new CRecordingPane("shown", kind, m_shownLog)); }

    // The pane's page window rectangle, in the client coordinates of that window's parent.
    static RECT PaneRect(CDisplay* pane)
    {
        RECT r{};
        // The page of a pane is the window the split display placed in its half of the view.
        HWND window = WGGetPageWindow(pane->GetPage());
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(NULL, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    Log m_shownLog;
};

} // namespace

// Each case builds a fresh split, runs one operation through the CDisplay interface, and checks
// both which panes were asked, in order, and the result.
TEST_F(SplitTest, OperationsGoToThePanesTheirRuleNames)
{
    // One routing rule: the kinds and answers of both panes, the operation, the calls expected,
    // and the result expected.
    struct Case
    {
        const char* what;
        int topKind, topAnswer, bottomKind, bottomAnswer;
        std::function<int(CDisplay&)> op;
        Log expected;
        int result;
    };
    // Worked cases. For print, top answers 1 and bottom 0, both are asked, and the result is the
    // lower pane's 0. For clearing, 1 + 1 gives 2. With a table above and P vs T below, only the
    // lower pane is asked for log scale. With an analog pane above, only the upper is asked and
    // its 0 is the result. History goes only to the P-vs-T pane: 7 from the lower pane, and 0 with
    // no call when there is none.
    const std::vector<Case> cases = {
        {"print: both pages, the lower's result",
         kAnalog,
         1,
         kBar,
         0,
         [](CDisplay& d) { return d.PrintPage(); },
         {"top.PrintPage", "bottom.PrintPage"},
         0},
        {"an edit the upper pane takes stays there",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d) { return d.EditTextObject(nullptr, 3); },
         {"top.EditTextObject"},
         1},
        {"an edit the upper pane refuses goes below",
         kAnalog,
         0,
         kBar,
         1,
         [](CDisplay& d) { return d.EditAxis(nullptr, 3); },
         {"top.EditAxis", "bottom.EditAxis"},
         1},
        {"an edit neither pane takes",
         kAnalog,
         0,
         kBar,
         0,
         [](CDisplay& d) { return d.EditAxis(nullptr, 3); },
         {"top.EditAxis", "bottom.EditAxis"},
         0},
        {"log scale below a table pane",
         kTable,
         0,
         kPvsT,
         1,
         [](CDisplay& d) { return d.IsLogScale(); },
         {"bottom.IsLogScale"},
         1},
        {"log scale of a spectrum pane",
         kAnalog,
         0,
         kPvsT,
         1,
         [](CDisplay& d) { return d.IsLogScale(); },
         {"top.IsLogScale"},
         0},
        {"clearing adds both results",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d) { return d.ClearData(); },
         {"top.ClearData", "bottom.ClearData"},
         2},
        {"clearing keeps the library's gas",
         kAnalog,
         1,
         kLibrary,
         1,
         [](CDisplay& d) { return d.ClearData(); },
         {"top.ClearData"},
         1},
        {"auto scale: the lower pane when the upper has none",
         kAnalog,
         0,
         kBar,
         1,
         [](CDisplay& d) { return d.IsAutoScale(); },
         {"top.IsAutoScale", "bottom.IsAutoScale"},
         1},
        {"history: the P-vs-T pane only",
         kAnalog,
         1,
         kPvsT,
         7,
         [](CDisplay& d) { return d.GetHistoryCount(); },
         {"bottom.GetHistoryCount"},
         7},
        {"history without a P-vs-T pane",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d) { return d.ShowHistory(1, 2); },
         {},
         0},
        {"the cursor moves in the lower pane first",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d) { return d.TrackMouseCursor(nullptr, 1, 0); },
         {"bottom.TrackMouseCursor", "top.TrackMouseCursor"},
         1},
        {"the title is the upper pane's",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d)
         {
             // EditTitleText returns nothing, so the lambda returns a fixed 1 to match the
             // expected result.
             d.EditTitleText();
             return 1;
         },
         {"top.EditTitleText"},
         1},
        {"data of a scan never reach the split display",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d)
         {
             // Data from a scan are not routed by the split: neither the update nor the read
             // reaches a pane. The read still returns 1.
             float point[2] = {1.0f, 2.0f};
             d.UpdateData(point, 0);
             return d.ReadData(point, 2);
         },
         {},
         1},
        {"a rebuild: each pane rebuilt plainly, then the upper redrawn",
         kAnalog,
         1,
         kBar,
         1,
         [](CDisplay& d) { return d.Rebuild(); },
         {"top.SavePlacement", "top.ClosePage", "top.BuildPage", "top.RestorePlacement",
          "bottom.SavePlacement", "bottom.ClosePage", "bottom.BuildPage", "bottom.RestorePlacement",
          "top.Redraw"},
         1},
        {"the page is the panes'", kAnalog, 1, kBar, 1, [](CDisplay& d) { return d.ClosePage(); }, {}, 1},
    };
    // A new RecordingSplit for every case, so no log entries carry over from one case to the next.
    for (const Case& c : cases)
    {
        RecordingSplit s(c.topKind, c.topAnswer, c.bottomKind, c.bottomAnswer);
        // The case's text is printed with any failure, so it shows which routing rule broke.
        EXPECT_EQ(c.op(s.split), c.result) << c.what;
        EXPECT_EQ(s.log, c.expected) << c.what;
    }
}

// Each CopyPage goes to the pane the previous one did not, starting with the upper pane.
TEST_F(SplitTest, CopyAlternatesBetweenThePanes)
{
    RecordingSplit s(kAnalog, 1, kBar, 1);
    // Three copies land top, bottom, top. A fourth would land on the lower pane again.
    for (int i = 0; i < 3; ++i)
        s.split.CopyPage();
    EXPECT_EQ(s.log, (Log{"top.CopyPage", "bottom.CopyPage", "top.CopyPage"}));
}

// Shift and Caps Lock combine as an exclusive or: neither, or both, leave the key with the upper
// pane, and exactly one sends it to the lower.
TEST_F(SplitTest, ShiftOrCapsLockAloneSendKeysToTheLowerPane)
{
    struct Case
    {
        bool shift, caps;
        const char* pane;
    } cases[] = {
        {false, false, "top"}, {true, false, "bottom"}, {false, true, "bottom"}, {true, true, "top"}};
    // Posts a key press or release as real input, so the later GetKeyState calls see the changed
    // state.
    auto key = [](int vk, bool down)
    {
        kel::ui::PostInput(
            MSG{NULL, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), static_cast<WPARAM>(vk), 0, 0, {}});
    };
    for (const Case& c : cases)
    {
        // Caps Lock toggles on a press; Shift counts while it is held.
        if (((::GetKeyState(VK_CAPITAL) & 1) != 0) != c.caps)
        {
            // A press and a release flip Caps Lock. This only happens when its toggle bit differs
            // from the case.
            key(VK_CAPITAL, true);
            key(VK_CAPITAL, false);
        }
        // Shift is pressed or released to match the case and stays that way while the key is sent.
        key(VK_SHIFT, c.shift);
        // Built after the keys are set, so its log holds only the one key call.
        RecordingSplit s(kAnalog, 1, kBar, 1);
        // The pane that gets the key is read from the log; the key itself is not checked.
        s.split.OnChartKeyDown(VK_RIGHT, 1, 0);
        EXPECT_EQ(s.log, Log{std::string(c.pane) + ".OnChartKeyDown"}) << c.shift << c.caps;
    }
    // Releases Shift and turns Caps Lock off, so later tests do not start with either one active.
    key(VK_SHIFT, false);
    if (::GetKeyState(VK_CAPITAL) & 1)
    {
        key(VK_CAPITAL, true);
        key(VK_CAPITAL, false);
    }
}

// Every operation of the CDisplay interface is called once with one or no pane. The checks
// afterwards find which calls reached a pane and what a split with no panes answers.
TEST_F(SplitTest, AMissingPaneLeavesEveryOperationToTheOther)
{
    for (const bool lowerOnly : {true, false})
    {
        // The upper pane is always missing. The lower one is a P-vs-T pane in the first pass and
        // missing in the second, which leaves no pane at all.
        RecordingSplit s(0, 1, lowerOnly ? kPvsT : 0, 1);
        // Calls go through the base reference, as the program's callers make them.
        CDisplay& d = s.split;
        float values[4] = {};
        int length = 0;
        d.RefreshReadout();
        d.OnUnitsChanged(1);
        d.ResizePage(800, 500);
        d.PrintPage();
        // Two copies. As the alternation starts at the missing upper pane, the check below expects
        // exactly one of them at the lower pane.
        d.CopyPage();
        d.CopyPage();
        d.SavePageMetafile();
        d.IsAutoScale();
        d.IsLogScale();
        d.SetLogScale(0);
        d.AutoScale();
        d.FullScale();
        d.ClearData();
        d.Redraw();
        d.EditTextObject(nullptr, 1);
        d.EditObject(nullptr);
        d.EditMessageObject(nullptr, 1);
        d.EditBarsObject(nullptr, 1);
        d.EditLegend(nullptr, 1);
        d.OnTraceEdited(0);
        d.EditAxis(nullptr, 1);
        d.EditAxisLabels(nullptr, 1);
        d.EditTitleText();
        d.EditTimeLabels(nullptr, 1);
        d.EditDynamicText(nullptr, 1);
        d.ShowScanData(nullptr);
        d.GetHistoryCount();
        d.BuildPage();
        d.Rebuild();
        d.EditScrollObject(nullptr, 1);
        d.ToggleCursor();
        d.IsCursorShown();
        d.TrackMouseCursor(nullptr, 0, 1);
        d.SetCursorProperties();
        d.ShowHistory(0, 0);
        d.IsHistoryShown();
        d.ResumeScrolling();
        d.CanChangeHistoryLength(1, &length);
        d.Zoom(0.5f);
        d.PanLeft(0.5f);
        d.PanRight(0.5f);
        d.Show(1);
        d.EditTotalPressure();
        d.SavePlacement();
        d.RestorePlacement();
        d.FinishZoom(NULL, 0, 0);
        // With Shift and Caps Lock left off by the previous test, the key is for the upper pane.
        // The pane is missing, so nothing notes the key.
        d.OnChartKeyDown(VK_LEFT, 1, 0);
        d.UpdateXStep();
        d.ReadData(values, 4);
        // Only the P-vs-T pane answers about history and log scale, and it answers 1.
        if (lowerOnly)
        {
            // The lower pane had every call meant for it, Copy included, and the key went up to no
            // pane; the history is the P-vs-T pane's.
            EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "bottom.CopyPage"), 1);
            EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "bottom.OnChartKeyDown"), 0);
            // The count is the lower pane's answer, 1.
            EXPECT_EQ(d.GetHistoryCount(), 1);
            EXPECT_EQ(d.IsLogScale(), 1);
        }
        else
        {
            // With no panes, nothing is called, and the result-bearing operations below all give
            // 0.
            EXPECT_TRUE(s.log.empty());
            EXPECT_EQ(d.GetHistoryCount(), 0);
            EXPECT_EQ(d.ClearData(), 0);
            EXPECT_EQ(d.PrintPage(), 0);
        }
    }
}

// Real analog and histogram displays are built from the document's settings at index 0 and 2.
TEST_F(SplitTest, PanesAreBuiltInTheTwoHalvesOfTheView)
{
    CAnalogData* analog = m_doc->GetAnalogSettings(0);
    CAnalogData* histogram = m_doc->GetAnalogSettings(2);
    CObject* settings[2] = {analog, histogram};
    // The codes say which kind of display each half gets, in the same order as the settings.
    const int32_t codes[2] = {CSplitDisplay::kPaneAnalog, CSplitDisplay::kPaneHistogram};
    // Held in a unique_ptr so it can be destroyed partway through, before a second split is built
    // on the same settings.
    auto owned = std::make_unique<CSplitDisplay>(settings, codes, m_doc);
    CSplitDisplay& split = *owned;
    EXPECT_EQ(split.GetKind(), 7);
    auto* top = dynamic_cast<CAnalogDisplay*>(split.GetPane(0));
    auto* bottom = dynamic_cast<CBarDisplay*>(split.GetPane(1));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    // The codes come back as plain numbers: analog 0 and histogram 1.
    EXPECT_EQ(split.GetPaneCode(0), 0);
    EXPECT_EQ(split.GetPaneCode(1), 1);
    // rfind with a start of 0 can only match at the beginning, so this checks that the page name
    // starts with "TpPge". The next line checks "BtmPge" the same way.
    EXPECT_EQ(std::string(top->GetPageName()).rfind("TpPge", 0), 0u);
    EXPECT_EQ(std::string(bottom->GetPageName()).rfind("BtmPge", 0), 0u);

    // A 520-pixel-high page splits into two halves of 260. The checks below expect the upper half
    // to start at 0 and the lower half to start at 260.
    split.ResizePage(800, 520);
    const RECT upper = PaneRect(top), lower = PaneRect(bottom);
    EXPECT_EQ(upper.top, 0);
    EXPECT_EQ(upper.bottom - upper.top, 260);
    EXPECT_EQ(lower.top, 260);
    EXPECT_EQ(lower.bottom - lower.top, 260);

    // A histogram pane has no history; a pane code without a display leaves the half empty.
    EXPECT_EQ(split.GetHistoryCount(), 0);
    // The first split is destroyed before the second is built over the same settings.
    owned.reset();
    // Pane code 4 builds no display for the lower half.
    const int32_t leak[2] = {CSplitDisplay::kPaneAnalog, 4};
    CSplitDisplay half(settings, leak, m_doc);
    EXPECT_NE(half.GetPane(0), nullptr);
    EXPECT_EQ(half.GetPane(1), nullptr);
    half.ResizePage(800, 520);
    // The upper pane stays in its own half, with its bottom at 260, even though the lower half is
    // empty.
    EXPECT_EQ(PaneRect(half.GetPane(0)).bottom, 260);
}

// GetPaneCode gives the codes it was built with only on the split display itself. Every pane
// answers kNoPane for both halves.
TEST_F(SplitTest, TheSplitDisplayAloneAnswersAPaneCodeAndEveryOtherAnswersNoPane)
{
    CObject* settings[2] = {m_doc->GetAnalogSettings(0), m_doc->GetAnalogSettings(2)};
    const int32_t codes[2] = {CSplitDisplay::kPaneAnalog, CSplitDisplay::kPaneHistogram};
    CSplitDisplay split(settings, codes, m_doc);
    const CDisplay* panes[2] = {split.GetPane(0), split.GetPane(1)};
    for (int pane : {0, 1})
    {
        // Called through a const base reference, so the answer comes from the virtual override and
        // not from a name in CSplitDisplay alone.
        EXPECT_EQ(static_cast<const CDisplay&>(split).GetPaneCode(pane), codes[pane]);
        for (const CDisplay* d : panes)
        {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetPaneCode(pane), CDisplay::kNoPane) << d->GetKind();
        }
    }
    // PaneCodeOf accepts a null display and answers kNoPane.
    EXPECT_EQ(CSplitDisplay::PaneCodeOf(nullptr, 0), CDisplay::kNoPane);
}

// For each Split command and starting display, the case lists the mode words, the split scan's
// coupling, and whether the table is coupled to the spectrum settings.
TEST_F(SplitTest, SplitCommandsMakeTheLayoutOfTheModeInForce)
{
    struct Case
    {
        UINT command;
        int fromKind;
        // mode and secondMode are the pane codes of the upper and lower halves; pairing is what
        // the split scan reports.
        int mode, secondMode, pairing, coupled;
    };
    // Coupling: 0 none, 1 the flag, 2 full (the spectrum settings triggered as well).
    const Case cases[] = {
        {ID_SPLIT_ANALOG, kAnalog, 0, 0, 0, 0},   {ID_SPLIT_ANALOG, kTable, 0, 2, 1, 1},
        {ID_SPLIT_ANALOG, kPvsT, 0, 3, 1, 2},     {ID_SPLIT_HISTOGRAM, kBar, 1, 1, 0, 0},
        {ID_SPLIT_HISTOGRAM, kTable, 1, 2, 2, 1}, {ID_SPLIT_HISTOGRAM, kPvsT, 1, 3, 2, 2},
        {ID_SPLIT_TABLE, kAnalog, 0, 2, 1, 1},    {ID_SPLIT_TABLE, kBar, 1, 2, 2, 1},
        {ID_SPLIT_TABLE, kPvsT, 3, 2, 3, 0},      {ID_SPLIT_PVST, kAnalog, 0, 3, 1, 2},
        {ID_SPLIT_PVST, kBar, 1, 3, 2, 2},        {ID_SPLIT_PVST, kTable, 3, 2, 3, 0},
    };
    for (const Case& c : cases)
    {
        // Command number and starting kind, printed with each failure.
        const std::string what = std::to_string(c.command) + " from kind " + std::to_string(c.fromKind);
        CKelDoc* doc = m_doc;
        ShowKind(c.fromKind);
        CTable* table = doc->GetTable();
        // Coupling is cleared and the sweep mode set to 0, so any coupling or triggered sweep seen
        // afterwards comes from the command.
        table->m_bAnalogCoupled = 0;
        // The histogram layouts use settings index 2, the others index 0.
        CAnalogData* spectrum = doc->GetAnalogSettings(c.mode == 1 ? 2 : 0);
        spectrum->m_scanMode = 0;
        // Set to 5, so the 5 expected in m_nCommonSpeed below can only have come from these
        // settings.
        spectrum->m_noiseFloor = 5;
        {
            // Confined to this block, so a "Not Enough Memory" prompt is answered only while the
            // command runs.
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("Not Enough Memory").Reply(IDOK).AnyTimes();
            doc->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr);
        }
        EXPECT_EQ(doc->GetModeWords().mode, c.mode) << what;
        EXPECT_EQ(doc->GetModeWords().secondMode, c.secondMode) << what;
        EXPECT_EQ(table->m_bAnalogCoupled, c.coupled != 0 ? 1 : 0) << what;
        if (c.coupled != 0)
        {
            EXPECT_EQ(table->m_nCommonSpeed, 5) << what; // the spectrum's scan speed
        }
        // Full coupling triggers the spectrum's sweeps.
        EXPECT_EQ(spectrum->m_scanMode, c.coupled == 2 ? 2 : 0) << what;
        CDisplay* split = doc->GetCurrentDisplay();
        ASSERT_NE(split, nullptr) << what;
        ASSERT_EQ(split->GetKind(), 7) << what;
        EXPECT_EQ(CSplitDisplay::PaneCodeOf(split, 0), c.mode) << what;
        EXPECT_EQ(CSplitDisplay::PaneCodeOf(split, 1), c.secondMode) << what;
        auto* scan = dynamic_cast<CSplitScan*>(doc->GetCurrentScan());
        // The document counts as changed exactly when a split scan was made.
        EXPECT_EQ(doc->IsModified(), scan != nullptr) << what;
        ASSERT_NE(scan, nullptr) << what;
        EXPECT_EQ(scan->GetCouplingMode(), c.pairing) << what;
        // Each child of the split scan sends its data to the pane in the same position.
        EXPECT_EQ(scan->GetChild(0)->GetDisplay(), split->GetPane(0)) << what;
        EXPECT_EQ(scan->GetChild(1)->GetDisplay(), split->GetPane(1)) << what;
        // Both panes on one kind of settings work on one copy; Split P vs T on the document's own.
        const bool shared = (c.mode == 2 || c.mode == 3) && (c.secondMode == 2 || c.secondMode == 3);
        // With both codes 2 or 3, as in table with P vs T, both panes share one copy of the
        // settings. Any other pair gets two copies.
        EXPECT_NE(doc->GetModes().GetSplitSettings(0), nullptr) << what;
        EXPECT_EQ(doc->GetModes().GetSplitSettings(0) == doc->GetModes().GetSplitSettings(1), shared) << what;
        // Split P vs T puts the document's own table under the lower pane and not a copy of it.
        if (c.command == ID_SPLIT_PVST)
        {
            ASSERT_NE(split->GetPane(1), nullptr) << what;
            EXPECT_EQ(split->GetPane(1)->GetSettings(), doc->GetTable()) << what;
        }
        else if (split->GetPane(0) != nullptr)
        {
            EXPECT_EQ(split->GetPane(0)->GetSettings(), doc->GetModes().GetSplitSettings(0)) << what;
        }
        // Leaving the layout takes the split display and the copies with it.
        doc->SetCurrentScan(nullptr);
        doc->GetModes().LeaveSplitLayout();
        EXPECT_EQ(doc->GetDisplayOfKind(7), nullptr) << what;
        EXPECT_EQ(doc->GetModes().GetSplitSettings(0), nullptr) << what;
        EXPECT_EQ(doc->GetModes().GetSplitSettings(1), nullptr) << what;
        // Cleared, so the next case's IsModified check reflects only its own command.
        doc->SetModifiedFlag(FALSE);
    }

    // From a display the command offers no layout for, and while a switch is locked, nothing.
    ShowKind(kLibrary);
    // Split Analog does nothing from the library display, which stays the one shown.
    m_doc->OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_doc->GetCurrentDisplay()->GetKind(), kLibrary);
    ShowKind(kAnalog);
    // While the modes are held, no Split command changes the display.
    m_doc->GetModes().HoldModes(1 != 0);
    m_doc->OnCmdMsg(ID_SPLIT_HISTOGRAM, CN_COMMAND, nullptr, nullptr);
    m_doc->OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_doc->GetCurrentDisplay()->GetKind(), kAnalog);
    // Releases the hold, so the fixture ends with mode switches allowed again.
    m_doc->GetModes().HoldModes(0 != 0);
}

// Each row gives the shown kind and whether each Split command is enabled. A command is offered
// from every display except its own kind, and from neither the library nor the split display.
TEST_F(SplitTest, TheSplitCommandsAreOfferedFromTheDisplaysTheyStartFrom)
{
    const UINT commands[] = {ID_SPLIT_ANALOG, ID_SPLIT_HISTOGRAM, ID_SPLIT_TABLE, ID_SPLIT_PVST,
                             ID_SPLIT_LIBRARY};
    // Rows: the shown kind; columns: the commands above.
    const struct
    {
        int kind;
        // One entry for each command, in the order of the commands array above.
        BOOL enabled[5];
    } rows[] = {{kAnalog, {1, 0, 1, 1, 1}}, {kBar, {0, 1, 1, 1, 1}},     {kTable, {1, 1, 0, 1, 1}},
                {kPvsT, {1, 1, 1, 0, 1}},   {kLibrary, {0, 0, 0, 0, 0}}, {7, {0, 0, 0, 0, 0}}};
    for (const auto& row : rows)
    {
        ShowKind(row.kind);
        for (int i = 0; i < 5; ++i)
        {
            // A fresh probe for each command, so no state from the previous command carries over.
            CTestCmdUI probe;
            probe.m_nID = commands[i];
            // Runs the document's update handler for the command, which records whether it would
            // be enabled.
            probe.DoUpdate(m_doc, FALSE);
            EXPECT_EQ(probe.enabled, row.enabled[i]) << "kind " << row.kind << " command " << commands[i];
        }
    }
}

// The dual parameter dialog writes into the panes' settings copies and leaves the document's own
// settings alone.
TEST_F(SplitTest, TheParameterDialogEditsTheSettingsThePanesShow)
{
    ShowKind(kAnalog);
    m_doc->OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    auto* split = dynamic_cast<CSplitDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    ASSERT_NE(m_doc->GetCurrentScan(), nullptr);
    // Both panes are analog displays, so their settings are analog data.
    auto* upper = static_cast<CAnalogData*>(split->GetPane(0)->GetSettings());
    auto* lower = static_cast<CAnalogData*>(split->GetPane(1)->GetSettings());
    // The upper pane works on a copy, not on the document's settings at index 0.
    ASSERT_NE(upper, m_doc->GetAnalogSettings(0));
    const int ownStart = m_doc->GetAnalogSettings(0)->m_startMass;
    const int ownStop = m_doc->GetAnalogSettings(1)->m_stopMass;
    // One above the upper start and one below the lower stop, so both values differ from the
    // current ones and a change can be seen.
    const int start = upper->m_startMass + 1, stop = lower->m_stopMass - 1;
    {
        kel::testkit::ScriptedPrompts prompts;
        // The dual dialog is filled in and confirmed. Any other prompt is answered OK by the next
        // Expect.
        prompts.Expect(IDD_DUAL_SCAN_PARAMETERS)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    d.SetText(IDC_SCANPARAM_START, std::to_string(start));
                    d.SetText(IDC_SCANPARAM_BOTTOM_STOP, std::to_string(stop));
                    d.Click(IDOK);
                });
        prompts.Expect("").Reply(IDOK).AnyTimes();
        m_doc->OnCmdMsg(ID_SCAN_ANALOG_PARAMS, CN_COMMAND, nullptr, nullptr);
    }
    // The panes (and the halves of the split scan that sweep by their records) take the change.
    EXPECT_EQ(upper->m_startMass, start);
    EXPECT_EQ(lower->m_stopMass, stop);
    // The document's own settings keep the values read before the dialog.
    EXPECT_EQ(m_doc->GetAnalogSettings(0)->m_startMass, ownStart);
    EXPECT_EQ(m_doc->GetAnalogSettings(1)->m_stopMass, ownStop);
}

// A split analog layout with a sweep in its upper pane is saved, loaded into a new document, and
// shown again.
TEST_F(SplitTest, ASplitLayoutGoesThroughTheDocumentFile)
{
    ShowKind(kAnalog);
    m_doc->OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    auto* split = dynamic_cast<CSplitDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    auto* top = dynamic_cast<CAnalogDisplay*>(split->GetPane(0));
    auto* bottom = dynamic_cast<CAnalogDisplay*>(split->GetPane(1));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    // Two panes on two separate copies of the first and second analog settings.
    ASSERT_NE(m_doc->GetModes().GetSplitSettings(0), m_doc->GetModes().GetSplitSettings(1));
    EXPECT_EQ(top->GetSettings(), m_doc->GetModes().GetSplitSettings(0));
    EXPECT_EQ(bottom->GetSettings(), m_doc->GetModes().GetSplitSettings(1));
    auto* upperCopy = static_cast<CAnalogData*>(m_doc->GetModes().GetSplitSettings(0));
    // The point count is recalculated after the stop changes, so the sweep below gives exactly as
    // many points as the rebuilt pane expects.
    upperCopy->m_stopMass = 40;
    upperCopy->m_pointCount = upperCopy->ExpectedPointCount();
    ASSERT_TRUE(split->Rebuild());
    // A sweep reaches the upper pane as the analog child scan sends it.
    for (int i = 0; i < upperCopy->m_pointCount; ++i)
    {
        // Point i is at x = 1 + 0.1 i with y = 1e-8 (i + 1). So point 5 has 6e-8, which the
        // read-back checks.
        const float point[2] = {1.0f + 0.1f * static_cast<float>(i), 1e-8f * static_cast<float>(i + 1)};
        // UpdateData takes a non-const pointer, so the const point is cast for the call.
        top->UpdateData(const_cast<float*>(point), 0);
    }

    kel::testkit::TempDir dir{"split-"};
    const auto path = dir / "split.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));

    // Loaded into a second document, so the copies and panes that come back are new objects.
    CKelDoc* loaded = NewDocument();
    ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
    EXPECT_EQ(loaded->GetModeWords().mode, 0);
    EXPECT_EQ(loaded->GetModeWords().secondMode, 0);
    auto* back = dynamic_cast<CSplitDisplay*>(loaded->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPaneCode(0), 0);
    EXPECT_EQ(back->GetPaneCode(1), 0);
    auto* backTop = dynamic_cast<CAnalogDisplay*>(back->GetPane(0));
    ASSERT_NE(backTop, nullptr);
    ASSERT_NE(back->GetPane(1), nullptr);
    // The panes show the document's copies again, and the split scan's children feed the panes.
    EXPECT_EQ(backTop->GetSettings(), loaded->GetModes().GetSplitSettings(0));
    EXPECT_EQ(back->GetPane(1)->GetSettings(), loaded->GetModes().GetSplitSettings(1));
    // The stop of 40 set above survives the file.
    EXPECT_EQ(static_cast<CAnalogData*>(loaded->GetModes().GetSplitSettings(0))->m_stopMass, 40);
    auto* scan = dynamic_cast<CSplitScan*>(loaded->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->GetChild(0)->GetDisplay(), backTop);
    EXPECT_EQ(scan->GetChild(1)->GetDisplay(), back->GetPane(1));

    // Shown in a view, the stored sweep comes back in the upper pane.
    m_doc->RemoveView(m_view);
    loaded->AddView(m_view);
    kel::testkit::OpenedFromFile(*loaded) = 1;
    loaded->ShowInitialDisplay();
    ASSERT_NE(backTop->GetPage(), nullptr);
    ASSERT_NE(back->GetPane(1)->GetPage(), nullptr);
    std::vector<float> values(static_cast<size_t>(upperCopy->m_pointCount));
    // The read gives one value per point, and values[5] is the 6e-8 of point 5.
    ASSERT_EQ(backTop->ReadData(values.data(), static_cast<int>(values.size())), upperCopy->m_pointCount);
    EXPECT_FLOAT_EQ(values[5], 6e-8f);
    // The view goes back to the fixture's document before the loaded one is closed and deleted.
    loaded->RemoveView(m_view);
    m_doc->AddView(m_view);
    loaded->OnCloseDocument();
    delete loaded;
}

// The library layout keeps the analog scan above the library's bars. The file brings the layout
// back, and switching mode undoes it.
TEST_F(SplitTest, TheLibraryLayoutKeepsTheScanAboveTheGasLibraryAndGoesThroughTheFile)
{
    // The program tells the library that its display is shown (a pane of the split display).
    struct Host : CLibraryHost
    {
        BOOL IsLibraryMode() override { return TRUE; }
        void EnterLibraryMode() override {}
        BOOL IsLibraryDisplayCurrent() override { return TRUE; }
    } host;
    ASSERT_NE(m_doc->GetLibrary(), nullptr) << "the gas library is read from the program's folder";
    // The host answers that the library mode is in force, so the split command builds the library
    // pane.
    m_doc->GetLibrary()->SetHost(&host);
    m_doc->OnCmdMsg(ID_MODE_ANALOG, CN_COMMAND, nullptr, nullptr);
    CScan* scan = m_doc->GetCurrentScan();
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(m_doc->GetLibrary(), nullptr) << "the gas library is read from the program's folder";
    CAnalogData* analog = m_doc->GetAnalogSettings(0);
    analog->m_startMass = 2;
    analog->m_stopMass = 44;
    // A range of 2 to 44. The library copies it below as 43 bars, one for each mass from 2 to 44
    // inclusive.
    analog->m_pointCount = analog->ExpectedPointCount();
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("").Reply(IDOK).AnyTimes(); // the parameter dialogs, where they show
        m_doc->OnCmdMsg(ID_SPLIT_LIBRARY, CN_COMMAND, nullptr, nullptr);
    }
    auto* split = dynamic_cast<CSplitDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    // The same scan object continues and now sends its data to the upper pane.
    EXPECT_EQ(m_doc->GetCurrentScan(), scan); // the scan in force stays
    EXPECT_EQ(m_doc->GetModeWords().mode, 0);
    // The lower half has pane code 7.
    EXPECT_EQ(m_doc->GetModeWords().secondMode, 7);
    EXPECT_EQ(scan->GetDisplay(), split->GetPane(0));
    EXPECT_EQ(m_doc->GetLibrary()->GetDisplay(), split->GetPane(1));
    // The library reads its range from the lower copy of the settings, not from its own at index
    // 4.
    EXPECT_EQ(m_doc->GetLibrary()->GetRangeSettings(), m_doc->GetModes().GetSplitSettings(1));
    // The library's bars take the analog range, one per mass.
    const CAnalogData* library = m_doc->GetAnalogSettings(4);
    EXPECT_EQ(library->m_startMass, 2);
    EXPECT_EQ(library->m_stopMass, 44);
    EXPECT_EQ(library->m_pointCount, 43);
    EXPECT_EQ(m_doc->GetModes().IsLibraryDialogOpen(), 1);

    kel::testkit::TempDir dir{"split-lib-"};
    const auto path = dir / "library.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    CKelDoc* loaded = NewDocument();
    ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
    auto* back = dynamic_cast<CSplitDisplay*>(loaded->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPaneCode(0), 0);
    EXPECT_EQ(back->GetPaneCode(1), 7);
    // After loading, the library, its range and the scan are tied to the new panes again.
    EXPECT_EQ(loaded->GetLibrary()->GetDisplay(), back->GetPane(1));
    EXPECT_EQ(loaded->GetLibrary()->GetRangeSettings(), back->GetPane(1)->GetSettings());
    EXPECT_EQ(loaded->GetCurrentScan()->GetDisplay(), back->GetPane(0));
    EXPECT_EQ(back->GetPane(0)->GetSettings(), loaded->GetModes().GetSplitSettings(0));
    loaded->OnCloseDocument();
    delete loaded;

    // A mode switch away from the layout gives the library its own settings back.
    m_doc->OnCmdMsg(ID_MODE_ANALOG, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_doc->GetDisplayOfKind(7), nullptr);
    EXPECT_EQ(m_doc->GetLibrary()->GetRangeSettings(), m_doc->GetAnalogSettings(4));
    EXPECT_EQ(m_doc->GetLibrary()->GetDisplay(), nullptr);
}

// In both the analog and the histogram layout, the library's dialog sits directly below the scan's
// dialog, as wide as it, with only a dialog frame.
TEST_F(SplitTest, TheLibraryDialogHangsUnderTheScansDialogAsWideAsItWithADialogFrame)
{
    ASSERT_NE(m_doc->GetLibrary(), nullptr) << "the gas library is read from the program's folder";
    // The scan dialogs above it are wider than the library's.
    for (UINT mode : {ID_MODE_ANALOG, ID_MODE_HISTOGRAM})
    {
        SCOPED_TRACE(mode);
        m_doc->OnCmdMsg(mode, CN_COMMAND, nullptr, nullptr);
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("").Reply(IDOK).AnyTimes(); // the parameter dialogs, where they show
            m_doc->OnCmdMsg(ID_SPLIT_LIBRARY, CN_COMMAND, nullptr, nullptr);
        }
        ASSERT_NE(m_doc->GetCurrentScan(), nullptr);
        // The scan's dialog and the library's dialog both have to exist as windows before their
        // rectangles can be compared.
        auto* scanDlg = dynamic_cast<CBaseParameterDlg*>(m_doc->GetCurrentScan()->GetParameterDialog());
        auto* libraryDlg = dynamic_cast<CBaseParameterDlg*>(m_doc->GetLibrary()->GetParameterDlg());
        ASSERT_TRUE(scanDlg != nullptr && scanDlg->GetSafeHwnd() != NULL);
        ASSERT_TRUE(libraryDlg != nullptr && libraryDlg->GetSafeHwnd() != NULL);
        CRect upper, lower;
        scanDlg->GetWindowRect(&upper);
        libraryDlg->GetWindowRect(&lower);
        // The top left of the library dialog is at the scan dialog's left edge, lowered by the
        // scan dialog's full height.
        EXPECT_EQ(lower.TopLeft(), CPoint(upper.left, upper.top + scanDlg->m_nFullHeight));
        EXPECT_EQ(lower.Width(), upper.Width());
        EXPECT_EQ(lower.Height(), libraryDlg->m_nFullHeight);
        // Of the caption, system menu and dialog frame bits, only the dialog frame is set.
        EXPECT_EQ(libraryDlg->GetStyle() & (WS_CAPTION | WS_SYSMENU | WS_DLGFRAME),
                  static_cast<DWORD>(WS_DLGFRAME));
    }
}

TEST_F(SplitTest, AReferenceToAnotherPartOfTheDocumentIsRefusedAndThatPartFreedOnce)
{
    // The scan of the library layout shows the upper pane. A damaged file may point it at another
    // part the file holds (the library's pane, the split display): the load is refused, and that
    // part is freed once, with its owner (the sanitizers watch).
    LibraryModeHost host(m_doc->GetLibrary());
    // The library layout is built from analog with the parameter dialogs answered. The host stays
    // in place until the test ends.
    SplitLibraryFromAnalog();
    auto* split = dynamic_cast<CSplitDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    CScan* scan = m_doc->GetCurrentScan();
    ASSERT_EQ(scan->GetDisplay(), split->GetPane(0));
    kel::testkit::TempDir dir{"split-misdirected-"};
    const auto path = dir / "misdirected.kel";
    CKelDoc* doc = NewDocument();
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("").Reply(IDOK).AnyTimes();
    // The scan points first at the library's pane and then at the split display itself. Each file
    // is saved and must be refused.
    for (CDisplay* wrong : {split->GetPane(1), static_cast<CDisplay*>(split)})
    {
        SCOPED_TRACE(wrong == split ? "the split display" : "the library's pane");
        scan->SetDisplay(wrong);
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
    }
    // The scan is pointed back at the upper pane before the test ends, since the wrong targets
    // were only written into the files.
    scan->SetDisplay(split->GetPane(0));
    doc->OnCloseDocument();
    delete doc;
}

TEST_F(SplitTest, DisplaysTheFileMakesNamingDisplaysReadBeforeFreeOnlyWhatTheyMade)
{
    // A damaged file may store a new display where a reference to one belongs, or give a pane a
    // split display of its own, and name displays read before as that display's panes: the
    // library's pane, or the very pane it is being read for. The load is refused and each display
    // is freed once, by its owner (the sanitizers watch).
    LibraryModeHost host(m_doc->GetLibrary());
    SplitLibraryFromAnalog();
    auto* split = dynamic_cast<CSplitDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    CScan* scan = m_doc->GetCurrentScan();
    CDisplay* const upper = split->GetPane(0);
    ASSERT_EQ(scan->GetDisplay(), upper);
    kel::testkit::TempDir dir{"split-made-"};
    const auto path = dir / "made.kel";
    CKelDoc* doc = NewDocument();
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("").Reply(IDOK).AnyTimes();

    // A split display on the stack. Unlink is declared after it, so Unlink's destructor runs first
    // and undoes the links while made still exists.
    CSplitDisplay made;
    struct Unlink // the test's links, undone however the case ends: nobody here owns a pane
    {
        CSplitDisplay& made;
        CScan* scan;
        CDisplay* upper;
        ~Unlink()
        {
            // Clears made's pane and the upper pane's link and gives the scan its pane back, even
            // when an ASSERT ends the case early.
            made.SetPane(0, nullptr);
            upper->SetPane(0, nullptr);
            scan->SetDisplay(upper);
        }
    } unlink{made, scan, upper};
    {
        SCOPED_TRACE("the scan's display a new one, showing the library's pane");
        // The scan's display becomes a new split that holds the library's pane. That pane was
        // already read as part of the layout.
        scan->SetDisplay(&made);
        made.SetPane(0, split->GetPane(1));
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
        // Restored straight away, so the next case saves a file with only its own damage.
        scan->SetDisplay(upper);
    }
    {
        SCOPED_TRACE("a pane holding a split display that shows the pane");
        // A cycle: the upper pane holds made, and made holds the upper pane.
        upper->SetPane(0, &made);
        made.SetPane(0, upper);
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
    }
    // The document that refused both files is closed and deleted.
    doc->OnCloseDocument();
    delete doc;
}

TEST_F(SplitTest, ADisplayTheFileMakesForASplitScanGoesWithWhatItRead)
{
    // A damaged file may store a new analog display, with a settings record of its own, where a
    // child of the split scan refers to its pane: the load is refused and the record goes with the
    // display (the leak checker watches).
    ShowKind(kAnalog);
    m_doc->OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    auto* scan = dynamic_cast<CSplitScan*>(m_doc->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    CScan* child = scan->GetChild(0);
    ASSERT_NE(child, nullptr);
    CDisplaySink* const pane = child->GetDisplay();
    // The stray display and its settings record are locals, and they stay alive until the save has
    // finished.
    CAnalogData record(kModeAnalog, m_doc->GetUnits(), m_doc->GetHead());
    CAnalogDisplay made(&record, 0);
    kel::testkit::TempDir dir{"split-stray-"};
    const auto path = dir / "stray.kel";
    child->SetDisplay(&made);
    // The result is kept while the child is put back on its pane, so a failed save does not leave
    // the child pointing at this local display.
    const BOOL saved = m_doc->OnSaveDocument(path.c_str());
    child->SetDisplay(pane);
    ASSERT_TRUE(saved);

    CKelDoc* doc = NewDocument();
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("").Reply(IDOK).AnyTimes();
    // The load is refused. The display read for the child and its settings record have to be freed
    // with it.
    EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
    doc->OnCloseDocument();
    delete doc;
}

// Bytes from 600 before the CSplitDisplay record to the end of the file are damaged one at a time,
// or the file is cut at that point. Every load has to finish, either accepted or refused.
TEST_F(SplitTest, DamagedSplitDocumentsAreRefusedWithoutHarm)
{
    // A split layout with the library below: the most cross-referenced document there is.
    kel::testkit::TempDir dir{"split-bad-"};
    const auto good = dir / "good.kel";
    {
        // The host and the layout exist only while the good file is saved.
        LibraryModeHost host(m_doc->GetLibrary());
        SplitLibraryFromAnalog();
        ASSERT_TRUE(m_doc->OnSaveDocument(good.c_str()));
    }
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // sizeof counts the terminating zero, so the search leaves it out and looks only for the class
    // name's letters.
    const char tag[] = "CSplitDisplay";
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + sizeof tag - 1);
    ASSERT_NE(at, bytes.end());

    // Bytes of the library record on, changed one at a time, and the file cut short: each one
    // loads or is refused; nothing is freed twice or left behind (the sanitizers watch).
    CKelDoc* doc = NewDocument();
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("").Reply(IDOK).AnyTimes();
    const auto bad = dir / "bad.kel";
    const size_t from = static_cast<size_t>(at - bytes.begin()) - 600;
    int refused = 0;
    // Every fifth byte from that point on.
    for (size_t i = from; i < bytes.size(); i += 5)
    {
        for (const char value : {'\0', '\xff', '\x01'})
        {
            std::vector<char> damaged = bytes;
            damaged[i] = value;
            // The 0x01 write falls in the part the resize cuts off, so this variant is the file
            // cut short just before byte i.
            if (value == '\x01')
                damaged.resize(i);
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before it is opened.
            std::ofstream(bad, std::ios::binary)
                .write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
            refused += doc->OnOpenDocument(bad.c_str()) ? 0 : 1;
        }
    }
    // At least one damaged file has to be refused, or the damage never reached a check.
    EXPECT_GT(refused, 0);
    doc->OnCloseDocument();
    delete doc;
}
