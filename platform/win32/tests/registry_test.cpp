/*
 * Tests a Windows-style registry that keeps HKEY_CURRENT_USER keys in a .reg text file inside the
 * fixture's settings folder. The RegistryTest helpers create and open keys, set and query values,
 * and read or write the store file directly. Most tests switch between API calls and checks on the
 * file. They call kel::ResetRegistryStoreForTests so the next call reads the file afresh, as a new
 * run would. Forked children, threads and a commit hook installed with
 * SetRegistryCommitHookForTests count, stall or cut short writes of the file. Other tests feed
 * hand-edited, mixed-encoding, deep or corrupt files and check what is kept, what is set aside as
 * .bad, and what is reported on stderr.
 */
#include "win32/kernel.h"
#include "win32/registry.h"

#include "testkit/Faults.h"
#include "testkit/SaveTargets.h"
#include "testkit/ScopedSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Each test gets its own settings folder and a store that has forgotten everything it read.
class RegistryTest : public ::testing::Test
{
protected:
    // Some tests install a hook that counts commits or calls _exit; clearing it here keeps a
    // leftover hook from firing inside a later test's writes.
    void TearDown() override { kel::SetRegistryCommitHookForTests(nullptr); }

    // StoreFollowsXdgConfigHome checks that kel::RegistryStorePath agrees with this path.
    std::string StorePath() const { return (m_settings.path() / "kel" / "registry.reg").string(); }

    // Reads in binary mode so CRLF, byte-order marks and non-UTF-8 bytes come back exactly as
    // stored; a missing file gives an empty string.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Stands in for another process or a hand editor writing the store. The kel folder is made
    // first because the store may not have created it yet, and trunc drops any longer earlier
    // content.
    void WriteStore(const std::string& text)
    {
        fs::create_directories(m_settings.path() / "kel");
        std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << text;
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value; a failure is recorded and
    // the test goes on with a null handle.
    HKEY Create(const char* path, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, sam, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    // Read access by default; the path is streamed into the failure message so the failing key is
    // named.
    HKEY Open(const char* path, REGSAM sam = KEY_READ)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, sam, &key), ERROR_SUCCESS) << path;
        return key;
    }

    // The size counts the terminating NUL, so "abc" is written as 4 bytes.
    static LONG SetString(HKEY key, const char* name, const char* text)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
    }

    // Writes the four bytes of value in host order.
    static LONG SetDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    // The value's type and bytes; ERROR_SUCCESS when it was read.
    static LONG Query(HKEY key, const char* name, DWORD& type, std::vector<BYTE>& data)
    {
        // The first call passes no buffer and only learns the size. The buffer is then filled with
        // 0xCC so any byte the second call leaves untouched shows up in comparisons, and it is
        // trimmed to the size that call reports.
        DWORD size = 0;
        LONG r = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
        if (r != ERROR_SUCCESS)
            return r;
        data.assign(size, 0xCC);
        r = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
        data.resize(size);
        return r;
    }

    static std::string QueryString(HKEY key, const char* name)
    {
        DWORD type = 0;
        std::vector<BYTE> data;
        if (Query(key, name, type, data) != ERROR_SUCCESS || type != REG_SZ)
            return "<missing>";
        // Building through c_str() cuts at the first NUL, dropping the terminator stored with
        // REG_SZ data: bytes "abc\0" give "abc". "<missing>" stands for an absent value or one
        // that is not REG_SZ.
        return std::string(data.begin(), data.end()).c_str();
    }

    static DWORD QueryDword(HKEY key, const char* name)
    {
        DWORD type = 0;
        // Prefilled so that a read which copied nothing is visible as this pattern instead of a
        // plausible zero.
        DWORD value = 0xDEADBEEF;
        DWORD size = sizeof value;
        EXPECT_EQ(RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS)
            << name;
        EXPECT_EQ(type, REG_DWORD);
        return value;
    }

    // The folder whose path() roots the store file; see StorePath.
    kel::testkit::ScopedSettings m_settings;
};

// Key names match without regard to case, but the spelling of the first create is the one kept for
// enumeration and for the file.
TEST_F(RegistryTest, CreateReportsNewOrExistingAndKeepsTheFirstSpelling)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\App", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\maker\\APP", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The intermediate key was created too, and lists its child as first spelt.
    HKEY maker = Open("software\\MAKER", KEY_READ);
    // cch is in/out: it goes in as the buffer size in chars and comes back as the name length
    // without its NUL, so "App" gives 3.
    char name[32];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(maker, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "App");
    EXPECT_EQ(cch, 3u);
    RegCloseKey(maker);
    // Even after opening with "SOFTWARE\maker\APP", the section header keeps the first spelling.
    EXPECT_NE(ReadText(StorePath()).find("[HKEY_CURRENT_USER\\Software\\Maker\\App]\n"), std::string::npos);
}

TEST_F(RegistryTest, ValuesSurviveTheFileWithTheirTypesAndBytes)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
        const char* line; // how the file shows it
    };
    // Includes the terminating NUL, as REG_SZ data carries it.
    const auto bytes = [](const char* s) { return std::vector<BYTE>(s, s + std::strlen(s) + 1); };
    // Single-byte text given to the API is written to the file as UTF-8, as the second case's
    // expected line shows. Strings holding CR or LF are written as hex(1) bytes rather than
    // quoted, the empty name is written as @, REG_NONE as hex(0) and empty binary data as a bare
    // "hex:".
    const std::vector<Case> cases = {
        {"Path", REG_SZ, bytes("C:\\data\\\"q\""), "\"Path\"=\"C:\\\\data\\\\\\\"q\\\"\"\n"},
        {"Caf\xE9", REG_SZ, bytes("\x80 5 \xB5m"), "\"Caf\xC3\xA9\"=\"\xE2\x82\xAC 5 \xC2\xB5m\"\n"},
        {"Count", REG_DWORD, {0x0A, 0, 0, 0}, "\"Count\"=dword:0000000a\n"},
        {"Big", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, "\"Big\"=dword:ffffffff\n"},
        {"Blob", REG_BINARY, {0x01, 0xFF, 0x00}, "\"Blob\"=hex:01,ff,00\n"},
        {"NoBytes", REG_BINARY, {}, "\"NoBytes\"=hex:\n"},
        {"Nothing", REG_NONE, {0x05}, "\"Nothing\"=hex(0):05\n"},
        {"", REG_SZ, bytes("default"), "@=\"default\"\n"},
        {"Lines", REG_SZ, bytes("a\r\nb"), "\"Lines\"=hex(1):61,0d,0a,62,00\n"},
    };
    HKEY key = Create("Software\\Maker\\Types");
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS); // the values go to the file with the key's close

    const std::string text = ReadText(StorePath());
    // rfind with position 0 only matches at the start, so the header must open the file.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << text;
    for (const Case& c : cases)
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\nin\n" << text;

    kel::ResetRegistryStoreForTests(); // read back from the file, as the next run would
    key = Open("Software\\Maker\\Types");
    for (const Case& c : cases)
    {
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_EQ(Query(key, c.name, type, data), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    // Reading back the value count shows the file held exactly these values, with no duplicates or
    // extras.
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, cases.size());
}

TEST_F(RegistryTest, QuerySizeRules)
{
    HKEY key = Create("Software\\Sizes");
    ASSERT_EQ(SetString(key, "Text", "abc"), ERROR_SUCCESS);
    // Written without its NUL: stored with one, so every reader sees the same size.
    ASSERT_EQ(RegSetValueEx(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Word", 7), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u) << "string sizes count the NUL";

    char buf[8];
    // Filling with '#' makes bytes the call did not write easy to spot.
    std::memset(buf, '#', sizeof buf);
    // One byte short of "abc" plus its NUL.
    size = 3;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u) << "a short buffer learns the size it needs";
    EXPECT_EQ(type, REG_SZ);

    // Exactly the 4 bytes needed, so the copy succeeds.
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "abc");

    std::memset(buf, '#', sizeof buf);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "Bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buf, "xyz");

    DWORD word = 0;
    // Two bytes cannot hold a DWORD. The call fails with ERROR_MORE_DATA and leaves word at its
    // old value.
    size = 2;
    EXPECT_EQ(RegQueryValueEx(key, "Word", nullptr, &type, reinterpret_cast<BYTE*>(&word), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(word, 0u) << "nothing is copied into a short buffer";
    // With neither buffer nor size pointer, the call only reports whether the value exists.
    EXPECT_EQ(RegQueryValueEx(key, "Word", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS)
        << "existence check";
}

TEST_F(RegistryTest, HandEditedTextIsRead)
{
    // A file as an editor on another system might leave it: byte-order mark, CRLF, comments, spacing,
    // wrapped hex lines, a key spelt in two ways and an unescaped Windows path.
    WriteStore("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
               "\r\n"
               "; settings of the test maker\r\n"
               "[HKEY_CURRENT_USER\\Software\\Hand]\r\n"
               "\"Dir\" = \"C:\\temp\\logs\"\r\n"
               "\"Wide\"=hex:01,02,\\\r\n"
               "  03,04\r\n"
               "\"Upper\"=dword:0000ABCD\r\n"
               "\r\n"
               "[hkey_current_user\\software\\HAND]\r\n"
               "@=\"d\"\r\n"
               "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n");
    // Both sections name the same key in different case, so their values are merged under one key.
    HKEY key = Open("Software\\Hand");
    // Backslashes in the hand-typed path are not escapes here; the value keeps them as single
    // backslashes.
    EXPECT_EQ(QueryString(key, "Dir"), "C:\\temp\\logs");
    // A null name reaches the default value, written "@" in the file.
    EXPECT_EQ(QueryString(key, nullptr), "d");
    // The value was written "Upper", and a lowercase query still finds it.
    EXPECT_EQ(QueryDword(key, "upper"), 0xABCDu);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query(key, "Wide", type, data), ERROR_SUCCESS);
    // The trailing backslash continues the hex list onto the next line, giving four bytes.
    EXPECT_EQ(data, (std::vector<BYTE>{1, 2, 3, 4}));
    ASSERT_EQ(Query(key, "Quad", type, data), ERROR_SUCCESS);
    // The test expects hex(b) data to be read as REG_QWORD with all 8 bytes.
    EXPECT_EQ(type, REG_QWORD);
    EXPECT_EQ(data.size(), 8u);
    EXPECT_FALSE(fs::exists(StorePath() + ".bad")) << "a readable file is never set aside";
}

TEST_F(RegistryTest, Utf16FileFromAWindowsEditorIsRead)
{
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                                u"[HKEY_CURRENT_USER\\Software\\Wide]\r\n"
                                u"\"Unit\"=\"\u00B5A \u20AC\"\r\n";
    // FF FE marks the text as UTF-16 little-endian; the loop writes each code unit low byte first.
    std::string raw = "\xFF\xFE";
    for (const char16_t c : text)
    {
        raw += static_cast<char>(c & 0xFF);
        raw += static_cast<char>(c >> 8);
    }
    WriteStore(raw);
    HKEY key = Open("Software\\Wide");
    // The characters come back in the API's single-byte form, not as UTF-16 or UTF-8.
    EXPECT_EQ(QueryString(key, "Unit"), "\xB5"
                                        "A \x80");
}

TEST_F(RegistryTest, TextSavedByACp1252EditorKeepsItsCharacters)
{
    // Mostly UTF-8, but one line was retyped in an editor that saves cp1252.
    WriteStore("Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Mixed]\n"
               "\"Unit\"=\"\xC2\xB5"
               "A\"\n"
               "\"Operator\"=\"M\xFCller \x80\"\n");
    // Write access is needed for the SetDword below, which forces the file to be written again.
    HKEY key = Open("Software\\Mixed", KEY_ALL_ACCESS);
    EXPECT_EQ(QueryString(key, "Unit"), "\xB5"
                                        "A");
    EXPECT_EQ(QueryString(key, "Operator"), "M\xFCller \x80");
    // Any write makes the whole store go back to the file, which re-encodes the cp1252 line.
    ASSERT_EQ(SetDword(key, "Count", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_NE(ReadText(StorePath()).find("\"Operator\"=\"M\xC3\xBCller \xE2\x82\xAC\""), std::string::npos)
        << "written back as UTF-8 with nothing lost";
    // After reading the UTF-8 written above, the value is unchanged.
    kel::ResetRegistryStoreForTests();
    EXPECT_EQ(QueryString(Open("Software\\Mixed"), "Operator"), "M\xFCller \x80");
}

TEST_F(RegistryTest, ErrorCodes)
{
    // Three handles on the same keys with different access, plus one already closed, serve the
    // cases below.
    HKEY writable = Create("Software\\Errors\\Child");
    ASSERT_EQ(SetDword(writable, "Present", 1), ERROR_SUCCESS);
    HKEY readOnly = Open("Software\\Errors\\Child", KEY_READ);
    HKEY parent = Open("Software\\Errors", KEY_READ);
    // Closed at once so the cases can use a handle that is no longer valid.
    HKEY closed = Open("Software\\Errors", KEY_READ);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    const DWORD one = 1;
    const BYTE* p = reinterpret_cast<const BYTE*>(&one);
    HKEY out = nullptr;
    DWORD size = 0;

    struct Case
    {
        const char* what;
        std::function<LONG()> call;
        LONG expected;
    };
    // The cases run once each, in table order, and some depend on it: "close twice" follows
    // "closed handle" on the same handle. "delete a key with subkeys" fails because
    // Software\Errors still has Child.
    const Case cases[] = {
        {"open a missing key",
         [&] { return RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nope", 0, KEY_READ, &out); },
         ERROR_FILE_NOT_FOUND},
        {"query a missing value",
         [&] { return RegQueryValueEx(writable, "Nope", nullptr, nullptr, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"dword of 3 bytes", [&] { return RegSetValueEx(writable, "D", 0, REG_DWORD, p, 3); },
         ERROR_INVALID_PARAMETER},
        {"dword of 8 bytes", [&] { return RegSetValueEx(writable, "D", 0, REG_DWORD, p, 8); },
         ERROR_INVALID_PARAMETER},
        {"line break in a name", [&] { return RegSetValueEx(writable, "a\nb", 0, REG_DWORD, p, 4); },
         ERROR_INVALID_PARAMETER},
        {"write through a read handle", [&] { return RegSetValueEx(readOnly, "D", 0, REG_DWORD, p, 4); },
         ERROR_ACCESS_DENIED},
        {"delete through a read handle", [&] { return RegDeleteValue(readOnly, "Present"); },
         ERROR_ACCESS_DENIED},
        {"create below a read handle",
         [&] { return RegCreateKeyEx(parent, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr); },
         ERROR_ACCESS_DENIED},
        {"query through a write-only handle",
         [&]
         {
             // Opened for KEY_SET_VALUE only and closed inside the lambda, so the handle lasts
             // just for this case.
             HKEY w = Open("Software\\Errors\\Child", KEY_SET_VALUE);
             const LONG r = RegQueryValueEx(w, "Present", nullptr, nullptr, nullptr, &size);
             RegCloseKey(w);
             return r;
         },
         ERROR_ACCESS_DENIED},
        {"closed handle",
         [&] { return RegQueryValueEx(closed, "Present", nullptr, nullptr, nullptr, &size); },
         ERROR_INVALID_HANDLE},
        {"close twice", [&] { return RegCloseKey(closed); }, ERROR_INVALID_HANDLE},
        {"made-up handle", [&] { return RegFlushKey(reinterpret_cast<HKEY>(0x1234)); }, ERROR_INVALID_HANDLE},
        {"leading backslash",
         [&] { return RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &out); },
         ERROR_BAD_PATHNAME},
        {"empty path component", [&] { return RegCreateKey(HKEY_CURRENT_USER, "Software\\\\X", &out); },
         ERROR_BAD_PATHNAME},
        {"delete a key with subkeys", [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software\\Errors"); },
         ERROR_ACCESS_DENIED},
        {"delete a missing key", [&] { return RegDeleteKey(parent, "Nope"); }, ERROR_FILE_NOT_FOUND},
        {"delete a missing value", [&] { return RegDeleteValue(writable, "Nope"); }, ERROR_FILE_NOT_FOUND},
        {"flush", [&] { return RegFlushKey(writable); }, ERROR_SUCCESS},
        {"close a root key", [&] { return RegCloseKey(HKEY_CURRENT_USER); }, ERROR_SUCCESS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    // Present survives every failed write, delete and bad handle in the table.
    EXPECT_EQ(QueryDword(writable, "Present"), 1u) << "failed calls changed nothing";
}

TEST_F(RegistryTest, DeletingKeysAndValues)
{
    HKEY child = Create("Software\\Del\\Child");
    ASSERT_EQ(SetDword(child, "A", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(child, "B", 2), ERROR_SUCCESS);
    // The lowercase name still deletes "A".
    ASSERT_EQ(RegDeleteValue(child, "a"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(child, "A", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryDword(child, "B"), 2u);

    HKEY parent = Open("Software\\Del", KEY_READ);
    // Deleted while child is still open. The open handle now reports ERROR_KEY_DELETED for reads
    // and writes instead of seeing a fresh key.
    ASSERT_EQ(RegDeleteKey(parent, "CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(child, "B", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(child, "B", 3), ERROR_KEY_DELETED);
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyEx(parent, "Child", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
    // The deletion is already in the file; no close or flush was needed.
    EXPECT_EQ(ReadText(StorePath()).find("Child"), std::string::npos);
    // Child is gone, so its parent can now be deleted.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del"), ERROR_SUCCESS) << "now it has no subkeys";
}

TEST_F(RegistryTest, EnumerationAndKeyInfo)
{
    HKEY key = Create("Software\\Enum");
    // Created out of order so the enumeration order has to come from sorting.
    for (const char* sub : {"Gamma", "alpha", "Beta"})
    {
        HKEY s = nullptr;
        ASSERT_EQ(RegCreateKey(key, sub, &s), ERROR_SUCCESS);
        RegCloseKey(s);
    }
    // A grandchild, so the parent's listing and counts must leave it out.
    HKEY grandChild = Create("Software\\Enum\\Beta\\Deep");
    RegCloseKey(grandChild);
    ASSERT_EQ(SetString(key, "Second", "12345"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "First", 9), ERROR_SUCCESS);

    std::vector<std::string> names;
    char name[16];
    for (DWORD i = 0;; ++i)
    {
        DWORD cch = sizeof name;
        const LONG r = RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        names.push_back(name);
    }
    // The sort ignores case, so "alpha" comes before "Beta".
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Gamma"})) << "children only, sorted";
    DWORD cch = 5; // "Gamma" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyEx(key, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // Values in the order they were created.
    cch = sizeof name;
    DWORD type = 0;
    DWORD size = 0;
    // Value index 0 is "Second", the first value created, not the first by name.
    ASSERT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second");
    EXPECT_EQ(type, REG_SZ);
    // "12345" plus its NUL.
    EXPECT_EQ(size, 6u);
    cch = sizeof name;
    DWORD word = 0;
    size = sizeof word;
    ASSERT_EQ(RegEnumValue(key, 1, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(&word), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "First");
    EXPECT_EQ(word, 9u);
    cch = sizeof name;
    // There are only two values, so index 2 is past the end.
    EXPECT_EQ(RegEnumValue(key, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                              &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // maxSubKey counts chars without NUL: the longest child names have 5. maxName is "Second" with
    // 6. maxData is the 6 bytes of "12345\0", larger than the 4-byte DWORD.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 6u);
}

TEST_F(RegistryTest, SeesChangesMadeByAnotherProcess)
{
    HKEY key = Create("Software\\Shared");
    ASSERT_EQ(SetString(key, "Who", "me"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, "Who"), "me");
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS); // in the file before the other process writes
    // Rewriting the file directly stands in for another process saving its own change.
    WriteStore("Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Shared]\n"
               "\"Who\"=\"somebody else\"\n");
    // The handle opened before the change sees the new value, so the store reads the file again
    // when the file changed.
    EXPECT_EQ(QueryString(key, "Who"), "somebody else");
}

TEST_F(RegistryTest, ThreadsWritingTheirOwnValuesLoseNone)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    HKEY key = Create("Software\\Threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread writes its own names, so nothing should be lost. The value encodes both
        // numbers: thread 2's write 7 is "t2_7" = 2007.
        threads.emplace_back(
            [key, t]
            {
                for (int i = 0; i < kWrites; ++i)
                {
                    const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                    SetDword(key, name.c_str(), static_cast<DWORD>(t * 1000 + i));
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    // The close followed by a reset makes the checks read the file, not this process's memory.
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    kel::ResetRegistryStoreForTests();
    key = Open("Software\\Threads");
    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(QueryDword(key, ("t" + std::to_string(t) + "_" + std::to_string(i)).c_str()),
                      static_cast<DWORD>(t * 1000 + i));
    }
}

TEST_F(RegistryTest, ProcessesWritingTheirOwnValuesLoseNone)
{
    constexpr int kProcesses = 3;
    constexpr int kWrites = 20;
    // Created before forking so the children only need to open it.
    RegCloseKey(Create("Software\\Procs"));
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            HKEY key = nullptr;
            // A failed open counts as one failure; every failed set or close adds one more.
            int failures = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Procs", 0, KEY_ALL_ACCESS, &key) != 0;
            for (int i = 0; i < kWrites; ++i)
            {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                failures += SetDword(key, name.c_str(), static_cast<DWORD>(p * 1000 + i)) != ERROR_SUCCESS;
            }
            failures += RegCloseKey(key) != ERROR_SUCCESS;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Each child must report zero failures of its own.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = Open("Software\\Procs");
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // 3 children times 20 values gives 60, and a lost write would lower the count.
    EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kWrites));
    for (int p = 0; p < kProcesses; ++p)
    {
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(QueryDword(key, ("p" + std::to_string(p) + "_" + std::to_string(i)).c_str()),
                      static_cast<DWORD>(p * 1000 + i));
    }
}

// Counted by the commit hook installed in the test below.
int g_commits = 0;

TEST_F(RegistryTest, ValuesSetUnderOneOpenKeyCostOneWriteOfTheFile)
{
    // A large file: a write that replaced it at every value would cost its size every time.
    std::string big = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Big]\n";
    // 2000 lines of about 110 bytes each, so the file is over 200 KB.
    for (int i = 0; i < 2000; ++i)
        big += "\"v" + std::to_string(i) + "\"=\"" + std::string(100, 'x') + "\"\n";
    WriteStore(big);
    g_commits = 0;
    // The lambda captures nothing, so it can touch only the global counter.
    kel::SetRegistryCommitHookForTests([] { ++g_commits; });
    HKEY key = Create("Software\\Many");
    // Commits made by creating the key are excluded from the count.
    const int created = g_commits;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SetDword(key, ("n" + std::to_string(i)).c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, "n99"), 99u) << "this process reads what it set at once";
    // None of the 100 sets committed while the key stayed open.
    EXPECT_EQ(g_commits, created);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing the key commits exactly once.
    EXPECT_EQ(g_commits, created + 1);
    kel::SetRegistryCommitHookForTests(nullptr);
    kel::ResetRegistryStoreForTests();
    key = Open("Software\\Many");
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(QueryDword(key, ("n" + std::to_string(i)).c_str()), static_cast<DWORD>(i));
    // The large key read in from the file was carried through that single commit.
    EXPECT_EQ(QueryString(Open("Software\\Big"), "v1999"), std::string(100, 'x'));
}

// A thread holding the store while the program ends: it stays inside a write of its own until
// the ending thread waits for the store, so an exit that does not wait goes first.
std::atomic<bool> g_holding{false};
// Set by EndingStarts, an exit handler, once the ending has begun.
std::atomic<bool> g_ending{false};

// The thread whose id equals the process id is the main thread. The first field of its syscall
// file is the number of the call it is blocked in, and SYS_futex means it waits on a lock. When
// the thread is running, the field is not a number, extraction fails and the result is false.
bool MainThreadWaitsOnALock()
{
    std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/syscall");
    long call = -1;
    return in >> call && call == SYS_futex;
}

// Installed as the commit hook. exchange makes only the first commit to reach it hold; later
// commits pass straight through. The holder yields until the exit handlers have begun and the main
// thread is blocked on a lock.
void HoldTheStoreUntilTheEndWaits()
{
    if (g_holding.exchange(true))
        return;
    while (!g_ending || !MainThreadWaitsOnALock())
        std::this_thread::yield();
}

// Registered last with atexit, so it runs before the handlers registered earlier.
void EndingStarts()
{
    g_ending = true;
}

TEST_F(RegistryTest, AValueSetReachesTheFileWhenItsKeyClosesOrItsProgramEnds)
{
    const struct
    {
        const char* how;
        std::function<void(HKEY)> end;
    } endings[] = {
        {"key closed, then killed",
         [](HKEY key)
         {
             // _exit skips every exit handler, so only this close can have written the value.
             RegCloseKey(key);
             ::_exit(0);
         }},
        {"key flushed, then killed",
         [](HKEY key)
         {
             // As above, but only the flush can have written it; the key is still open when the
             // child dies.
             RegFlushKey(key);
             ::_exit(0);
         }},
        {"exit with the key open", [](HKEY) { std::exit(0); }},
        {"ExitProcess with the key open", [](HKEY) { ExitProcess(0); }},
        {"exit while another thread writes",
         [](HKEY)
         {
             // Set in the child only; the parent's store never sees this hook.
             kel::SetRegistryCommitHookForTests(HoldTheStoreUntilTheEndWaits);
             std::thread(
                 []
                 {
                     HKEY other = nullptr;
                     RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &other, nullptr);
                 })
                 .detach();
             // Waits until the other thread is inside its commit and holding the store.
             while (!g_holding)
                 std::this_thread::yield();
             std::atexit(EndingStarts); // runs before the settings' own handler
             std::exit(0);
         }},
    };
    for (const auto& ending : endings)
    {
        SCOPED_TRACE(ending.how);
        // A std::string copy, because the name is used both in the child and after waitpid in the
        // parent.
        const std::string name = std::string(ending.how);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            HKEY key = nullptr;
            RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Ends", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr);
            SetString(key, name.c_str(), "kept");
            ending.end(key);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Zero status also shows that the ending's exit did not hang or crash.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        kel::ResetRegistryStoreForTests(); // read from the file, as the next run would
        EXPECT_EQ(QueryString(Open("Software\\Ends"), name.c_str()), "kept");
    }
}

TEST_F(RegistryTest, AFailedReadOfTheFileNeverReplacesItWithTheEmptinessItRead)
{
    const std::string kept = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kept]\n"
                             "\"Value\"=dword:00000007\n\"Gone\"=dword:00000001\n";
    // Descriptors dup'ed to use up the table, closed again by stop().
    std::vector<int> spare;
    // The original descriptor limit, saved by start() and put back by stop().
    rlimit limit{};
    // start() makes the next read of the file fail; stop() lets it succeed again, either before
    // the write that follows (readable) or after it (not).
    const struct
    {
        const char* how;
        // Whether the case can run as root; root reads a file even after chmod 0, so that case is
        // skipped at 702.
        bool asRoot;
        std::function<void()> start, stop;
        bool readableForTheWrite;
    } failures[] = {
        {"out of descriptors", true,
         [&]
         {
             ::getrlimit(RLIMIT_NOFILE, &limit);
             rlimit low = limit;
             // The soft limit is lowered to 256, then dup is repeated until it fails. The full
             // table makes the next open of the store fail.
             low.rlim_cur = 256;
             ::setrlimit(RLIMIT_NOFILE, &low);
             // dup(0) is called until it returns -1, keeping every descriptor it got.
             for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
                 spare.push_back(fd);
         },
         [&]
         {
             // Frees the table, then restores the limit saved in start().
             for (int fd : spare)
                 ::close(fd);
             spare.clear();
             ::setrlimit(RLIMIT_NOFILE, &limit);
         },
         true},
        {"no permission to read", false, [&] { ::chmod(StorePath().c_str(), 0); },
         [&] { ::chmod(StorePath().c_str(), 0600); }, false},
    };
    const struct
    {
        const char* what;
        std::function<void(HKEY)> write;
    } writes[] = {
        {"another key created", [&](HKEY) { RegCloseKey(Create("Software\\New")); }},
        {"a value deleted", [](HKEY key) { RegDeleteValue(key, "Gone"); }},
        {"the key with a value pending closed", [](HKEY key) { RegCloseKey(key); }},
    };
    for (const auto& failure : failures)
    {
        // Permission cases are skipped when running as root.
        if (!failure.asRoot && ::geteuid() == 0)
            continue;
        for (const auto& write : writes)
        {
            SCOPED_TRACE(std::string(failure.how) + ", then " + write.what);
            // Each round starts from the same file and a store that has forgotten it.
            WriteStore(kept);
            kel::ResetRegistryStoreForTests();
            HKEY key = Open("Software\\Kept", KEY_ALL_ACCESS);
            // Not yet in the file, because the key is still open.
            ASSERT_EQ(SetString(key, "Pending", "set"), ERROR_SUCCESS);
            // The file changes under the store, so the next read has to load it.
            WriteStore(kept + "\n[HKEY_CURRENT_USER\\Software\\Other]\n"); // another process wrote it

            failure.start();
            DWORD type = 0;
            // This read runs while the file cannot be opened and must fail; 721 checks that it
            // did.
            const LONG read = RegQueryValueEx(key, "Value", nullptr, &type, nullptr, nullptr);
            // In the descriptor case the file is readable again before the write; in the
            // permission case only after it.
            if (failure.readableForTheWrite)
                failure.stop();
            // Whatever the failed read left in memory, this write must not replace the file with
            // it.
            write.write(key);
            if (!failure.readableForTheWrite)
                failure.stop();
            EXPECT_NE(read, ERROR_SUCCESS) << "the read did not fail";

            // Once readable again, the next write brings the pending value in too.
            RegCloseKey(Create("Software\\Later"));
            RegCloseKey(key);
            const std::string text = ReadText(StorePath());
            // All three must survive: the original value, the pending one, and the key the other
            // process added.
            EXPECT_NE(text.find("\"Value\"=dword:00000007"), std::string::npos) << text;
            EXPECT_NE(text.find("\"Pending\"=\"set\""), std::string::npos) << text;
            EXPECT_NE(text.find("Software\\Other]"), std::string::npos) << text;
        }
    }
}

TEST_F(RegistryTest, CrashWhileWritingLeavesTheOldFile)
{
    HKEY key = Create("Software\\Crash");
    ASSERT_EQ(SetString(key, "Old", "kept"), ERROR_SUCCESS);
    // Flushed so that before holds "Old" as it stands in the file.
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    const std::string before = ReadText(StorePath());

    // The child dies after writing the new file but before it replaces the old one.
    EXPECT_EXIT(
        {
            kel::SetRegistryCommitHookForTests([] { ::_exit(7); });
            SetString(key, "New", "lost");
            RegFlushKey(key);
        },
        ::testing::ExitedWithCode(7), "");

    // The old file is left byte for byte.
    EXPECT_EQ(ReadText(StorePath()), before);
    // "New" was set only in the child's memory, so this process never had it.
    EXPECT_EQ(QueryString(key, "New"), "<missing>");
    ASSERT_EQ(SetString(key, "Later", "written"), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS) << "the dead writer's lock is gone";
    kel::ResetRegistryStoreForTests();
    key = Open("Software\\Crash");
    EXPECT_EQ(QueryString(key, "Old"), "kept");
    EXPECT_EQ(QueryString(key, "Later"), "written");
}

TEST_F(RegistryTest, AWriterKilledAtAnyPointLeavesTheOldFileOrTheNewOneWhole)
{
    // Values long enough that a write takes several blocks; the child swaps them again and again.
    const std::string oldValue = "old" + std::string(6000, 'o');
    const std::string newValue = "new" + std::string(6000, 'n');
    HKEY key = Create("Software\\Killed");
    ASSERT_EQ(SetString(key, "Value", oldValue.c_str()), ERROR_SUCCESS);
    RegCloseKey(key);
    // A fixed seed makes the kill delays the same from run to run.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // The child swaps the value twice before closing, so a kill can land before, between or
        // during writes. The delay is 500 to 20499 in KillWhileRunning's units.
        EXPECT_TRUE(kel::testkit::KillWhileRunning(
            [&]
            {
                HKEY k = nullptr;
                RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Killed", 0, KEY_ALL_ACCESS, &k);
                SetString(k, "Value", newValue.c_str());
                SetString(k, "Value", oldValue.c_str());
                RegCloseKey(k);
            },
            static_cast<int>(500 + random() % 20000)));
        kel::ResetRegistryStoreForTests();
        key = Open("Software\\Killed");
        const std::string value = QueryString(key, "Value");
        RegCloseKey(key);
        // Only the first 20 characters are printed, since the value is over 6000 bytes long.
        EXPECT_TRUE(value == oldValue || value == newValue) << value.substr(0, 20);
        // A .bad file would mean a later read found the store half-written.
        EXPECT_FALSE(fs::exists(StorePath() + ".bad")) << "the file was never seen half-written";
    }
    // key is reassigned inside the argument; the final close uses the new handle.
    ASSERT_EQ(SetString(key = Create("Software\\Killed"), "After", "written"), ERROR_SUCCESS)
        << "no lock or leftover of a killed writer is in the way";
    RegCloseKey(key);
}

TEST_F(RegistryTest, AStoreThatIsALinkIsWrittenWhereTheLinkLeadsAndAnOddOneIsLeftAlone)
{
    // A store kept elsewhere (a folder of dotfiles) and linked into the settings folder.
    const std::string stored = "Windows Registry Editor Version 5.00\r\n\r\n";
    // The helper calls the lambda with a target path and an extension. The lambda returns an empty
    // string when the save worked, or what went wrong.
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(
        m_settings.path() / "elsewhere", ".reg",
        [&](const std::string& path)
        {
            // A second settings folder for this call alone, so its store path is the link made
            // below and not the fixture's file.
            kel::testkit::ScopedSettings settings;
            fs::create_directories(settings.path() / "kel");
            fs::create_symlink(fs::absolute(path), settings.path() / "kel" / "registry.reg");
            ::testing::internal::CaptureStderr();
            HKEY key = nullptr;
            LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Linked", 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr);
            if (result == ERROR_SUCCESS)
            {
                result = SetString(key, "Value", "written");
                RegCloseKey(key);
            }
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (result != ERROR_SUCCESS)
                return said.empty() ? "error " + std::to_string(result) : said;
            // A save through a link must not print anything.
            EXPECT_EQ(said, "");
            return std::string();
        },
        stored);
}

TEST_F(RegistryTest, UnreadableFileIsKeptAsideAndItsReadablePartUsed)
{
    const std::string corrupt = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Mixed]\n"
                                "\"Before\"=\"kept\"\n"
                                "\"Broken\"=dword:xyz\n"
                                "\"After\"=dword:00000002\n"
                                "[HKEY_NOWHERE\\X]\n";
    WriteStore(corrupt);
    ::testing::internal::CaptureStderr();
    HKEY key = Open("Software\\Mixed", KEY_ALL_ACCESS);
    const std::string message = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(message.find(StorePath()), std::string::npos) << message;
    // The message names the first bad line.
    EXPECT_NE(message.find("line 5"), std::string::npos) << message;
    // The whole unreadable file, not just its bad lines, is set aside unchanged.
    EXPECT_EQ(ReadText(StorePath() + ".bad"), corrupt) << "the original is kept byte for byte";
    EXPECT_EQ(QueryString(key, "Before"), "kept");
    EXPECT_EQ(QueryDword(key, "After"), 2u);
    DWORD size = 0;
    // Only the unreadable value is dropped; values on both sides of it are kept.
    EXPECT_EQ(RegQueryValueEx(key, "Broken", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // The store now holds the readable part; a second bad file does not overwrite the first.
    EXPECT_NE(ReadText(StorePath()).find("\"Before\"=\"kept\""), std::string::npos);
    // Replaces the store behind the open key, as another process might.
    WriteStore("garbage\n");
    ::testing::internal::CaptureStderr();
    // The rewritten file is reread on the next write and holds no keys, so the open key counts as
    // deleted.
    EXPECT_EQ(SetString(key, "Fresh", "x"), ERROR_KEY_DELETED) << "the garbage file held no keys";
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText(StorePath() + ".bad"), corrupt);
    // The second bad file goes to .bad.1, leaving the first .bad as it was.
    EXPECT_EQ(ReadText(StorePath() + ".bad.1"), "garbage\n");
}

TEST_F(RegistryTest, NamesHoldingANulAreRefusedWithTheirLine)
{
    // Cut at the NUL, a value named "\0Hidden" would turn into the key's default value and a key
    // "Sub\0Key" into "Sub": neither could be found by its name again.
    const char kText[] = "Windows Registry Editor Version 5.00\n"
                         "[HKEY_CURRENT_USER\\Software\\Nul]\n"
                         "\"Kept\"=\"kept\"\n"
                         "\"\0Hidden\"=\"x\"\n"
                         "[HKEY_CURRENT_USER\\Software\\Nul\\Sub\0Key]\n"
                         "\"Lost\"=dword:00000001\n";
    // sizeof - 1 keeps the embedded NULs and drops only the array's final one; constructing from
    // the pointer alone would stop at the first NUL.
    const std::string text(kText, sizeof kText - 1);
    WriteStore(text);
    ::testing::internal::CaptureStderr();
    HKEY key = Open("Software\\Nul", KEY_ALL_ACCESS);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("line 4"), std::string::npos) << message;
    EXPECT_NE(message.find("a value name must not hold a NUL character"), std::string::npos) << message;
    // Later refused lines are only counted, not spelled out.
    EXPECT_NE(message.find("(and 2 more lines)"), std::string::npos) << message;
    EXPECT_EQ(QueryString(key, "Kept"), "kept");
    DWORD size = 0;
    // "\0Hidden" did not turn into the default value.
    EXPECT_EQ(RegQueryValueEx(key, "", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD subKeys = 99;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The "Sub\0Key" section did not create a "Sub" key.
    EXPECT_EQ(subKeys, 0u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AKeyDeeperThanAnyWriterMakesIsRefusedWithItsLineAndNeverSpelledOut)
{
    // 5,000 levels in one line of 12 KB: read as it stands, each level above would be written as a
    // key of its own, 25 MB in all.
    std::string deep = "HKEY_CURRENT_USER";
    // Each "\k" adds one level and two bytes.
    for (int i = 0; i < 5000; ++i)
        deep += "\\k";
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Kept]\n"
                             "\"Value\"=dword:00000007\n\n[" +
                             deep + "]\n\"Deep\"=dword:00000001\n";
    WriteStore(text);
    ::testing::internal::CaptureStderr();
    HKEY key = Open("Software\\Kept", KEY_ALL_ACCESS);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("at line 6: the key lies 5000 levels deep; a key lies at most 512 levels below "
                           "its root"),
              std::string::npos)
        << message.substr(0, 400);
    EXPECT_EQ(ReadText(StorePath() + ".bad"), text) << "the original is kept byte for byte";
    EXPECT_EQ(QueryDword(key, "Value"), 7u);
    // Only the Kept key was written back, so the file stays small.
    EXPECT_LT(fs::file_size(StorePath()), 200u) << "the deep key was written back";
    RegCloseKey(key);

    // The deepest key Windows allows is made; one level more is refused.
    std::string path = "Software";
    // "Software" plus 511 more levels makes 512 below HKEY_CURRENT_USER, the deepest allowed.
    for (int i = 1; i < 512; ++i)
        path += "\\k";
    HKEY made = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                             nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    // One level more, 513, is refused.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (path + "\\k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &made, nullptr),
              ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, ProfileEntries)
{
    const char* app = "Software\\Maker\\Prog";
    // With no entry, the default 3 comes back.
    EXPECT_EQ(kel::ProfileGetInt(app, "Last Port Used", "Com Port", 3), 3u) << "missing: default";
    ASSERT_TRUE(kel::ProfileWriteInt(app, "Last Port Used", "Com Port", -2));
    // The getter returns an unsigned value; casting it back to int gives -2 again.
    EXPECT_EQ(static_cast<int>(kel::ProfileGetInt(app, "Last Port Used", "Com Port", 3)), -2);

    EXPECT_EQ(kel::ProfileGetString(app, "Version", "OldAscii", "dflt"), "dflt");
    ASSERT_TRUE(kel::ProfileWriteString(app, "Version", "OldAscii", "yes \xE9"));
    EXPECT_EQ(kel::ProfileGetString(app, "Version", "OldAscii", "dflt"), "yes \xE9");
    // Type mismatches fall back to the default, in both directions.
    EXPECT_EQ(kel::ProfileGetInt(app, "Version", "OldAscii", 5), 5u) << "a string is no integer";
    EXPECT_EQ(kel::ProfileGetString(app, "Last Port Used", "Com Port", "s"), "s")
        << "an integer is no string";

    const BYTE blob[] = {9, 8, 7};
    ASSERT_TRUE(kel::ProfileWriteBinary(app, "CB I/O Setup", "Board", blob, sizeof blob));
    std::vector<BYTE> data;
    ASSERT_TRUE(kel::ProfileGetBinary(app, "CB I/O Setup", "Board", data));
    EXPECT_EQ(data, (std::vector<BYTE>{9, 8, 7}));
    // A missing entry returns false and leaves data empty, not holding the previous blob.
    EXPECT_FALSE(kel::ProfileGetBinary(app, "CB I/O Setup", "Missing", data));
    EXPECT_TRUE(data.empty());

    // The values sit in "<app>\<section>" with the registry types the framework used.
    HKEY section = Open("Software\\Maker\\Prog\\Last Port Used");
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(section, "Com Port", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    RegCloseKey(section);

    // A null value deletes only that entry.
    ASSERT_TRUE(kel::ProfileWriteString(app, "Version", "OldAscii", nullptr))
        << "NULL value removes the entry";
    EXPECT_EQ(kel::ProfileGetString(app, "Version", "OldAscii", "gone"), "gone");
    // A null entry deletes the whole section key, so the open below fails.
    ASSERT_TRUE(kel::ProfileWriteString(app, "Last Port Used", nullptr, nullptr))
        << "NULL entry removes the section";
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\Prog\\Last Port Used", 0, KEY_READ, &out),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kel::ProfileGetInt(app, "Last Port Used", "Com Port", 4), 4u);
}

TEST_F(RegistryTest, StoreFollowsXdgConfigHome)
{
    // While the fixture is active, the store path is the fixture's file.
    EXPECT_EQ(kel::RegistryStorePath(), StorePath());
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
    {
        EXPECT_EQ(kel::RegistryStorePath(), std::string(home) + "/.config/kel/registry.reg");
    }
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(kel::RegistryStorePath().find("relative"), std::string::npos);
    ::setenv("XDG_CONFIG_HOME", m_settings.path().c_str(), 1);
}

} // namespace
