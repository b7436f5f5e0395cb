// Files, folders, path rules and device names.
#include <windows.h>
#include <shlobj.h>
#include "win32/kobject.h"
#include "win32/wholefile.h"
#include "testkit/Faults.h"
#include "testkit/SaveTargets.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// A fresh folder under the temporary folder, removed with its contents afterwards.
class FilesTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    void WriteText(const std::string& name, const std::string& text)
    {
        // CREATE_ALWAYS with no sharing replaces any earlier content, so after a successful write
        // the file holds exactly `text`. The ASSERTs return only from this helper, so the calling
        // test keeps running after a failure here.
        HANDLE h = CreateFile(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        ASSERT_EQ(written, text.size());
        CloseHandle(h);
    }

    // Reads at most 256 bytes in one call, which is enough for the short texts these tests write.
    // A file that cannot be opened reads as the marker "<missing>", which the case tables compare
    // against. An empty file gives an empty string instead.
    std::string ReadText(const std::string& name)
    {
        HANDLE h =
            CreateFile(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[256];
        // Starts at 0, so a read that returns nothing gives an empty string.
        DWORD read = 0;
        ReadFile(h, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(h);
        return std::string(buffer, read);
    }

    // Members are built in declaration order, so the TempDir exists before m_dir copies its path
    // as a string.
    const kel::testkit::TempDir m_tmp{"kel-files-"};
    const std::string m_dir = m_tmp.path().string();
};

TEST_F(FilesTest, CreateReadWriteSeekAndSize)
{
    const std::string name = Path("data.bin");
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);

    // The pointer moves from the end: 10 - 4 = 6. The 8-byte read below can therefore return only
    // the 4 bytes "6789".
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 4u) << "a read stops at the end of the file";
    EXPECT_EQ(std::string(buffer, n), "6789");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u) << "at the end: success with 0 bytes";

    // After the two reads the pointer is at 10, and 10 - 20 would be negative. The pointer stays
    // where it is, and the call reports INVALID_SET_FILE_POINTER with ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // Moving to 3 and then calling SetEndOfFile cuts the file to "012".
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);

    // The OVERLAPPED offset, not the file pointer (still 3, the end), chooses where the read
    // starts. Reading 2 bytes from offset 1 of "012" gives "12". The event is manual-reset and
    // starts unsignalled, so the zero-timeout wait succeeding shows the read completed and set the
    // event before ReadFile returned.
    OVERLAPPED ov{};
    ov.Offset = 1;
    ov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadFile(h, buffer, 2, nullptr, &ov));
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
    // bWait is FALSE, so the result must already be available.
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(std::string(buffer, n), "12");
    CloseHandle(ov.hEvent);
    CloseHandle(h);

    // CREATE_NEW refuses a name that exists, with ERROR_FILE_EXISTS rather than
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

TEST_F(FilesTest, CreationDispositionsReportWhetherTheFileExisted)
{
    // exists means the file holds "old" before the open. opens means a valid handle is expected.
    // error is GetLastError right after CreateFile, which success sets too. contentAfter is what
    // ReadText sees afterwards.
    struct Case
    {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        std::string contentAfter;
    };
    // For example, OPEN_ALWAYS on an existing file keeps "old" and reports ERROR_ALREADY_EXISTS,
    // while TRUNCATE_EXISTING empties it and reports ERROR_SUCCESS.
    const Case cases[] = {
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
    };
    for (const Case& c : cases)
    {
        // Each case starts with no file. The result is ignored because the file is usually already
        // absent.
        DeleteFile(Path("f").c_str());
        if (c.exists)
            WriteText("f", "old");
        HANDLE h = CreateFile(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        // Taken at once, before CloseHandle or ReadText can overwrite the last error.
        const DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
        EXPECT_EQ(error, c.error) << c.disposition << " " << c.exists;
        CloseHandle(h);
        EXPECT_EQ(ReadText("f"), c.contentAfter) << c.disposition << " " << c.exists;
    }
}

TEST_F(FilesTest, ErrorCodesOfFailedOpens)
{
    WriteText("plain", "x");
    // Entries the table below refers to, made by the testkit helpers.
    ASSERT_TRUE(kel::testkit::MakeFifo(Path("pipe")));
    ASSERT_TRUE(kel::testkit::MakeDevice(Path("device")));
    // The two relative links point at each other in the same folder, so resolving either one never
    // ends.
    std::filesystem::create_symlink("loop-b", Path("loop-a"));
    std::filesystem::create_symlink("loop-a", Path("loop-b"));
    struct Case
    {
        std::string path;
        DWORD error;
    };
    // A pipe is refused at once for reading and for writing: opening it would wait for its other end.
    const Case cases[] = {
        {Path("missing.txt"), ERROR_FILE_NOT_FOUND},
        {Path("nofolder/missing.txt"), ERROR_PATH_NOT_FOUND},
        {Path("plain/below.txt"), ERROR_PATH_NOT_FOUND},
        {m_dir, ERROR_ACCESS_DENIED},
        {Path("pipe"), ERROR_BAD_PIPE},
        {Path("device"), ERROR_BAD_DEVICE},
        {Path("loop-a"), ERROR_CANT_RESOLVE_FILENAME},
        {Path(std::string(300, 'n')), ERROR_FILENAME_EXCED_RANGE},
        {"", ERROR_PATH_NOT_FOUND},
    };
    // Each path is tried three times. OPEN_EXISTING is paired with read access, and the other two
    // dispositions with write access.
    for (const Case& c : cases)
        for (const DWORD creation : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)})
        {
            // A missing file would be made by the writing opens.
            std::error_code error;
            // symlink_status does not follow links, so loop-a counts as present and is tried with
            // all three dispositions. Paths that do not exist, including the over-long and empty
            // ones, get only OPEN_EXISTING. The error_code overload keeps those checks from
            // throwing.
            if (creation != OPEN_EXISTING &&
                !std::filesystem::exists(std::filesystem::symlink_status(c.path, error)))
                continue;
            const DWORD access = creation == OPEN_EXISTING ? GENERIC_READ : GENERIC_WRITE;
            EXPECT_EQ(CreateFile(c.path.c_str(), access, 0, nullptr, creation, 0, nullptr),
                      INVALID_HANDLE_VALUE)
                << c.path << ", disposition " << creation;
            EXPECT_EQ(GetLastError(), c.error) << c.path << ", disposition " << creation;
        }
    // Copying out of the pipe is refused the same way as opening it.
    EXPECT_FALSE(CopyFile(Path("pipe").c_str(), Path("copy").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PIPE));

    // Nor is a copy made into one. A reader held open lets a blocking writer through at once.
    const int reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const Case& c : {Case{Path("pipe"), ERROR_BAD_PIPE}, Case{Path("device"), ERROR_BAD_DEVICE}})
    {
        EXPECT_FALSE(CopyFile(Path("plain").c_str(), c.path.c_str(), FALSE)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    char got = 0;
    // A result of 0 (no writer) or -1 (nothing to read yet) means no byte arrived.
    EXPECT_LE(::read(reader, &got, 1), 0) << "the copy went into the pipe";
    ::close(reader);
    // The failed copies leave the source untouched.
    EXPECT_EQ(ReadText("plain"), "x");
}

TEST_F(FilesTest, PathOfMaxPathCharactersIsRefusedNotCut)
{
    // Path("") is m_dir plus "/", and the padding brings the total to exactly MAX_PATH characters.
    // Such a path is refused whole, and GetFileAttributes refuses it with the same code.
    std::string longName = Path("");
    longName += std::string(MAX_PATH - longName.size(), 'a'); // exactly MAX_PATH characters
    EXPECT_EQ(CreateFile(longName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(GetFileAttributes(longName.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // At MAX_PATH - 1 characters the length check passes. If the open still fails, the error must
    // come from something other than that check.
    longName.pop_back();
    HANDLE h = CreateFile(longName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)); // the system's own limit
    }
    CloseHandle(h);
}

TEST_F(FilesTest, BackslashesAreSeparators)
{
    // The folder is made through a backslash path, written into through slashes (WriteText), and
    // read back through backslashes. All three forms must name the same entry.
    ASSERT_TRUE(CreateDirectory((m_dir + "\\sub").c_str(), nullptr));
    WriteText("sub/file.txt", "through backslashes");
    std::string windowsStyle = m_dir + "\\sub\\file.txt";
    // A plain file reports exactly FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(GetFileAttributes(windowsStyle.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ReadText("sub\\file.txt"), "through backslashes");
}

TEST_F(FilesTest, FindMatchesWildcardsCaseInsensitively)
{
    for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.dat", "delta", "a1.txt"})
        WriteText(name, "12345");
    // A folder named like a .txt file shows that folders match patterns too.
    CreateDirectory(Path("Folder.txt").c_str(), nullptr);

    // Keeps names in the order the search yields them, and the vectors below compare that order
    // exactly. "a1.txt" must come before "Alpha.TXT", and "Folder.txt" after "beta.txt", which is
    // case-insensitive order: plain byte order would put "A" and "F" before "a" and "b".
    auto find = [&](const std::string& pattern)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATA data;
        HANDLE h = FindFirstFile(Path(pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFile(h, &data));
        // The loop ends only when FindNextFile fails with ERROR_NO_MORE_FILES.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(find("*.txt"), (V{"a1.txt", "Alpha.TXT", "beta.txt", "Folder.txt"}));
    // "?" stands for exactly one character, and no name has a one-character stem.
    EXPECT_EQ(find("?.TXT"), V{});
    EXPECT_EQ(find("??.txt"), V{"a1.txt"});
    EXPECT_EQ(find("A*"), (V{"a1.txt", "Alpha.TXT"}));
    // The ".*" may match nothing, so a name without an extension still matches.
    EXPECT_EQ(find("delta.*"), V{"delta"});
    // Five files and one folder, plus "." and "..", make 8.
    EXPECT_EQ(find("*.*").size(), 8u) << "every name, with . and ..";
    EXPECT_EQ(find("BETA.TXT"), V{"beta.txt"});

    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(Path("gamma.dat").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The 5 bytes of "12345". The nonzero high word of the write time shows the timestamp was
    // filled in.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFile(Path("Folder.txt").c_str(), &data);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // A pattern with no match in an existing folder gives ERROR_FILE_NOT_FOUND. A pattern in a
    // missing folder gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFile(Path("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(Path("nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, DirectoriesAndAttributes)
{
    const std::string sub = Path("sub");
    ASSERT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    // A second create of the same folder fails, and missing parents are not made.
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory(Path("a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(sub.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    WriteText("sub/f", "x");
    // A folder with a file in it cannot be removed, and DeleteFile does not remove folders.
    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFile(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    const std::string f = Path("sub/f");
    // While the file is read-only, DeleteFile is refused. Setting FILE_ATTRIBUTE_NORMAL again lets
    // the delete through.
    ASSERT_TRUE(SetFileAttributes(f.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(f.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFile(f.c_str())) << "read-only files are not deleted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributes(f.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(f.c_str()));
    // Deleting again fails because the file is already gone.
    EXPECT_FALSE(DeleteFile(f.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectory(sub.c_str()));
    // Once the folder is removed, its attributes cannot be read and the lookup reports
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributes(sub.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, MoveAndCopy)
{
    WriteText("a", "first");
    WriteText("b", "second");
    // A plain move never overwrites: "b" keeps "second". MoveFileEx with MOVEFILE_REPLACE_EXISTING
    // overwrites "b" and removes "a".
    EXPECT_FALSE(MoveFile(Path("a").c_str(), Path("b").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadText("b"), "second");
    ASSERT_TRUE(MoveFileEx(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadText("b"), "first");
    EXPECT_EQ(GetFileAttributes(Path("a").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(MoveFile(Path("a").c_str(), Path("c").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // With bFailIfExists TRUE the first copy succeeds and the repeat fails with ERROR_FILE_EXISTS.
    ASSERT_TRUE(CopyFile(Path("b").c_str(), Path("c").c_str(), TRUE));
    EXPECT_EQ(ReadText("c"), "first");
    EXPECT_FALSE(CopyFile(Path("b").c_str(), Path("c").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Even with overwriting allowed, a copy onto itself fails and must not empty the file.
    EXPECT_FALSE(CopyFile(Path("c").c_str(), Path("c").c_str(), FALSE)) << "copying onto itself";
    EXPECT_EQ(ReadText("c"), "first");

    // "c" was copied from "b", so both are opened to compare their last-write times.
    HANDLE b = CreateFile(Path("b").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE c = CreateFile(Path("c").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME tb, tc;
    GetFileTime(b, nullptr, nullptr, &tb);
    GetFileTime(c, nullptr, nullptr, &tc);
    EXPECT_EQ(CompareFileTime(&tb, &tc), 0) << "a copy keeps the last-write time";
    CloseHandle(b);
    CloseHandle(c);
}

// ---- Files written whole ----

// What a whole-file save of `path` reported: empty when it went through.
std::string SaveWhole(const std::string& path, const std::string& text)
{
    // Returns "" on success. On failure it returns the NotAFileReason text for the last error when
    // there is one, otherwise "error " followed by the decimal code.
    if (kel::WriteWholeFile(path.c_str(), text.data(), text.size()))
        return "";
    const DWORD error = GetLastError();
    const char* reason = kel::NotAFileReason(error);
    return reason ? reason : "error " + std::to_string(error);
}

TEST_F(FilesTest, AWholeFileSaveWritesWhereLinksLeadKeepsTheModeAndRefusesWhatIsNoFile)
{
    // The shared testkit check works under m_tmp/places with ".txt" names. It judges each save by
    // the string SaveWhole returns.
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(
        m_tmp / "places", ".txt", [](const std::string& path) { return SaveWhole(path, "the new content"); });

    // Each refusal has its own code; a loop of links and a missing folder are refused too.
    struct Case
    {
        const char* name;
        DWORD error;
    };
    ASSERT_TRUE(std::filesystem::create_directory(Path("folder")));
    ASSERT_TRUE(kel::testkit::MakeFifo(Path("pipe")));
    std::filesystem::create_symlink("loop-b", Path("loop-a"));
    std::filesystem::create_symlink("loop-a", Path("loop-b"));
    // Each Open that fails must leave its own error code and no open file.
    for (const Case& c :
         {Case{"folder", ERROR_DIRECTORY}, Case{"pipe", ERROR_BAD_PIPE},
          Case{"loop-a", ERROR_CANT_RESOLVE_FILENAME}, Case{"missing/file", ERROR_PATH_NOT_FOUND}})
    {
        SCOPED_TRACE(c.name);
        kel::WholeFile file;
        EXPECT_FALSE(file.Open(Path(c.name).c_str()));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(file.IsOpen());
    }
    // The refused open leaves the link itself in place.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("loop-a")));
}

TEST_F(FilesTest, AWholeFileTakesTheOldOnesPlaceOnlyWhenCommittedWhole)
{
    WriteText("doc", "old");
    ::chmod(Path("doc").c_str(), 0604);
    // A sorted listing of the folder, used to prove that no temporary file is left behind.
    const auto entries = [&]
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        // Written but dropped: the old file stays, the temporary file goes.
        kel::WholeFile file;
        ASSERT_TRUE(file.Open(Path("doc").c_str()));
        EXPECT_EQ(file.Target(), Path("doc"));
        // The bytes go to a separate temporary file, so "doc" still reads "old" until Commit.
        EXPECT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ReadText("doc"), "old");
        file.Abort();
        EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
    }
    {
        // A disk that fills up: the write fails, nothing is replaced or left.
        kel::testkit::FileSizeLimit full(2);
        kel::WholeFile file;
        ASSERT_TRUE(file.Open(Path("doc").c_str()));
        EXPECT_FALSE(file.Write("new content", 11));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    }
    EXPECT_EQ(ReadText("doc"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
    {
        kel::WholeFile file;
        ASSERT_TRUE(file.Open(Path("doc").c_str()));
        EXPECT_TRUE(file.Write("new", 3));
        // Commit puts the new content in place of "doc" and closes the file.
        EXPECT_TRUE(file.Commit());
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadText("doc"), "new");
    struct stat st;
    ASSERT_EQ(::stat(Path("doc").c_str(), &st), 0);
    // The replacement keeps the 0604 mode set on the old file.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc"});

    // A new file gets the mode it is asked for, less the umask.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(kel::WriteWholeFile(Path("private").c_str(), "x", 1, 0600));
    EXPECT_TRUE(kel::WriteWholeFile(Path("shared").c_str(), "x", 1));
    ::umask(mask);
    ASSERT_EQ(::stat(Path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(Path("shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FilesTest, CurrentDirectoryModuleAndTempNames)
{
    char saved[MAX_PATH];
    // Saved so the process's current folder can be put back for the other tests.
    ASSERT_GT(GetCurrentDirectory(sizeof saved, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectory(m_dir.c_str()));
    char here[MAX_PATH];
    const DWORD length = GetCurrentDirectory(sizeof here, here);
    EXPECT_EQ(length, strlen(here));
    // With 3 bytes the path does not fit, so the call returns the size needed including the
    // terminating null: length + 1.
    EXPECT_EQ(GetCurrentDirectory(3, here), length + 1) << "too small: the size needed";
    ASSERT_TRUE(SetCurrentDirectory(saved));
    EXPECT_FALSE(SetCurrentDirectory(Path("none").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    char exe[MAX_PATH];
    // The module name is the absolute path of the test binary.
    ASSERT_GT(GetModuleFileName(nullptr, exe, sizeof exe), 0u);
    EXPECT_EQ(exe[0], '/');
    EXPECT_NE(std::string(exe).find("win32core_tests"), std::string::npos);
    char tiny[4];
    // A 4-byte buffer gets the first 3 characters and a null. The call returns 4 with
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(strlen(tiny), 3u);

    {
        // TMPDIR is set only for this block. GetTempPath returns its value plus "/", and the count
        // excludes the null, hence m_dir.size() + 1.
        const kel::testkit::ScopedEnv tmpdir("TMPDIR", m_dir);
        char tmp[MAX_PATH];
        EXPECT_EQ(GetTempPath(sizeof tmp, tmp), m_dir.size() + 1);
        EXPECT_EQ(tmp, m_dir + "/") << "the temporary folder ends in a separator";
    }

    char first[MAX_PATH], second[MAX_PATH];
    // Unique number 0 makes the call pick a fresh name and create the file. Two calls must give
    // two names, and only the first three characters of the prefix are looked for.
    const UINT u1 = GetTempFileName(m_dir.c_str(), "kelxyz", 0, first);
    const UINT u2 = GetTempFileName(m_dir.c_str(), "kelxyz", 0, second);
    ASSERT_NE(u1, 0u);
    ASSERT_NE(u2, 0u);
    EXPECT_STRNE(first, second);
    EXPECT_NE(std::string(first).find("/kel"), std::string::npos);
    EXPECT_EQ(std::string(first).substr(strlen(first) - 4), ".tmp");
    EXPECT_EQ(GetFileAttributes(first), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) << "created empty";
}

// A device handle kind, as the serial module adds one.
class EchoDevice : public kel::KernelObject
{
public:
    // Appends to `data` and reports every byte written. The OVERLAPPED argument is ignored.
    BOOL Write(const void* buffer, DWORD n, DWORD* written, _OVERLAPPED*) override
    {
        data.append(static_cast<const char*>(buffer), n);
        *written = n;
        return TRUE;
    }
    // Hands back up to n of the oldest bytes and drops them from `data`. An empty store reads 0
    // bytes and still succeeds.
    BOOL Read(void* buffer, DWORD n, DWORD* read, _OVERLAPPED*) override
    {
        *read = std::min<DWORD>(n, static_cast<DWORD>(data.size()));
        memcpy(buffer, data.data(), *read);
        data.erase(0, *read);
        return TRUE;
    }
    std::string data;
};

TEST(ShellFolders, TheDocumentsFolderIsTheXdgOneMadeOnRequest)
{
    kel::testkit::TempDir home("kel-home-");
    kel::testkit::TempDir elsewhere("kel-docs-");
    const kel::testkit::ScopedEnv homeVar("HOME", home.path().string());
    // user-dirs.dirs is read from this folder, which each case rewrites.
    const kel::testkit::ScopedEnv configVar("XDG_CONFIG_HOME", (home / "conf").string());
    const std::string h = home.path().string();
    struct Case
    {
        std::string userDirs; // "": no user-dirs.dirs
        std::string expected;
    };
    // Each case gives the expected result: "$HOME" is expanded, escaped quotes are unescaped, the
    // last assignment wins, and an unquoted absolute path loses its trailing slash.
    const Case cases[] = {
        {"", h + "/Documents"},
        {"# from xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         h + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/my \\\"docs\\\"\"\n", h + "/my \"docs\""},
        // The last assignment holds; an absolute folder is taken as it is, made with its parents.
        {"XDG_DOCUMENTS_DIR=\"$HOME/first\"\n  XDG_DOCUMENTS_DIR=" + (elsewhere / "a/papers/").string() +
             "\n",
         (elsewhere / "a/papers").string()},
        // Neither "$HOME/..." nor absolute, or another name: the default.
        {"XDG_DOCUMENTS_DIR=\"papers\"\nXDG_DOCUMENTS_DIRS=\"/x\"\n", h + "/Documents"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Removing the expected folder first is what lets each case check that the folder is made
        // only on request.
        std::filesystem::remove_all(home / "conf");
        std::filesystem::remove_all(c.expected);
        if (!c.userDirs.empty())
        {
            std::filesystem::create_directories(home / "conf");
            std::ofstream(home / "conf" / "user-dirs.dirs") << c.userDirs;
        }
        char path[MAX_PATH] = "";
        // Without CSIDL_FLAG_CREATE the path is still returned, but with S_FALSE because the
        // folder is absent. With the flag, the folder is made and the call returns S_OK.
        EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
        EXPECT_EQ(path, c.expected);
        EXPECT_FALSE(std::filesystem::exists(c.expected)) << "made only on request";
        EXPECT_EQ(
            SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
            S_OK);
        EXPECT_EQ(path, c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
    // A pipe in the file's place is not waited on: the default.
    std::filesystem::remove_all(home / "conf");
    std::filesystem::create_directories(home / "conf");
    // S_OK here because h + "/Documents" was already made by the first and last cases.
    ASSERT_TRUE(kel::testkit::MakeFifo(home / "conf" / "user-dirs.dirs"));
    char path[MAX_PATH] = "";
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(path, h + "/Documents");
    // Other folders are not known; a folder that cannot be made, or named in MAX_PATH, fails.
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x001a, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    std::filesystem::remove_all(home / "conf");
    std::filesystem::remove_all(home / "Documents");
    // A plain file named Documents blocks making the folder.
    std::ofstream(home / "Documents") << "a file, not a folder";
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
              E_FAIL);
    // HOME is "/" plus 250 characters. Adding "/Documents" gives 261 characters, which with the
    // null does not fit in MAX_PATH.
    const kel::testkit::ScopedEnv longHome("HOME", "/" + std::string(MAX_PATH - 10, 'h'));
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
}

TEST(Devices, DeviceNamesGoToTheRegisteredOpener)
{
    std::string opened;
    // Returns the opener in force before, which is restored at the end so later tests see it. The
    // "\\.\" prefix is stripped before the opener sees the name.
    auto previous = kel::SetDeviceOpener(
        [&](const std::string& name, DWORD, DWORD, DWORD, DWORD)
        {
            opened = name;
            return kel::AddHandle(std::make_shared<EchoDevice>());
        });
    HANDLE h = CreateFile("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(opened, "COM7");
    DWORD n = 0;
    // EchoDevice stores what is written and hands it back to the read.
    ASSERT_TRUE(WriteFile(h, "ping", 4, &n, nullptr));
    char buffer[8];
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "ping");
    // A device handle reports a character type and has no file pointer to move.
    EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER) << "no file pointer";
    EXPECT_TRUE(CloseHandle(h));
    // After CloseHandle the handle number is no longer valid.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // With an empty opener, device names are no longer found.
    kel::SetDeviceOpener({});
    EXPECT_EQ(CreateFile("\\\\.\\COM7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    kel::SetDeviceOpener(previous);
}

TEST(Errno, MapsToWin32Codes)
{
    struct Case
    {
        int err;
        DWORD error;
    };
    // Several errno values share one code: EACCES, EPERM and EISDIR become ERROR_ACCESS_DENIED,
    // and ENOSPC and EFBIG both become ERROR_DISK_FULL.
    const Case cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},      {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_FILE_EXISTS},         {ENOSPC, ERROR_DISK_FULL},     {EFBIG, ERROR_DISK_FULL},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {EISDIR, ERROR_ACCESS_DENIED}, {ENOTDIR, ERROR_PATH_NOT_FOUND}};
    for (const Case& c : cases)
        EXPECT_EQ(kel::ErrorFromErrno(c.err), c.error) << c.err;
}

} // namespace
