// The Mode commands through a real view in a stand-in main frame, on the simulated head: each mode
// reached from each other one gives its display, mode word and scan, keeps the displays it built,
// and leaves the document unmodified; the switch refuses while a scan runs or Peak Tuning is open.
#include "analysis/Library.h"
#include "displays/Display.h"
#include "displays/SplitDisplay.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "model/LeakData.h"
#include "doc/ModeTable.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "tests/TestCmdUI.h"
#include "testsupport/HeadAccess.h"
#include "view/KelView.h"
#include "OpenScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

using kel::testkit::Field;
using kel::testkit::OpenScan;

using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;

namespace
{

struct ModeRow
{
    const char* name;
    UINT command;
    int mode;
    int kind;     // display kind code
    int scanKind; // -1: no scan
};

const ModeRow kModes[] = {
    {"analog", ID_MODE_ANALOG, 0, 1, kAnalogKind},
    {"histogram", ID_MODE_HISTOGRAM, 1, 5, kBarKind},
    {"P vs T", ID_MODE_PVST, 3, 4, kPvsTKind},
    {"annunciator", ID_MODE_ANNUNCIATOR, 5, 6, kPanelKind},
    {"library", ID_MODE_LIBRARY, 7, 8, -1},
};

class ModeSwitchTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500)));
        m_app.m_pMainWnd = m_frame;
        m_doc = new CKelDoc;
        ASSERT_TRUE(m_doc->OnNewDocument());
        ASSERT_TRUE(m_head.Connect(0));
        kel::testkit::BoundHead(*m_doc) = &m_head;
        m_doc->GetHeadBinding().DistributeHead();
        m_view = new CKelView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), m_frame,
                                   AFX_IDW_PANE_FIRST, nullptr));
        m_doc->AddView(m_view);
        m_frame->SetActiveView(m_view);
    }

    void TearDown() override
    {
        m_doc->SetCurrentScan(nullptr);
        kel::testkit::BoundHead(*m_doc) = nullptr;
        m_doc->GetHeadBinding().DistributeHead();
        m_view->DestroyWindow(); // the last view closes the document and its displays
        m_frame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        UiTest::TearDown();
    }

    void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    int Checked(UINT id)
    {
        const CTestCmdUI ui = CTestCmdUI::Of(m_frame, id);
        EXPECT_EQ(ui.enabled, -1) << "the Mode items are never disabled";
        return ui.checked;
    }
    int DisplayKind() const
    {
        return m_doc->GetCurrentDisplay() != nullptr ? m_doc->GetCurrentDisplay()->GetKind() : 0;
    }
    int ScanKind() const
    {
        return m_doc->GetCurrentScan() != nullptr ? m_doc->GetCurrentScan()->GetScanKind() : -1;
    }
    void ExpectIn(const ModeRow& row)
    {
        EXPECT_EQ(DisplayKind(), row.kind);
        EXPECT_EQ(m_doc->GetModeWords().mode, row.mode);
        EXPECT_EQ(m_doc->GetModeWords().secondMode, kNoSplit);
        EXPECT_EQ(ScanKind(), row.scanKind);
        EXPECT_FALSE(m_doc->IsModified());
        for (const ModeRow& other : kModes)
            EXPECT_EQ(Checked(other.command), &other == &row ? 1 : 0) << other.name;
    }

    CWinApp m_app{"kelmon"};
    ScriptedPrompts m_prompts;
    kel::testkit::OpenDummyHead m_head;
    CFrameWnd* m_frame = nullptr;
    CKelDoc* m_doc = nullptr;
    CKelView* m_view = nullptr;
};

TEST_F(ModeSwitchTest, EachModeFromEachOtherGivesItsDisplayAndScanAndKeepsTheDisplaysBuilt)
{
    ASSERT_NE(m_doc->GetLibrary(), nullptr) << "the gas library beside the program";
    std::map<int, CDisplay*> built; // display kind -> the display first made for it
    for (const ModeRow& from : kModes)
        for (const ModeRow& to : kModes)
        {
            SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
            Command(from.command);
            ExpectIn(from);
            m_doc->GetTable()->m_bAnalogCoupled = 1; // the table coupled to an analog pane
            CScan* scan = m_doc->GetCurrentScan();
            CDisplay* display = m_doc->GetCurrentDisplay();
            Command(to.command);
            ExpectIn(to);
            CDisplay* now = m_doc->GetCurrentDisplay();
            if (&from == &to)
            {
                // The mode in force: nothing is rebuilt.
                EXPECT_EQ(m_doc->GetCurrentScan(), scan);
                EXPECT_EQ(now, display);
                EXPECT_EQ(m_doc->GetTable()->m_bAnalogCoupled, 1);
                continue;
            }
            // A new scan for the new display, none in library mode; the coupling ends.
            if (to.scanKind >= 0)
            {
                EXPECT_EQ(m_doc->GetCurrentScan()->GetDisplay(), now);
            }
            EXPECT_EQ(m_doc->GetTable()->m_bAnalogCoupled, 0);
            // One display per kind, kept while the document lives.
            EXPECT_EQ(built.emplace(to.kind, now).first->second, now);
            EXPECT_EQ(m_doc->GetDisplayOfKind(to.kind), now);
            EXPECT_EQ(m_doc->GetDisplayOfKind(from.kind), display);
        }
    // Library mode: the library shows its gas on the library display, its range dialog is open.
    Command(ID_MODE_LIBRARY);
    EXPECT_EQ(m_doc->GetLibrary()->GetDisplay(), m_doc->GetCurrentDisplay());
    EXPECT_EQ(m_doc->GetLibrary()->GetRangeSettings(), m_doc->GetAnalogSettings(4));
    EXPECT_EQ(m_doc->GetModes().IsLibraryDialogOpen(), 1);
    EXPECT_NE(m_doc->GetLibrary()->GetParameterDlg(), nullptr);
    // Leaving it closes the dialog.
    Command(ID_MODE_HISTOGRAM);
    EXPECT_EQ(m_doc->GetModes().IsLibraryDialogOpen(), 0);
    EXPECT_EQ(m_doc->GetLibrary()->GetParameterDlg(), nullptr);
}

TEST_F(ModeSwitchTest, AModeLeavesASplitLayoutWithItsSettingsCopies)
{
    Command(ID_MODE_ANALOG);
    Command(ID_SPLIT_ANALOG);
    ASSERT_EQ(DisplayKind(), 7);
    ASSERT_NE(m_doc->GetModes().GetSplitSettings(0), nullptr);
    m_doc->SetModifiedFlag(FALSE);
    Command(ID_MODE_HISTOGRAM);
    ExpectIn(kModes[1]);
    EXPECT_EQ(m_doc->GetDisplayOfKind(7), nullptr);
    EXPECT_EQ(m_doc->GetModes().GetSplitSettings(0), nullptr);
    EXPECT_EQ(m_doc->GetModes().GetSplitSettings(1), nullptr);
}

TEST_F(ModeSwitchTest, ARunningScanOrPeakTuningKeepsTheModeInForce)
{
    Command(ID_MODE_HISTOGRAM);
    CScan* scan = m_doc->GetCurrentScan();
    CDisplay* display = m_doc->GetCurrentDisplay();
    ASSERT_NE(scan, nullptr);
    const auto unchanged = [&]
    {
        EXPECT_EQ(m_doc->GetCurrentScan(), scan);
        EXPECT_EQ(m_doc->GetCurrentDisplay(), display);
        EXPECT_EQ(m_doc->GetModeWords().mode, 1);
        EXPECT_EQ(m_doc->GetDisplayOfKind(1), nullptr) << "no analog display was built";
    };

    // A running scan or the repeat timer: asked to stop first; No leaves everything as it was.
    for (int timer : {0, 1})
    {
        SCOPED_TRACE(timer);
        Field(*scan, &OpenScan::m_bRunning) = !timer;
        kel::testkit::RepeatTimer(*m_doc) = timer;
        m_prompts.Expect("The scan must be stopped first\n\nWould you like to stop the scan?").Reply(IDNO);
        Command(ID_MODE_ANALOG);
        unchanged();
        m_prompts.Expect("The scan must be stopped first").Reply(IDNO);
        Command(ID_MODE_LIBRARY);
        unchanged();
    }
    Field(*scan, &OpenScan::m_bRunning) = 0;
    kel::testkit::RepeatTimer(*m_doc) = 0;

    // Peak Tuning open: told to leave it first, for every mode.
    kel::testkit::PeakTuning(*m_doc) = 1;
    m_prompts.Expect("You must exit the Peak Tuning \nprocedure before proceeding").Reply(IDOK).Times(2);
    Command(ID_MODE_PVST);
    unchanged();
    Command(ID_MODE_LIBRARY);
    unchanged();
    kel::testkit::PeakTuning(*m_doc) = 0;

    // The mode-switch lock (held while printing): nothing, and no question.
    m_doc->GetModes().HoldModes(1 != 0);
    Command(ID_MODE_ANALOG);
    Command(ID_MODE_LIBRARY);
    unchanged();
    m_doc->GetModes().HoldModes(0 != 0);
    EXPECT_EQ(m_prompts.Prompts().size(), 6u);
}

// What each Mode command builds, written down apart from the document's table of modes: the mode
// word, the display kind, the scan kind (-1: none), the settings record the display shows and the
// logging record the scan keeps (the document file stores the records in that order).
struct BuiltMode
{
    const char* name;
    UINT command;
    int mode, kind, scanKind;
    int record; // an analog record's index, or kTableRecord, kLeakRecord
    int logRecord;
};
constexpr int kTableRecord = -1, kLeakRecord = -2;
const BuiltMode kBuilt[] = {
    {"analog", ID_MODE_ANALOG, 0, 1, kAnalogKind, 0, 0},
    {"histogram", ID_MODE_HISTOGRAM, 1, 5, kBarKind, 2, 5},
    {"table", ID_MODE_TABLE, 2, 3, kTableKind, kTableRecord, 3},
    {"P vs T", ID_MODE_PVST, 3, 4, kPvsTKind, kTableRecord, 2},
    {"leak test", ID_MODE_LEAKTEST, 4, 2, kLeakKind, kLeakRecord, 1},
    {"annunciator", ID_MODE_ANNUNCIATOR, 5, 6, kPanelKind, kTableRecord, 4},
    {"library", ID_MODE_LIBRARY, 7, 8, -1, 4, -1},
};

CObject* RecordOf(CKelDoc* doc, int record)
{
    return record == kTableRecord  ? static_cast<CObject*>(doc->GetTable())
           : record == kLeakRecord ? static_cast<CObject*>(doc->GetLeakData())
                                   : doc->GetAnalogSettings(record);
}

// The row of the display's kind names the class the document file stores for it.
bool NamesItsClass(const CDisplay* display)
{
    const DisplayMode* row = ModeTable::ByKind(display->GetKind());
    return row != nullptr && row->displayClass == display->GetRuntimeClass();
}

// The document as a file and back, in a new document (deleted by the caller).
CKelDoc* ThroughTheFile(CKelDoc* doc, const std::filesystem::path& path)
{
    EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
    auto* loaded = new CKelDoc;
    loaded->m_bAutoDelete = FALSE;
    EXPECT_TRUE(loaded->OnOpenDocument(path.c_str()));
    return loaded;
}

void Close(CKelDoc* doc)
{
    doc->OnCloseDocument();
    delete doc;
}

TEST_F(ModeSwitchTest, EveryModeBuildsWhatItShowsAndComesBackFromTheDocumentFile)
{
    kel::testkit::TempDir dir{"modes-"};
    int count = 0;
    const DisplayMode* rows = ModeTable::Rows(&count);
    EXPECT_EQ(std::count_if(rows, rows + count, [](const DisplayMode& row) { return row.mode >= 0; }),
              static_cast<long>(std::size(kBuilt)))
        << "every mode of the document has its case here";
    for (const BuiltMode& c : kBuilt)
    {
        SCOPED_TRACE(c.name);
        Command(c.command);
        for (CKelDoc* doc : {m_doc, ThroughTheFile(m_doc, dir / "mode.kel")})
        {
            SCOPED_TRACE(doc == m_doc ? "switched" : "loaded");
            CDisplay* display = doc->GetCurrentDisplay();
            ASSERT_NE(display, nullptr);
            EXPECT_EQ(doc->GetModeWords().mode, c.mode);
            EXPECT_EQ(display->GetKind(), c.kind);
            EXPECT_TRUE(NamesItsClass(display));
            EXPECT_EQ(display->GetSettings(), RecordOf(doc, c.record));
            CScan* scan = doc->GetCurrentScan();
            EXPECT_EQ(scan != nullptr ? scan->GetScanKind() : -1, c.scanKind);
            if (scan != nullptr)
            {
                EXPECT_EQ(scan->GetDisplay(), display);
                EXPECT_EQ(&doc->GetLogSettings(c.scanKind), &doc->GetAllLogSettings()[c.logRecord]);
            }
            if (doc != m_doc)
                Close(doc);
        }
    }
    EXPECT_EQ(&m_doc->GetLogSettings(kSplitKind), &m_doc->GetAllLogSettings()[6]);
}

TEST_F(ModeSwitchTest, EveryKindOfPaneComesBackFromTheDocumentFile)
{
    struct Case
    {
        UINT from, split;
        int codes[2];
        int kinds[2];
    };
    const Case cases[] = {
        {ID_MODE_ANALOG, ID_SPLIT_TABLE, {0, 2}, {1, 3}},
        {ID_MODE_HISTOGRAM, ID_SPLIT_PVST, {1, 3}, {5, 4}},
        {ID_MODE_PVST, ID_SPLIT_LIBRARY, {3, 7}, {4, 8}},
    };
    kel::testkit::TempDir dir{"panes-"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.split);
        Command(c.from);
        Command(c.split);
        for (CKelDoc* doc : {m_doc, ThroughTheFile(m_doc, dir / "split.kel")})
        {
            SCOPED_TRACE(doc == m_doc ? "split" : "loaded");
            CDisplay* split = doc->GetCurrentDisplay();
            ASSERT_NE(split, nullptr);
            ASSERT_EQ(split->GetKind(), 7);
            EXPECT_TRUE(NamesItsClass(split));
            for (int i = 0; i < 2; ++i)
            {
                CDisplay* pane = split->GetPane(i);
                ASSERT_NE(pane, nullptr) << i;
                EXPECT_EQ(pane->GetKind(), c.kinds[i]) << i;
                EXPECT_TRUE(NamesItsClass(pane)) << i;
                EXPECT_EQ(CSplitDisplay::PaneCodeOf(split, i), c.codes[i]) << i;
            }
            if (doc != m_doc)
                Close(doc);
        }
    }
}

} // namespace
