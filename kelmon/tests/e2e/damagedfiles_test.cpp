// Files damaged or made up, opened through the real application offscreen: whatever they hold that
// the program cannot take is told before anything is offered or drawn, and nothing of the current
// set-up, or of the file, changes. Should the charts still be handed a value they refuse, and the
// user stop them, the program ends through its own close, which offers the changes for saving.
#include "displays/ChartHost.h"
#include "displays/Display.h"
#include "KelmonE2eTest.h"

#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/LeakLayoutWords.h"
#include "model/Table.h"
#include "scans/Scan.h"

#include <plotkit.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

class DamagedFileTest : public kel::e2e::KelmonE2eTest
{
protected:
    static void Write(const std::filesystem::path& path, const std::vector<char>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
};

// ---- Document files ----------------------------------------------------------------------------

// A chart attribute damaged in a stored record: three bytes of a line word set to 0xFF, a label
// format no editor writes, an axis whose ends meet, a colour past the palette.
struct DamagedAttribute
{
    const char* what;
    std::function<int32_t&(CKelDoc&)> field;
    int32_t damaged;
    const char* told;
};

TEST_F(DamagedFileTest, ADamagedChartAttributeIsToldAndRefusedAndTheOpenDocumentKeepsItsChanges)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    Click(ID_MODE_ANALOG, 200);
    using W = LeakLayoutWords;
    const DamagedAttribute cases[] = {
        {"the shown spectrum's grid line",
         [](CKelDoc& d) -> int32_t& { return d.GetAnalogSettings(0)->m_yGrid[0].style; }, int32_t(0xFFFFFF02),
         "The Analog settings hold -254 as the pressure axis major grid line style; it runs from 0 to 6."},
        {"the shown spectrum's axis line",
         [](CKelDoc& d) -> int32_t& { return d.GetAnalogSettings(0)->m_xAxisStyle; }, 0x00FFFFFF,
         "The Analog settings hold 16777215 as the mass axis line style; it runs from 0 to 6."},
        {"the shown spectrum's trace width",
         [](CKelDoc& d) -> int32_t& { return d.GetAnalogSettings(0)->m_traceWidths[0]; }, 0x7FFFFFFF,
         "The Analog settings hold 2147483647 as the trace line width; it runs from 0 to 4."},
        {"a hidden histogram's label precision",
         [](CKelDoc& d) -> int32_t& { return d.GetAnalogSettings(2)->m_labelPrecision; }, -1,
         "The Histogram settings hold -1 as the pressure label precision; it runs from 0 to 10."},
        {"a table trace's line", [](CKelDoc& d) -> int32_t& { return d.GetTable()->m_channelWords2[1]; },
         int32_t(0xFFFFFF00),
         "The Table settings hold -256 as the channel 2 trace line style; it runs from 0 to 6."},
        {"a table text's colour", [](CKelDoc& d) -> int32_t& { return d.GetTable()->m_fonts[4].words[2]; },
         20, "The Table settings hold 20 as the text 5 colour; it runs from 0 to 19."},
        {"the leak display's value axis line",
         [](CKelDoc& d) -> int32_t& { return d.GetLeakData()->m_layout[W::kYAxisStyle]; }, 0x00FFFFFF,
         "The Leak settings hold 16777215 as the value axis line style; it runs from 0 to 6."},
        {"a leak alarm line's colour",
         [](CKelDoc& d) -> int32_t& { return d.GetLeakData()->m_alarmLineColour[1]; }, 40,
         "The Leak settings hold 40 as the high alarm line colour; it runs from 0 to 19."},
    };
    const std::string refused = "Stored data value is outside valid range.\nOperation Cancelled\n\n";
    const std::filesystem::path damaged = files.path() / "damaged.kel";
    for (const DamagedAttribute& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The damaged value is stored as a damaged file holds it; the open document keeps its own
        // value and a change the user has not saved.
        int32_t& field = c.field(*doc);
        const int32_t sound = field;
        field = c.damaged;
        ASSERT_TRUE(doc->OnSaveDocument(damaged.c_str()));
        field = sound;
        doc->SetModifiedFlag(TRUE);
        const std::vector<char> bytes = kel::e2e::ReadBytes(damaged);

        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath(damaged.string());
        auto& told = prompts->Expect(damaged.string() + "\n" + refused + c.told, kel::PromptKind::MessageBox)
                         .Reply(IDOK);
        Click(ID_FILE_OPEN, 200);
        EXPECT_EQ(told.Calls(), 1);
        prompts.reset(); // every prompt came, and no other: no chart was handed the value
        EXPECT_EQ(GetActiveKelDoc(), doc) << "the open failed";
        EXPECT_TRUE(doc->IsModified()) << "the other document's change is still there";
        EXPECT_EQ(kel::e2e::ReadBytes(damaged), bytes);
    }
    // The program still ends through its own close, which offers the change for saving.
    prompts.emplace();
    auto& save = prompts->Expect("Save changes", kel::PromptKind::MessageBox).Reply(IDNO);
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(save.Calls(), 1);
    prompts.reset();
}

TEST_F(DamagedFileTest, ChartsTheUserStopsAfterAnErrorEndTheProgramThroughItsCloseWhichOffersTheChanges)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    Click(ID_MODE_ANALOG, 200);
    doc->SetModifiedFlag(TRUE);
    GrDesc* graph = doc->GetCurrentDisplay() != nullptr ? doc->GetCurrentDisplay()->GetGraph() : nullptr;
    ASSERT_NE(graph, nullptr);
    const HWND main = Frame()->GetSafeHwnd();

    prompts.emplace();
    auto& error =
        prompts->Expect("Illegal parameter for WGSetLineStyle", kel::PromptKind::MessageBox).Reply(IDNO);
    auto& save = prompts->Expect("Save changes", kel::PromptKind::MessageBox).Reply(IDNO);
    WGSetLineStyle(graph, nullptr, 99, 1, 0);
    EXPECT_EQ(error.Calls(), 1);
    // The graph's next paint finds the charts stopped.
    ::InvalidateRect(graph->window, nullptr, TRUE);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !::IsWindow(main); }, kel::e2e::kHangMs))
        << "the program ends";
    EXPECT_EQ(save.Calls(), 1) << "the change is offered for saving first";
    prompts.reset();
    // The stop lasts for the process; the next case starts with the charts going.
    ChartHostTop()->abortFlag = 0;
}

// ---- Scan logs -------------------------------------------------------------------------------

// An analog scan log's header (tag, start, stop, points per amu, points, units, noise floor, CEM)
// and one record of points.
std::vector<char> AnalogLog(uint16_t start, uint16_t stop, uint16_t perAmu, uint16_t points,
                            const char* units)
{
    std::vector<char> bytes(52, 0);
    std::memcpy(bytes.data(), "ANALOG_KEL_SCAN", 15);
    const auto put16 = [&](size_t at, uint16_t v)
    {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    };
    put16(30, start);
    put16(32, stop);
    put16(34, perAmu);
    put16(36, points);
    std::memcpy(bytes.data() + 38, units, std::min<size_t>(std::strlen(units), 10));
    put16(48, 2);
    bytes.resize(bytes.size() + 50 + 4 * size_t(points), 0);
    std::memcpy(bytes.data() + 52, "Mar 01, 2024  10:00:00 AM", 25);
    return bytes;
}

TEST_F(DamagedFileTest, AScanLogWhoseSetUpNoHeadCanSweepIsRefusedBeforeTheUserIsOfferedIt)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    Click(ID_MODE_ANALOG, 200);
    CAnalogData* s = doc->GetAnalogSettings(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->m_pUnits, nullptr);
    const int32_t start = s->m_startMass, stop = s->m_stopMass, points = s->m_pointCount;

    const std::filesystem::path path = files.path() / "made-up.ana";
    // A range that runs backwards ("start 65, stop 1"); each value lies within its own bounds.
    Write(path, AnalogLog(65, 1, 10, 10, s->m_pUnits->m_szUnitName));
    prompts.emplace();
    prompts->Expect("", kel::PromptKind::FileOpen).ReplyPath(path.string());
    auto& refused = prompts
                        ->Expect("Stored data value is outside valid range.\nOperation Cancelled",
                                 kel::PromptKind::MessageBox)
                        .Reply(IDOK);
    Click(ID_FILE_OPEN_SCAN_LOGS, 200);
    EXPECT_EQ(refused.Calls(), 1);
    prompts.reset(); // no other prompt came: the stored set-up was never offered
    EXPECT_FALSE(doc->GetCurrentScan()->IsViewingLog());
    EXPECT_EQ(s->m_startMass, start);
    EXPECT_EQ(s->m_stopMass, stop);
    EXPECT_EQ(s->m_pointCount, points);
    prompts.emplace();
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace
