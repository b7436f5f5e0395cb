// Files damaged or made up, opened through the real application offscreen: whatever they hold that
// the program cannot take is told before anything is offered or drawn, and nothing of the current
// set-up, or of the file, changes.
#include "KelmonE2eTest.h"

#include "model/AnalogData.h"
#include "scans/Scan.h"

#include <cstdint>
#include <cstring>
#include <fstream>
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
