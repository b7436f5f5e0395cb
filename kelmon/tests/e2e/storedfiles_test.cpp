// What kelmon writes, byte for byte, against files kept with the test: for each display kind and
// split layout, a short run on the simulated head through the real application and its menus, then
// File > Save, Save ASCII Data (once per scan pane) and Save Graph As MetaFile (once per page), with
// the run's logs; and once an analog run with the gas library's analysis open, whose log it writes. Every file the case writes must equal its stored copy in storedfiles/<case>/, and
// every stored copy must be written again.
//
// Everything the files hold is made to repeat: the layer's fake clock (with its wall clock set to a
// fixed moment, which the logs' time stamps and names read), the simulated head's Gaussian noise
// restarted from its first draw, the time zone and locale fixed before anything reads them, and the
// files written into a folder the test makes current, named by relative paths (so no file holds the
// temporary folder's name). Nothing is normalised in the comparison.
//
// To write the stored files anew after a deliberate change of a format, run the test with
// KEL_UPDATE_STORED_FILES=1 and commit what changed under kelmon/tests/e2e/storedfiles/.
#include "KelmonE2eTest.h"

#include "head/KELDummyHead.h"
#include "head/SimSpectrum.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/ScanLogSettings.h"
#include "settings/AppSettings.h"
#include "testkit/FakeClock.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kel::e2e::ReadBytes;
using kel::testkit::UiTest;

// The zone and locale every time stamp is written in, set before anything reads them.
const kel::testkit::ScopedEnv kZone("TZ", "UTC0");
const kel::testkit::ScopedEnv kLocale("LC_ALL", "C");

// 2024-03-05 14:07:09 UTC: the moment the fake wall clock starts at.
constexpr int64_t kWallStart = 1709647629;

struct Case
{
    const char* name;
    std::vector<UINT> recipe;
    int scanPanes; // panes that scan: Save ASCII Data asks once for each
    int pages;     // Save Graph As MetaFile asks once per page
    bool analysis = false; // Utilities > Analyze before the run: the analysis log is written too
};
std::string NameOf(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case kCases[] = {
    {"analog", {ID_MODE_ANALOG}, 1, 1},
    {"histogram", {ID_MODE_HISTOGRAM}, 1, 1},
    {"table", {ID_MODE_TABLE}, 1, 1},
    {"pvst", {ID_MODE_PVST}, 1, 1},
    {"leak", {ID_MODE_LEAKTEST}, 1, 1},
    {"annunciator", {ID_MODE_ANNUNCIATOR}, 1, 1},
    {"library", {ID_MODE_LIBRARY}, 0, 1},
    {"analog_over_analog", {ID_MODE_ANALOG, ID_SPLIT_ANALOG}, 2, 2},
    {"analog_over_table", {ID_MODE_ANALOG, ID_SPLIT_TABLE}, 2, 2},
    {"analog_over_pvst", {ID_MODE_ANALOG, ID_SPLIT_PVST}, 2, 2},
    {"histogram_over_histogram", {ID_MODE_HISTOGRAM, ID_SPLIT_HISTOGRAM}, 2, 2},
    {"histogram_over_table", {ID_MODE_HISTOGRAM, ID_SPLIT_TABLE}, 2, 2},
    {"histogram_over_pvst", {ID_MODE_HISTOGRAM, ID_SPLIT_PVST}, 2, 2},
    {"pvst_over_table", {ID_MODE_PVST, ID_SPLIT_TABLE}, 2, 2},
    {"analog_over_library", {ID_MODE_ANALOG, ID_SPLIT_LIBRARY}, 1, 2},
    {"analog_analysis", {ID_MODE_ANALOG}, 1, 1, true},
};

// Two short sweeps over masses 1 to 10.
void ShortSpectrum(CAnalogData* s)
{
    kel::e2e::SetShortContinuousSweep(s);
    s->m_scanMode = SCAN_MODE_NSCANS;
    s->m_numberOfScans = 2;
}

// Every file under folder, by its path relative to it.
std::map<std::string, fs::path> FilesUnder(const fs::path& folder)
{
    std::map<std::string, fs::path> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).generic_string()] = entry.path();
    return files;
}

// The current folder for the length of a case, put back after it.
class CurrentFolder
{
public:
    explicit CurrentFolder(const fs::path& folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(m_old); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_old;
};

class StoredFilesTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<Case>
{
protected:
    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }

    // Serves messages until the run has ended (the scan stopped and no repeat timer waits to start
    // its next cycle). Fake time moves by itself only as the simulated head takes its points; while
    // nothing but the repeat timer is left to happen, the test moves it 10 ms at a time and serves
    // what that brings, so every cycle starts at the same fake time in every run. A trend runs until
    // it is stopped: Stop Now two minutes of fake time after `start` (taken before Scan > Start: the
    // head may take its first points while the command is served), between samples. The real-time
    // bound only catches a hang.
    bool RunToEnd(CKelDoc* doc, uint64_t start)
    {
        bool stopAsked = false;
        return UiTest::PumpUntil(
            [&]
            {
                const bool quiet = RunIsOver(doc);
                if (quiet && !doc->GetScanControl().IsRepeating())
                    return true;
                if (quiet)
                {
                    if (!stopAsked && clock.Now() - start >= 120000)
                    {
                        stopAsked = true;
                        Frame()->SendMessage(WM_COMMAND, ID_SCAN_STOPNOW, 0);
                    }
                    clock.Advance(10);
                    UiTest::Pump(0);
                }
                return false;
            },
            240000);
    }

    // The doc's short run settings: two sweeps or cycles of each scan, a leak test of 20 readings.
    static void ShortRun(CKelDoc* doc)
    {
        ShortSpectrum(doc->GetAnalogSettings(0));
        ShortSpectrum(doc->GetAnalogSettings(1));
        for (int pane = 0; pane < 2; ++pane)
            if (auto* s = dynamic_cast<CAnalogData*>(doc->GetModes().GetSplitSettings(pane)))
                ShortSpectrum(s);
        CTable& table = *doc->GetTable();
        table.m_scanMode = SCAN_MODE_NSCANS;
        table.m_numberOfScans = 2;
        // The alarm sounds are named as a user names them, not by the folder the program runs from.
        table.m_strSoundFile = "Alarm.wav";
        for (int pane = 0; pane < 2; ++pane)
            if (auto* t = dynamic_cast<CTable*>(doc->GetModes().GetSplitSettings(pane)))
                t->m_strSoundFile = "Alarm.wav";
        CLeakData& leak = *doc->GetLeakData();
        leak.m_strAlarmWave = "Alarm.wav";
        leak.m_nMass = 28;
        leak.m_nSpeed = 5;
        leak.m_nScanMode = SCAN_MODE_CONTINUOUS;
        leak.m_nMaxPoints = 20;
        // Every kind logs, into logs/ of the current folder, and so does an analysis.
        for (int kind = kAnalogKind; kind <= kSplitKind; ++kind)
        {
            CScanLogSettings& log = doc->GetLogSettings(kind);
            log.m_enabled = 1;
            log.m_folder = "logs";
        }
        CAppSettings* settings = CAppSettings::GetInstance();
        settings->m_analyzeLogging = 1;
        settings->m_logDir[CAppSettings::LOGDIR_ANALYZE] = "logs";
    }

    // The analysis of the gas library on the analog scan, its window open: the sweeps reach the
    // heaviest mass it looks at.
    void OpenAnalysis(CKelDoc* doc)
    {
        CAnalogData* s = doc->GetAnalogSettings(0);
        s->m_stopMass = 60;
        s->UpdateDerived();
        Command(ID_UTIL_ANALYZE);
        UiTest::Pump(0);
        ASSERT_TRUE(doc->GetCurrentScan()->HasAnalysis()) << "the analysis did not open";
    }

    kel::testkit::FakeClock clock{1000000};
};

TEST_P(StoredFilesTest, WritesTheStoredDocumentLogsAndExports)
{
    const Case& c = GetParam();
    clock.SetWall(kWallStart);
    CurrentFolder here(files.path());
    fs::create_directory("logs");
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    auto* head = dynamic_cast<CKELDummyHead*>(doc->GetHead());
    ASSERT_NE(head, nullptr);
    head->SetNoise(SIM_NOISE_GAUSSIAN, -1);

    // Before the layout is chosen (a split copies the mode's records) and after (the copies).
    ShortRun(doc);
    for (UINT id : c.recipe)
        Command(id);
    ShortRun(doc);
    if (c.analysis)
        OpenAnalysis(doc);
    UiTest::Pump(0);

    if (c.scanPanes > 0)
    {
        ASSERT_NE(doc->GetCurrentScan(), nullptr);
        // The run's time stamps start from the same moment whatever connecting took.
        clock.SetWall(kWallStart);
        const uint64_t start = clock.Now();
        Click(ID_SCAN_START);
        ASSERT_TRUE(RunToEnd(doc, start));
    }

    prompts.emplace();
    for (int i = 1; i <= c.scanPanes; ++i)
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath("ascii" + std::to_string(i) + ".txt");
    for (int i = 1; i <= c.pages; ++i)
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath("graph" + std::to_string(i) + ".wmf");
    prompts->Expect("", kel::PromptKind::FileSave).ReplyPath("document.kel");
    prompts->Expect("").Reply(IDOK).AnyTimes();
    if (c.scanPanes > 0)
        Click(ID_FILE_SAVE_ASCII, 100);
    Click(ID_FILE_SAVE_METAFILE, 100);
    Click(ID_FILE_SAVE, 100);
    ASSERT_TRUE(fs::exists("document.kel"));
    // Whatever the window asks as it closes after the case is answered.
    prompts.emplace();
    prompts->Expect("").Reply(IDOK).AnyTimes();

    const fs::path stored = fs::path(KEL_STORED_FILES_DIR) / c.name;
    const std::map<std::string, fs::path> written = FilesUnder(files.path());
    if (const char* update = std::getenv("KEL_UPDATE_STORED_FILES"); update != nullptr && *update == '1')
    {
        fs::remove_all(stored);
        for (const auto& [name, path] : written)
        {
            fs::create_directories((stored / name).parent_path());
            fs::copy_file(path, stored / name);
        }
        return;
    }
    const std::map<std::string, fs::path> kept = FilesUnder(stored);
    std::vector<std::string> writtenNames, keptNames;
    for (const auto& entry : written)
        writtenNames.push_back(entry.first);
    for (const auto& entry : kept)
        keptNames.push_back(entry.first);
    EXPECT_EQ(writtenNames, keptNames) << "the files the case writes are the stored ones";
    for (const auto& [name, path] : written)
    {
        if (kept.count(name) != 0)
        {
            EXPECT_TRUE(ReadBytes(path) == ReadBytes(kept.at(name)))
                << name << " differs from its stored copy";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StoredFilesTest, ::testing::ValuesIn(kCases), NameOf);

} // namespace
