// The analysis log: the text log file's append, enable and disable rules and the analysis's
// column and result lines, byte for byte.
#include "analysis/Analyse.h"
#include "analysis/Library.h"
#include "analysis/TextLogFile.h"
#include "settings/AppSettings.h"
#include "tests/AnalysisViewHost.h"

#include "testkit/Faults.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Reads in binary mode so the "\r\n" pairs the log writes reach the comparison unchanged, with no
// newline translation on the way in.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextLogTest : public ::testing::Test
{
protected:
    const kel::testkit::TempDir m_dir{"kel-textlog-"};
    // Declared after m_dir so that the folder exists before this path inside it is built, since
    // members are initialised in declaration order.
    const fs::path m_path = m_dir / "textlog.txt";
};

} // namespace

// Write succeeds only while the log is both open and enabled; otherwise it returns false and the
// file gets nothing. Closing a log that was never opened still reports success.
TEST_F(TextLogTest, AppendsOnlyWhileEnabled)
{
    CTextLogFile log;
    EXPECT_TRUE(log.Close()); // closing a closed log
    EXPECT_FALSE(log.Write("lost\n"));
    ASSERT_TRUE(log.Open(m_path.c_str()));
    EXPECT_TRUE(fs::exists(m_path));
    EXPECT_FALSE(log.Write("disabled\n"));
    log.Enable();
    EXPECT_TRUE(log.Write("first\n"));
    EXPECT_TRUE(log.Write("no line end"));
    log.Disable();
    EXPECT_FALSE(log.Write("disabled again\n"));
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.Write("closed\n"));
    // Each "\n" reaches the file as "\r\n", and text without a line end is written as it stands,
    // so the next write continues the same line.
    EXPECT_EQ(ReadAll(m_path), "first\r\nno line end");

    // Opening again appends; opening while open moves to the new file.
    ASSERT_TRUE(log.Open(m_path.c_str()));
    // A second Open on the open log reopens the same file; the final check shows the earlier
    // contents are kept and the new text is appended after them.
    ASSERT_TRUE(log.Open(m_path.c_str()));
    EXPECT_FALSE(log.IsEnabled()); // the switch is the log's, not the file's
    log.Enable();
    EXPECT_TRUE(log.Write("\nsecond\n"));
    EXPECT_TRUE(log.Close());
    // The leading "\n" of the second session becomes "\r\n" and finishes the line left open
    // before, giving "no line end\r\n".
    EXPECT_EQ(ReadAll(m_path), "first\r\nno line end\r\nsecond\r\n");
}

TEST_F(TextLogTest, OpenFailsOnAnUnusablePath)
{
    CTextLogFile log;
    EXPECT_FALSE(log.Open(m_dir.path().c_str())); // a folder
    // m_path names a file, not a folder, so nothing can be created beneath it.
    EXPECT_FALSE(log.Open((m_path.string() + "/no/such/folder.txt").c_str()));
    EXPECT_FALSE(log.IsOpen());
    // After failed opens the log counts as closed, and Close on it is still true.
    EXPECT_TRUE(log.Close());
}

TEST_F(TextLogTest, AWriteOnAFullDiskFailsAndLeavesOnlyWholeLines)
{
    CTextLogFile log;
    ASSERT_TRUE(log.Open(m_path.c_str()));
    log.Enable();
    ASSERT_TRUE(log.Write("kept line\n"));
    {
        // The size limit holds only inside this block; leaving the block lifts it before the next
        // write.
        kel::testkit::FileSizeLimit limit(20);
        EXPECT_FALSE(log.Write("a line longer than the room that is left\n"));
    }
    // "kept line\r\n" is 11 bytes; the 40-character line plus "\r\n" does not fit, and whatever
    // part was written is cut off again, so the file keeps whole lines only.
    EXPECT_EQ(ReadAll(m_path), "kept line\r\n") << "the part that fitted was taken back";
    EXPECT_TRUE(log.Write("later\n")) << "with room again the log goes on";
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(ReadAll(m_path), "kept line\r\nlater\r\n");
}

namespace
{
// A view that reports no window and discards results, so the analysis runs and formats its log
// lines without any dialog.
struct NoView : CAnalysisView
{
    BOOL CreateView(int32_t*, int32_t*, const CStringArray*, int32_t*) override { return TRUE; }
    BOOL HasWindow() const override { return FALSE; }
    BOOL IsVisible() const override { return FALSE; }
    void ShowResult(float* const*, uint32_t) override {}
};
} // namespace

TEST_F(TextLogTest, AnalysisLogLinesLayout)
{
    // Column titles come from these settings; each column is 13 characters wide, and a name longer
    // than 12 is cut to 9 characters plus "...", so "Carbon monoxide" becomes "Carbon mo...".
    const char* const names[CAnalyse::kListSize] = {"Hydrogen", "Helium", "Methane",         "Water",
                                                    "Nitrogen", "Oxygen", "Carbon monoxide", "NO",
                                                    "Neon",     "Argon",  "Carbon dioxide",  "MP Oil"};
    for (int i = 0; i < CAnalyse::kListSize; ++i)
        CAppSettings::GetInstance()->m_analyzeGas[i] = names[i];
    kel::testkit::ScriptedPrompts prompts;
    CLibrary library;
    ASSERT_TRUE(library.ReadLibraryFile(KEL_GASLIB_DIR));
    AnalysisViewHost host([]() -> CAnalysisView* { return new NoView; });
    library.SetHost(&host);
    CAnalyse analyse(&library);
    // Water, nitrogen and argon, mixed 2 : 1 : 1.
    int32_t flags[CAnalyse::kListSize] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1};
    int32_t changed = 0;
    ASSERT_TRUE(analyse.Start(flags, &changed));
    std::vector<float> y(analyse.GetMassCount(), 0.0f);
    // Each gas's peaks share a divisor, and water's are doubled, so the fit gives water 50.0,
    // nitrogen 25.0 and argon 25.0 percent.
    y[analyse.GetMassRow(18)] = 2.0f * 100.0f / 123.1f;
    y[analyse.GetMassRow(17)] = 2.0f * 21.2f / 123.1f;
    y[analyse.GetMassRow(16)] = 2.0f * 0.9f / 123.1f;
    y[analyse.GetMassRow(28)] = 100.0f / 108.0f;
    y[analyse.GetMassRow(14)] = 7.2f / 108.0f;
    y[analyse.GetMassRow(29)] = 0.8f / 108.0f;
    y[analyse.GetMassRow(40)] = 100.0f / 115.0f;
    y[analyse.GetMassRow(20)] = 14.6f / 115.0f;
    y[analyse.GetMassRow(36)] = 0.3f / 115.0f;
    ASSERT_TRUE(analyse.Analyse(y.data()));

    CTextLogFile log;
    ASSERT_TRUE(log.Open(m_path.c_str()));
    log.Enable();
    // Each line begins with its number in a 6-wide field; unselected gases show "--" and selected
    // ones a percentage with one decimal.
    log.Write(analyse.FormatLogColumns());
    log.Write(analyse.FormatLogLine(1));
    std::fill(y.begin(), y.end(), 0.0f); // nothing positive: no gas columns
    ASSERT_TRUE(analyse.Analyse(y.data()));
    // With nothing positive the line holds only its number and padding.
    log.Write(analyse.FormatLogLine(2));
    log.Close();
    EXPECT_EQ(ReadAll(m_path),
              "#     Hydrogen     Helium       Methane      Water        Nitrogen     Oxygen       "
              "Carbon mo... NO           Neon         Argon        Carbon di... MP Oil       \r\n"
              "1     --           --           --           50.0         25.0         --           "
              "--           --           --           25.0         --           --           \r\n"
              "2     \r\n");

    // The header, with a fixed time.
    CAnalyse::LogSetup setup;
    setup.banner = "kelmon";
    setup.version = 1.5;
    setup.pointCount = 1000;
    setup.units = "Torr";
    setup.noiseFloor = 3;
    setup.detector = "CEM Off";
    setup.pointsPerAmu = 10;
    setup.startMass = 1;
    setup.stopMass = 100;
    // A fixed time keeps the text stable: 14:07:09 is shown as "02:07:09 PM". The version 1.5 is
    // printed as "1.50". The header uses plain "\n"; the "\r\n" form appears only when Write sends
    // text to the file.
    const CString header = analyse.FormatLogHeader(CTime(2026, 3, 5, 14, 7, 9), setup);
    EXPECT_STREQ(header.GetString(),
                 "02:07:09 PM  Thursday, March 05, 2026\nkelmon \nSoftware Version, 1.50\n\n"
                 "Analog Scan Analysis\n\n"
                 "Data Points in Scan, 1000 \nUnits, Torr \nNoise Floor, 3 \nCEM Off \nPoints Per AMU, 10\n"
                 "Scan Start Mass, 1, amu \nScan Stop Mass, 100, amu\n\n\n"
                 "#     Hydrogen     Helium       Methane      Water        Nitrogen     Oxygen       "
                 "Carbon mo... NO           Neon         Argon        Carbon di... MP Oil       \n");
    // Releases the settings singleton so these gas names do not carry into later tests.
    CAppSettings::DestroyInstance();
}

// Mode 0 gives percentages of the sum of positive values, with negatives shown as "0.0%": 3, -1, 1
// sum to 4, giving 75.0% and 25.0%. With no positive value the call returns FALSE and leaves the
// texts alone. Mode 1 gives one-decimal pressures, using exponent form outside 1..10: 9.96e-6
// rounds up to "1.0e-5" and 12.0 becomes "1.2e1".
TEST(AnalysisResultTextTest, PercentAndPressure)
{
    struct Case
    {
        int32_t mode;
        std::vector<float> values;
        BOOL shown;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, {3.0f, -1.0f, 1.0f}, TRUE, {"75.0%", "0.0%", "25.0%"}},
        {0, {1.0f, 1.0f, 1.0f}, TRUE, {"33.3%", "33.3%", "33.3%"}},
        {0, {0.0f, -2.0f}, FALSE, {"old", "old"}},
        {1,
         {2.345e-7f, 3.0f, 1e-9f, 0.0f, -5e-8f, 9.96e-6f, 12.0f},
         TRUE,
         {"2.3e-7", "3.0", "1.0e-9", "0.0", "0.0", "1.0e-5", "1.2e1"}},
    };
    for (const Case& c : cases)
    {
        // Every text starts as "old" so a case can tell whether the call overwrote it.
        std::vector<CString> texts(c.values.size(), CString("old"));
        EXPECT_EQ(
            FormatAnalysisResults(c.values.data(), static_cast<int>(c.values.size()), c.mode, texts.data()),
            c.shown);
        for (size_t k = 0; k < texts.size(); ++k)
            EXPECT_STREQ(texts[k], c.texts[k].c_str()) << "mode " << c.mode << " value " << c.values[k];
    }
}
