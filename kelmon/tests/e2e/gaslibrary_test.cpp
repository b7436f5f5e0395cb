// The gas library file through the real application offscreen: kelmon reads the gaslib.dat beside
// it when a document is made and again before a library command while the document holds none. A
// file the user got wrong is reported with its line and costs the document its library only; once
// mended, the next library command reads it. This program runs from a folder of its own, whose
// gaslib.dat each test writes.
#include "KelmonE2eTest.h"
#include "analysis/Library.h"
#include "dialogs/LibrarySearchDlg.h"
#include "scans/ScanLogSettings.h"
#include "settings/AppSettings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class GasLibraryE2eTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        char exe[MAX_PATH] = {};
        ASSERT_GT(::GetModuleFileName(nullptr, exe, sizeof exe), 0u);
        m_library = fs::path(exe).parent_path() / "gaslib.dat";
    }
    void TearDown() override
    {
        KelmonE2eTest::TearDown();
        fs::remove(m_library);
    }

    // Nitrogen, then Argon with the header given.
    void WriteLibrary(const std::string& argonHeader)
    {
        const std::string nitrogen = "\"Nitrogen\" 1.0\n28 14 29 0 0 0 0 0 0 0\n100 7.2 0.8 0 0 0 0 0 0 0\n";
        const std::string argon = argonHeader + "\n40 20 36 0 0 0 0 0 0 0\n100 10.7 0.3 0 0 0 0 0 0 0\n";
        std::ofstream(m_library, std::ios::binary) << "2\n" << nitrogen << argon;
    }

    // The message boxes shown so far.
    std::vector<kel::PromptRequest> Messages() const
    {
        std::vector<kel::PromptRequest> shown;
        for (const kel::PromptRequest& prompt : prompts->Prompts())
            if (prompt.kind == kel::PromptKind::MessageBox)
                shown.push_back(prompt);
        return shown;
    }

    fs::path m_library;
};

TEST_F(GasLibraryE2eTest, ABlankAfterAHeadersOnlyValueIsReportedAndCostsTheDocumentOnlyItsLibrary)
{
    // The user's analog log folder, from the settings store.
    const std::string logs = (files / "logs").string();
    HKEY dirs = nullptr;
    ASSERT_EQ(
        RegCreateKey(HKEY_CURRENT_USER, (std::string(CAppSettings::kRootPath) + "\\Dirs").c_str(), &dirs),
        ERROR_SUCCESS);
    RegSetValueEx(dirs, "loganalog", 0, REG_SZ, reinterpret_cast<const BYTE*>(logs.c_str()),
                  static_cast<DWORD>(logs.size() + 1));
    RegCloseKey(dirs);
    CAppSettings::DestroyInstance();

    WriteLibrary("\"Argon\" 1.2 ");
    const std::string refused = "Could not open file \"" + m_library.string() +
                                "\"\n Incorrect file format\nLine 5: header value 1.2 is followed by a blank";
    prompts->Expect(refused).Reply(IDOK);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr) << "the new document opens without a library";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(doc->GetLibrary(), nullptr) << "not even Nitrogen, read before the faulty line";
    const CScanLogSettings& analog = doc->GetLogSettings(kAnalogKind);
    EXPECT_EQ(std::string(analog.m_folder), logs) << "the log folder does not hang on the library";
    EXPECT_EQ(std::string(analog.m_fileName), "User");

    // Utilities > Library Search reads the file again: the same report, no search window.
    prompts->Expect(refused).Reply(IDOK);
    Click(ID_UTIL_LIBRARY_SEARCH, 100);
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(doc->GetLibrary(), nullptr);
    EXPECT_EQ(doc->GetScanCommands().GetLibrarySearchDlg(), nullptr);

    // The user takes the blank out; the next Library Search lists both gases.
    WriteLibrary("\"Argon\" 1.2");
    Click(ID_UTIL_LIBRARY_SEARCH, 100);
    EXPECT_EQ(Messages().size(), 2u) << "nothing more to report";
    ASSERT_NE(doc->GetLibrary(), nullptr);
    EXPECT_EQ(doc->GetLibrary()->GetSize(), 2);
    ASSERT_NE(doc->GetScanCommands().GetLibrarySearchDlg(), nullptr);
    const HWND search = doc->GetScanCommands().GetLibrarySearchDlg()->GetSafeHwnd();
    ASSERT_TRUE(::IsWindowVisible(search));
    EXPECT_EQ(::SendDlgItemMessage(search, IDC_LIBSEARCH_GASES, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(std::string(doc->GetLogSettings(kAnalogKind).m_folder), logs);
}

} // namespace
