// The document file: a round trip gives the same bytes, a damaged file is refused with a message
// and changes nothing, a failed save leaves the old file whole, and the loaded words are checked.
#include "doc/KelDoc.h"

#include "analysis/Library.h"
#include "displays/PageDisplay.h"
#include "foundation/AppUiState.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/AnalogScan.h"
#include "settings/AppSettings.h"
#include "testkit/Faults.h"
#include "tests/doc/OpenDoc.h"
#include "testkit/ScopedSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testsupport/HeadAccess.h"
#include "model/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

using kel::testkit::ScriptedPrompts;
using kel::testkit::TempDir;

// Makes CTestDisplay's store throw a disk-full exception; TearDown resets it so a failing test
// cannot carry it into the next one.
static bool g_failStore = false;

// A display kind for the tests: stores its kind code; its store can be made to fail.
class CTestDisplay : public CPageDisplay
{
    // DECLARE_SERIAL with IMPLEMENT_SERIAL lets the archive recreate this class by its name when a
    // document is loaded.
    DECLARE_SERIAL(CTestDisplay)
public:
    // The default constructor used by dynamic creation gives kind 1 until Serialize reads the
    // stored kind.
    CTestDisplay() { m_nKind = 1; }
    explicit CTestDisplay(int kind) { m_nKind = kind; }
    void UpdateData(void*, int) override {}
    int ReadData(float*, int) override { return 0; }
    BOOL Rebuild() override { return 1; }
    int BuildPage() override { return 1; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            // The throw comes before anything of the display is written, so the save fails partway
            // through the document.
            if (g_failStore)
                AfxThrowFileException(CFileException::diskFull);
            // The kind is written as a LONG ahead of the CDisplay part, and read back in the same
            // order below.
            ar << static_cast<LONG>(m_nKind);
        }
        else
        {
            LONG kind = 0;
            ar >> kind;
            m_nKind = kind;
        }
        CDisplay::Serialize(ar);
    }
};
// Schema 1 is written with the class name in the archive.
IMPLEMENT_SERIAL(CTestDisplay, CPageDisplay, 1)

namespace
{

std::vector<char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    // Truncates first, so the file holds exactly the given bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class KelDocTest : public ::testing::Test
{
protected:
    // Only the global needs resetting; the temporary folder cleans itself up.
    void TearDown() override { g_failStore = false; }

    // A new document; the caller closes it.
    static CKelDoc* NewDoc()
    {
        auto* doc = new CKelDoc;
        // With auto-delete off, Close both closes and deletes the document.
        doc->m_bAutoDelete = FALSE;
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }
    static void Close(CKelDoc* doc)
    {
        doc->OnCloseDocument();
        delete doc;
    }

    // Each test gets its own temporary folder, named with this prefix.
    TempDir m_dir{"keldoc-"};
};

TEST_F(KelDocTest, AnUnchangedDocumentStoredAgainGivesTheSameBytes)
{
    CKelDoc* doc = NewDoc();
    TailWords tail = doc->GetTailWords();
    // Tail and page words set to values a new document does not have, so the round trip carries
    // something beyond defaults.
    tail.cursor.colour = 7;
    tail.reservedWords[3] = -5;
    tail.reservedStrings[2] = "note";
    doc->SetTailWords(tail);
    PageWords page = doc->GetPageWords();
    page.printTop = 0.25f;
    doc->SetPageWords(page);
    const auto first = m_dir / "first.kel";
    ASSERT_TRUE(doc->OnSaveDocument(first.c_str()));
    Close(doc);

    CKelDoc* loaded = NewDoc();
    ASSERT_TRUE(loaded->OnOpenDocument(first.c_str()));
    EXPECT_TRUE(loaded->IsOpenedFromFile());
    EXPECT_EQ(loaded->GetTailWords().cursor.colour, 7);
    EXPECT_EQ(loaded->GetTailWords().reservedStrings[2], "note");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded->GetAnalogSettings(i)->m_enabledFlag, 1)
            << i << ": a new document's records are enabled";
    // Without display and scan the document still has its models, bound to the loaded head.
    EXPECT_EQ(loaded->GetCurrentDisplay(), nullptr);
    EXPECT_EQ(loaded->GetCurrentScan(), nullptr);
    ASSERT_NE(loaded->GetUnits(), nullptr);
    EXPECT_EQ(loaded->GetUnits()->m_pHead, loaded->GetHead());
    // The library is optional; when present, its range settings are analog record 4.
    if (loaded->GetLibrary())
    {
        EXPECT_EQ(loaded->GetLibrary()->GetRangeSettings(), loaded->GetAnalogSettings(4));
    }
    const auto second = m_dir / "second.kel";
    ASSERT_TRUE(loaded->OnSaveDocument(second.c_str()));
    Close(loaded);

    const auto a = ReadBytes(first), b = ReadBytes(second);
    // Over 100 bytes, so the comparison cannot pass on two empty files.
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    // Sizes are already equal, so mismatch can walk b alongside a; the message gives the offset of
    // the first difference.
    const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
    EXPECT_EQ(diff.first, a.end()) << "first difference at byte " << (diff.first - a.begin());
}

// Documents an earlier build of the program stored, of six display kinds: each loads and is stored
// again byte for byte.
class StoredDocumentTest : public KelDocTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StoredDocumentTest, LoadsAndIsStoredAgainByteForByte)
{
    // KEL_DOCUMENT_SEEDS is a folder the build defines, holding the stored documents listed below.
    const std::filesystem::path stored = std::filesystem::path(KEL_DOCUMENT_SEEDS) / GetParam();
    CKelDoc* doc = NewDoc();
    ASSERT_TRUE(doc->OnOpenDocument(stored.string().c_str()));
    const auto again = m_dir / "again.kel";
    ASSERT_TRUE(doc->OnSaveDocument(again.c_str()));
    Close(doc);

    const auto a = ReadBytes(stored), b = ReadBytes(again);
    ASSERT_EQ(a.size(), b.size());
    const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
    EXPECT_EQ(diff.first, a.end()) << "first difference at byte " << (diff.first - a.begin());
}

// One stored document per display kind, six in all.
INSTANTIATE_TEST_SUITE_P(Kinds, StoredDocumentTest,
                         ::testing::Values("analog_display.kel", "histogram_display.kel",
                                           "library_display.kel", "panel_display.kel", "pvst_display.kel",
                                           "table_display.kel"));

TEST_F(KelDocTest, TheStoredDisplayIsFiledByItsKindAndSetsTheMode)
{
    struct Case
    {
        int kind;
        int mode; // after the load; the split display keeps the stored mode
    } cases[] = {{1, 0}, {2, 4}, {3, 2}, {5, 1}, {7, 3}, {8, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CKelDoc* doc = NewDoc();
        ModeWords modes = doc->GetModeWords();
        modes.mode = 3;
        doc->SetModeWords(modes);
        auto* display = new CTestDisplay(c.kind);
        // Registered under its kind and made current, so the save writes it as the current
        // display.
        doc->SetDisplayOfKind(display);
        doc->SetCurrentDisplay(display);
        const auto path = m_dir / "display.kel";
        ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
        Close(doc);

        CKelDoc* loaded = NewDoc();
        ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
        ASSERT_NE(loaded->GetCurrentDisplay(), nullptr);
        // The loaded display is filed under its kind and becomes current.
        EXPECT_EQ(loaded->GetCurrentDisplay(), loaded->GetDisplayOfKind(c.kind));
        EXPECT_EQ(loaded->GetModeWords().mode, c.mode);
        Close(loaded);
    }
}

// The displays go in a fixed order of kinds, the split display last.
TEST_F(KelDocTest, TheDisplaysAreDeletedInTheirOrderOfKinds)
{
    // Appends its kind to the shared list from its destructor, recording the order in which the
    // document deletes displays.
    class CNotingDisplay : public CTestDisplay
    {
    public:
        CNotingDisplay(int kind, std::vector<int>& gone) : CTestDisplay(kind), m_gone(gone) {}
        ~CNotingDisplay() override { m_gone.push_back(GetKind()); }

    private:
        std::vector<int>& m_gone;
    };
    std::vector<int> gone;
    CKelDoc* doc = NewDoc();
    // One display for each of the kinds 1 to 8.
    for (int kind = 1; kind <= 8; ++kind)
        doc->SetDisplayOfKind(new CNotingDisplay(kind, gone));
    doc->DeleteDisplays();
    // Analog, leak, P-vs-T, table, annunciator, library, histogram, split.
    EXPECT_EQ(gone, (std::vector<int>{1, 2, 4, 3, 6, 8, 5, 7}));
    // After deletion no kind keeps a dangling pointer.
    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_EQ(doc->GetDisplayOfKind(kind), nullptr);
    Close(doc);
}

TEST_F(KelDocTest, ADocumentWithItsDisplayAndScanComesBackBoundToItsOwnObjects)
{
    CKelDoc* doc = NewDoc();
    auto* display = new CTestDisplay(1);
    doc->SetDisplayOfKind(display);
    doc->SetCurrentDisplay(display);
    // The scan is built on record 0, the document's head and the display, so the load has to
    // rebind all three to the new document's objects.
    doc->SetCurrentScan(new CAnalogScan(doc->GetAnalogSettings(0), doc->GetHead(), display));
    const auto first = m_dir / "scan.kel";
    ASSERT_TRUE(doc->OnSaveDocument(first.c_str()));
    Close(doc);

    CKelDoc* loaded = NewDoc();
    ASSERT_TRUE(loaded->OnOpenDocument(first.c_str()));
    auto* scan = dynamic_cast<CAnalogScan*>(loaded->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->GetAnalogData(), loaded->GetAnalogSettings(0));
    EXPECT_EQ(scan->GetHead(), loaded->GetHead());
    EXPECT_EQ(scan->GetDisplay(), loaded->GetCurrentDisplay());
    EXPECT_EQ(loaded->GetModeWords().mode, 0);
    const auto second = m_dir / "scan2.kel";
    ASSERT_TRUE(loaded->OnSaveDocument(second.c_str()));
    // Destroyed without a close (the head the file brought goes last).
    const int open = CKelDoc::GetOpenDocumentCount();
    delete loaded;
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), open - 1);
    // The second save equals the first, so the rebinding changed nothing that is stored.
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

// A triggered series that ends with no view left to tell (the window already gone) still ends:
// no repeat counts as running and no alarm keeps sounding.
TEST_F(KelDocTest, ATriggeredRunEndedWithoutAViewStopsItsRepeatAndItsAlarms)
{
    CKelDoc* doc = NewDoc();
    auto* display = new CTestDisplay(1);
    doc->SetDisplayOfKind(display);
    doc->SetCurrentDisplay(display);
    doc->SetCurrentScan(new CAnalogScan(doc->GetAnalogSettings(0), doc->GetHead(), display));
    doc->GetCurrentScan()->SetScanMode(SCAN_MODE_TRIGGERED);
    // Ended by a failure, or stopped by the stop task between two series: a scan that is not
    // running has no finish of its own to silence what its last series set off.
    for (const char* end : {"failure", "stop between series"})
    {
        SCOPED_TRACE(end);
        // The repeat timer and the alarm flags are set again in each round, because the first
        // round clears them.
        kel::testkit::RepeatTimer(*doc) = 1;
        doc->GetTable()->m_bAlarmPlaying = 1;
        doc->GetTable()->m_alarmState[2] = 1;
        doc->GetLeakData()->m_bAlarmPlaying = 1;
        // A failure ends through OnScanFinished; a stop between series goes through the scan
        // control's stop task.
        if (std::string(end) == "failure")
            doc->OnScanFinished();
        else
            doc->GetScanControl().RunStopTask();
        EXPECT_FALSE(doc->IsRepeating());
        EXPECT_EQ(doc->GetTable()->m_bAlarmPlaying, 0);
        EXPECT_EQ(doc->GetTable()->m_alarmState[2], 0);
        EXPECT_FALSE(doc->GetLeakData()->IsAlarmPlaying());
    }
    Close(doc);
}

// A document filled again (a new one then opened from a file, a file opened twice) is still one
// window: opening files into it never reaches the limit of open documents.
TEST_F(KelDocTest, ADocumentFilledAgainCountsOnceTowardsTheWindowLimit)
{
    CKelDoc* doc = NewDoc();
    const auto path = m_dir / "again.kel";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    const int open = CKelDoc::GetOpenDocumentCount();
    // The loop runs kMaxDocuments + 1 times, one more open than the limit allows, so a recount on
    // each open would trip it.
    for (int i = 0; i <= CKelDoc::kMaxDocuments; ++i)
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str())) << "opened " << i << " times";
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), open);
    Close(doc);
    // Closing the document then lowers the count by one.
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), open - 1);
}

// A new document puts its five analog settings records' defaults in force: the file stores each as
// enabled, and it comes back so.
TEST_F(KelDocTest, ANewDocumentsAnalogRecordsAreStoredWithTheirDefaultsInForce)
{
    CKelDoc* doc = NewDoc();
    // kAnalogSettings records, all enabled in a new document and again after the load.
    for (int i = 0; i < CKelDoc::kAnalogSettings; ++i)
        EXPECT_EQ(doc->GetAnalogSettings(i)->m_enabledFlag, 1) << "analog settings " << i;
    const auto path = m_dir / "new.kel";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    Close(doc);
    CKelDoc* loaded = NewDoc();
    ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
    for (int i = 0; i < CKelDoc::kAnalogSettings; ++i)
        EXPECT_EQ(loaded->GetAnalogSettings(i)->m_enabledFlag, 1) << "analog settings " << i;
    Close(loaded);
}

TEST_F(KelDocTest, OutOfRangeCursorWordsAreClampedOnLoad)
{
    struct Case
    {
        int colour, width, type;
        int wantColour, wantWidth, wantType;
    } cases[] = {{20, 5, 5, 0, 0, 0}, {19, 4, 4, 19, 4, 4}, {-1, -1, 8, 0, 0, 0}};
    for (const Case& c : cases)
    {
        CKelDoc* doc = NewDoc();
        TailWords tail = doc->GetTailWords();
        // The cursor's fields in order: colour, width, style.
        tail.cursor = {c.colour, c.width, c.type};
        doc->SetTailWords(tail);
        const auto path = m_dir / "cursor.kel";
        ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
        Close(doc);
        CKelDoc* loaded = NewDoc();
        ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
        EXPECT_EQ(loaded->GetTailWords().cursor.colour, c.wantColour);
        EXPECT_EQ(loaded->GetTailWords().cursor.width, c.wantWidth);
        EXPECT_EQ(loaded->GetTailWords().cursor.style, c.wantType);
        Close(loaded);
    }
}

// A new document takes the data cursor from the program's settings, within wider ranges than a
// load keeps (colour -2..19, else 1; width 0..8, else 2; type 0..8, else 0).
TEST_F(KelDocTest, ANewDocumentTakesTheCursorFromTheSettingsWithinItsOwnRanges)
{
    struct Case
    {
        int colour, width, type;
        int wantColour, wantWidth, wantType;
    } cases[] = {{-2, 8, 8, -2, 8, 8}, {19, 0, 0, 19, 0, 0}, {20, 9, 9, 1, 2, 0}, {-3, -1, -1, 1, 2, 0}};
    CAppSettings* settings = CAppSettings::GetInstance();
    // Saved and restored after the loop, because the settings object is shared by the whole
    // program.
    const int kept[] = {settings->m_cursorColor, settings->m_cursorWidth, settings->m_cursorType};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colour);
        settings->m_cursorColor = c.colour;
        settings->m_cursorWidth = c.width;
        settings->m_cursorType = c.type;
        CKelDoc* doc = NewDoc();
        EXPECT_EQ(doc->GetTailWords().cursor.colour, c.wantColour);
        EXPECT_EQ(doc->GetTailWords().cursor.width, c.wantWidth);
        EXPECT_EQ(doc->GetTailWords().cursor.style, c.wantType);
        Close(doc);
    }
    settings->m_cursorColor = kept[0];
    settings->m_cursorWidth = kept[1];
    settings->m_cursorType = kept[2];
}

TEST_F(KelDocTest, TheHeadSettingReachesEverySettingsRecordFromTheHeadOnLoadOrFromTheInterfaceStateWhenNew)
{
    struct Case
    {
        std::optional<int> word; // none: as a new head has it
        int want;
    } cases[] = {{std::nullopt, 3}, {1, 1}, {100, 100}, {0, 0}, {101, 0}, {-7, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word ? std::to_string(*c.word) : "new head");
        CKelDoc* doc = NewDoc();
        if (c.word)
            kel::testkit::Field(*doc->GetHead(), &kel::testkit::OpenHead::m_nStoredInt)[0] = *c.word;
        const auto path = m_dir / "setting.kel";
        ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
        Close(doc);
        CKelDoc* loaded = NewDoc();
        ASSERT_TRUE(loaded->OnOpenDocument(path.c_str()));
        EXPECT_EQ(loaded->GetHeadSetting(), c.want);
        // The loaded setting reaches all five analog records, the table and the leak data.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(loaded->GetAnalogSettings(i)->m_uiValue, c.want) << "analog settings " << i;
        EXPECT_EQ(loaded->GetTable()->m_nHeadSetting, c.want);
        EXPECT_EQ(loaded->GetLeakData()->m_nHeadSetting, c.want);
        Close(loaded);
    }

    // A new document and its records take the interface state's option for new objects.
    CAppUiState::GetInstance()->m_nNewObjectOption = 9;
    CKelDoc* doc = NewDoc();
    CAppUiState::GetInstance()->m_nNewObjectOption = 0;
    EXPECT_EQ(doc->GetHeadSetting(), 9);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(doc->GetAnalogSettings(i)->m_uiValue, 9) << "analog settings " << i;
    EXPECT_EQ(doc->GetTable()->m_nHeadSetting, 9);
    EXPECT_EQ(doc->GetLeakData()->m_nHeadSetting, 9);
    Close(doc);
}

TEST_F(KelDocTest, ADamagedFileIsRefusedAndTheDocumentKeepsWhatItHad)
{
    CKelDoc* doc = NewDoc();
    auto* display = new CTestDisplay(1);
    doc->SetDisplayOfKind(display);
    doc->SetCurrentDisplay(display);
    const auto good = m_dir / "good.kel";
    ASSERT_TRUE(doc->OnSaveDocument(good.c_str()));
    Close(doc);
    const std::vector<char> bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 200u);

    std::vector<std::pair<std::string, std::vector<char>>> damaged;
    // The file cut to nothing, 1, 4 or 40 bytes, half its length, and short of its last 4 or last
    // 1.
    for (size_t n :
         {size_t(0), size_t(1), size_t(4), size_t(40), bytes.size() / 2, bytes.size() - 4, bytes.size() - 1})
        damaged.emplace_back("cut at " + std::to_string(n),
                             std::vector<char>(bytes.begin(), bytes.begin() + n));
    // Class tags and names overwritten: the first object's tag, a class name, and the schema and
    // name length of a later class and of the last one (a new class's record: tag FF FF, schema,
    // name length, a name starting with C).
    std::vector<size_t> classRecords;
    // Looks for a new-class record: an FF FF tag, then 2 bytes of schema and 2 of name length,
    // then the name's C at i + 6; i + 2 is where the schema starts.
    for (size_t i = 2; i + 6 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xFF &&
            bytes[i + 6] == 'C')
            classRecords.push_back(i + 2);
    ASSERT_GE(classRecords.size(), 2u);
    // Offsets 0, 1 and 6, then the middle and last class records found; four bytes from each are
    // overwritten with FF.
    for (size_t at : {size_t(0), size_t(1), size_t(6), classRecords[classRecords.size() / 2], classRecords.back()})
    {
        auto copy = bytes;
        // The bound on copy.size() keeps the overwrite inside the file.
        for (size_t i = at; i < at + 4 && i < copy.size(); ++i)
            copy[i] = static_cast<char>(0xFF);
        damaged.emplace_back("0xFF at " + std::to_string(at), copy);
    }
    {
        auto copy = bytes;
        const std::string name = "CUnits";
        auto it = std::search(copy.begin(), copy.end(), name.begin(), name.end());
        ASSERT_NE(it, copy.end());
        // The C of CUnits stays and the U becomes X, giving CXnits.
        it[1] = 'X'; // a class nobody knows
        damaged.emplace_back("unknown class", copy);
    }

    // The target gets mode 5 and the string "kept", and its units and head pointers are noted, so
    // a refused load can be seen to leave them alone.
    CKelDoc* target = NewDoc();
    ModeWords modes = target->GetModeWords();
    modes.mode = 5;
    target->SetModeWords(modes);
    TailWords tail = target->GetTailWords();
    tail.reservedStrings[0] = "kept";
    target->SetTailWords(tail);
    CUnits* units = target->GetUnits();
    CHead* head = target->GetHead();
    for (const auto& [what, data] : damaged)
    {
        SCOPED_TRACE(what);
        const auto path = m_dir / "damaged.kel";
        WriteBytes(path, data);
        {
            // The prompts are scoped to one file each, so every refusal is answered inside its own
            // round.
            ScriptedPrompts prompts;
            prompts.Expect("").Reply(IDOK);
            EXPECT_FALSE(target->OnOpenDocument(path.c_str()));
        }
        EXPECT_EQ(target->GetUnits(), units);
        EXPECT_EQ(target->GetHead(), head);
        EXPECT_EQ(target->GetModeWords().mode, 5);
        EXPECT_EQ(target->GetTailWords().reservedStrings[0], "kept");
        // The file before the damage had a current display; the target never had one, and still
        // has none.
        EXPECT_EQ(target->GetCurrentDisplay(), nullptr);
    }
    Close(target);
}

TEST_F(KelDocTest, AFailedSaveLeavesTheOldFileWhole)
{
    CKelDoc* doc = NewDoc();
    const auto path = m_dir / "kept.kel";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    const auto before = ReadBytes(path);

    auto* display = new CTestDisplay(1);
    doc->SetDisplayOfKind(display);
    doc->SetCurrentDisplay(display);
    // The save gets as far as the display and then throws disk-full.
    g_failStore = true;
    {
        ScriptedPrompts prompts;
        prompts.Expect("").Reply(IDOK);
        EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
    }
    // The old file still has exactly its earlier bytes.
    EXPECT_EQ(ReadBytes(path), before);
    // No temporary file is left beside it.
    int files = 0;
    // Only regular files are counted, and just the document should be there.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    Close(doc);
}

// Only the document itself in the folder (no temporary left beside it).
int FilesIn(const std::filesystem::path& folder)
{
    // Subfolders are not counted, so only a leftover file would change the result.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    return files;
}

TEST_F(KelDocTest, ASaveOnAFullDiskSaysSoAndLeavesTheOldFileWhole)
{
    CKelDoc* doc = NewDoc();
    const auto path = m_dir / "kept.kel";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    const auto before = ReadBytes(path);
    ASSERT_GT(before.size(), 64u);
    // Marked modified so that the refused save can be seen to keep the flag.
    doc->SetModifiedFlag(TRUE);
    {
        ScriptedPrompts prompts;
        prompts.Expect("The disk is full").Reply(IDOK);
        // The limit is half the earlier file size and ends with this block, before the final save
        // that has room again.
        kel::testkit::FileSizeLimit limit(before.size() / 2);
        EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
    }
    EXPECT_TRUE(doc->IsModified()) << "nothing was saved";
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FilesIn(m_dir.path()), 1);
    EXPECT_TRUE(doc->OnSaveDocument(path.c_str())) << "with room again the save goes through";
    Close(doc);
}

TEST_F(KelDocTest, ASaveKilledAtAnyPointLeavesTheOldFileOrTheNewOneWhole)
{
    CKelDoc* doc = NewDoc();
    const auto path = m_dir / "doc.kel";
    const auto other = m_dir / "other.kel";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    const auto before = ReadBytes(path);
    auto* display = new CTestDisplay(1);
    doc->SetDisplayOfKind(display);
    doc->SetCurrentDisplay(display);
    // Saving to another path once gives the bytes a complete new save produces; the added display
    // makes them differ from the old ones.
    ASSERT_TRUE(doc->OnSaveDocument(other.c_str()));
    const auto after = ReadBytes(other);
    ASSERT_NE(before, after);
    // Seeded with 5, so every run kills the save at the same 20 points.
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // The old content is put back before each round, so every round starts from the old file.
        WriteBytes(path, before);
        EXPECT_TRUE(kel::testkit::KillWhileRunning([&] { doc->OnSaveDocument(path.c_str()); },
                                                   static_cast<int>(random() % 20000)));
        const auto now = ReadBytes(path);
        EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
    }
    Close(doc);
}

TEST_F(KelDocTest, ThePressureReductionFactorComesFromTheProfileAndGoesBackOnClose)
{
    // ScopedSettings and the test registry key keep the profile writes away from the program's own
    // settings.
    kel::testkit::ScopedSettings settings;
    CWinApp app("kelmon");
    app.SetRegistryKey("Test KelDoc");
    app.WriteProfileString("Pressure Reduction", "PR Factor", "0.5");
    CKelDoc* doc = NewDoc();
    EXPECT_FLOAT_EQ(doc->GetUnits()->m_fReductionFactor, 0.5f);
    doc->GetUnits()->m_fReductionFactor = 2.5f;
    Close(doc);
    // On close the factor is written back to the profile in the form 2.5000e+00.
    EXPECT_EQ(std::string(app.GetProfileString("Pressure Reduction", "PR Factor")), "2.5000e+00");
}

TEST_F(KelDocTest, EachScanKindHasItsOwnLoggingRecord)
{
    // Built on the stack with no OnNewDocument; the log records exist from construction.
    CKelDoc doc;
    // Records: analog, leak, P-vs-T, table, annunciator, histogram, split.
    const int records[] = {kAnalogKind, kLeakKind,      kPvsTKind, kTableKind,
                           kPanelKind,  kBarKind, kSplitKind};
    // The array lists the kinds in the order of the records, so record i belongs to records[i].
    for (int i = 0; i < CKelDoc::kLogSettings; ++i)
        EXPECT_EQ(&doc.GetLogSettings(records[i]), &doc.GetAllLogSettings()[i]) << records[i];
}

// A new document's logging records start in the folders the program's settings keep for their
// kinds, with the user's file name "User".
TEST_F(KelDocTest, EachLoggingRecordStartsInItsKindsFolder)
{
    const struct
    {
        int kind;
        int folder;
        const char* path;
    } cases[] = {
        {kAnalogKind, CAppSettings::LOGDIR_ANALOG, "logs/analog"},
        {kBarKind, CAppSettings::LOGDIR_HISTOGRAM, "logs/histogram"},
        {kTableKind, CAppSettings::LOGDIR_TABLE, "logs/table"},
        {kPvsTKind, CAppSettings::LOGDIR_PVST, "logs/pvst"},
        {kLeakKind, CAppSettings::LOGDIR_LEAK, "logs/leak"},
        {kPanelKind, CAppSettings::LOGDIR_PANEL, "logs/panel"},
        {kSplitKind, CAppSettings::LOGDIR_SPLIT, "logs/split"},
    };
    CAppSettings* settings = CAppSettings::GetInstance();
    // The folders are copied out and copied back after the scoped document is gone.
    const std::vector<std::string> kept(std::begin(settings->m_logDir), std::end(settings->m_logDir));
    for (const auto& c : cases)
        settings->m_logDir[c.folder] = c.path;
    {
        // Scoped so that it is destroyed before the folders are restored.
        CKelDoc doc;
        for (const auto& c : cases)
        {
            EXPECT_EQ(std::string(doc.GetLogSettings(c.kind).m_folder), c.path) << c.kind;
            EXPECT_EQ(std::string(doc.GetLogSettings(c.kind).m_fileName), "User") << c.kind;
        }
    }
    std::copy(kept.begin(), kept.end(), std::begin(settings->m_logDir));
}

TEST_F(KelDocTest, ANinthDocumentIsRefused)
{
    std::vector<CKelDoc*> docs;
    const int before = CKelDoc::GetOpenDocumentCount();
    // Fills up from however many documents are already open, to exactly kMaxDocuments.
    for (int i = before; i < CKelDoc::kMaxDocuments; ++i)
        docs.push_back(NewDoc());
    auto* ninth = new CKelDoc;
    ninth->m_bAutoDelete = FALSE;
    {
        ScriptedPrompts prompts;
        prompts.Expect("Maximum number of KEL windows reached").Reply(IDOK);
        // The refused document shows the limit message and returns FALSE; it is still closed and
        // deleted below.
        EXPECT_FALSE(ninth->OnNewDocument());
    }
    Close(ninth);
    // The refused one did not add to the count.
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), CKelDoc::kMaxDocuments);
    for (CKelDoc* d : docs)
        Close(d);
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), before);
}

} // namespace
