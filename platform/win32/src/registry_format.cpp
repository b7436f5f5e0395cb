/*
 * Converts between the text of Windows registry export files and an in-memory Tree of keys and
 * values, in both directions. ParseRegText splits the text into lines, joins continued hex lines,
 * and hands key lines to ReadSection and value lines to ReadQuoted and ReadData; the results go
 * into a Tree. FormatRegText walks the Tree and writes each value back as quoted text, dword or
 * hex. Key paths and value names are held in cp1252 and are only converted to and from UTF-8 at
 * the text boundary. Every lookup compares names through Fold, so keys and values match
 * case-insensitively.
 */
#include "registry_store.h"

#include "win32/codepage.h"
#include "win32/registry.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace kel::reg
{

namespace
{

const char* const kHeader = "Windows Registry Editor Version 5.00";

// Pairs each predefined root handle with the spelling that key lines and Tree paths use for it.
struct RootEntry
{
    HKEY handle;
    const char* name;
};
const RootEntry kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

// Lowercases one cp1252 byte for case-insensitive comparison: ASCII capitals and 0xC0–0xDE (except
// 0xD7) move up by 0x20, e.g. 'A' (0x41) becomes 0x61, and the listed letters map to their lower
// forms; every other byte is returned unchanged.
unsigned char FoldByte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    switch (c)
    {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return c + 0x10;
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

// Strips only spaces and tabs from both ends; a carriage return is removed earlier, by the line
// reader.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A quoted, escaped text at the start of s (which begins with '"'). Only \\ and \" are escapes; any
// other backslash stands for itself, so hand-typed Windows paths survive. Returns false when the
// closing quote is missing.
bool ReadQuoted(std::string_view& s, std::string& out)
{
    // Index 0 is the opening quote, so scanning starts at 1. On success s is left just past the
    // closing quote, so the caller can check what follows it.
    out.clear();
    size_t i = 1;
    for (; i < s.size(); ++i)
    {
        const char c = s[i];
        if (c == '"')
        {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            ++i;
        out += s[i];
    }
    return false;
}

// Converts to UTF-8 before escaping, so only the two escapes ReadQuoted understands are ever
// written: the text a"b comes out as "a\"b".
std::string Quote(std::string_view cp1252)
{
    std::string out = "\"";
    for (const char c : Cp1252ToUtf8(cp1252))
    {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "01,02, ff" (may be empty) into bytes.
bool ReadHexList(std::string_view s, std::vector<BYTE>& out)
{
    // An empty or all-blank list is valid and adds no bytes, which lets "hex:" hold empty data.
    s = Trim(s);
    if (s.empty())
        return true;
    while (true)
    {
        s = Trim(s);
        if (s.size() < 2 || HexDigit(s[0]) < 0 || HexDigit(s[1]) < 0)
            return false;
        // Exactly two digits form a byte, so "1,02" fails rather than reading 0x01.
        out.push_back(static_cast<BYTE>(HexDigit(s[0]) * 16 + HexDigit(s[1])));
        s = Trim(s.substr(2));
        if (s.empty())
            return true;
        if (s.front() != ',')
            return false;
        s.remove_prefix(1);
        if (Trim(s).empty())
            return true; // a trailing comma is harmless
    }
}

// A maxDigits of 8 keeps the result within a DWORD: "0000001a" yields 26, while nine digits are
// refused before any arithmetic.
bool ReadHexNumber(std::string_view s, size_t maxDigits, DWORD& out)
{
    s = Trim(s);
    if (s.empty() || s.size() > maxDigits)
        return false;
    out = 0;
    for (const char c : s)
    {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        out = out * 16 + static_cast<DWORD>(d);
    }
    return true;
}

// Only a NUL-terminated text with no other NUL and no line break can be written back as a quoted
// string and read again to the same bytes; "ab\0" passes, "a\nb\0" does not.
bool IsPlainText(const std::vector<BYTE>& data)
{
    if (data.empty() || data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
    {
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r')
            return false;
    }
    return true;
}

std::string HexList(const std::vector<BYTE>& data)
{
    std::string out;
    // Four bytes hold the longest piece, ",ff", plus its terminating NUL.
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i)
    {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ",%02x", data[i]);
        out += buf;
    }
    return out;
}

// The data part of a value line; the reason on failure.
bool ReadData(std::string_view s, Value& value, std::string& reason)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '"')
    {
        std::string text;
        if (!ReadQuoted(s, text))
        {
            reason = "the text has no closing quote";
            return false;
        }
        if (!Trim(s).empty())
        {
            reason = "unexpected characters after the text";
            return false;
        }
        // The stored REG_SZ data is the cp1252 text followed by one NUL, the form IsPlainText
        // expects on the way back out.
        const std::string cp = Utf8ToCp1252(text);
        value.type = REG_SZ;
        value.data.assign(cp.begin(), cp.end());
        value.data.push_back(0);
        return true;
    }
    if (s.substr(0, 6) == "dword:")
    {
        DWORD v = 0;
        if (!ReadHexNumber(s.substr(6), 8, v))
        {
            reason = "a dword needs 1 to 8 hexadecimal digits";
            return false;
        }
        value.type = REG_DWORD;
        // The number is stored little-endian: 0x12345678 becomes the bytes 78 56 34 12.
        value.data = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
        return true;
    }
    if (s.substr(0, 4) == "hex:" || s.substr(0, 4) == "hex(")
    {
        value.type = REG_BINARY;
        // For "hex(7):41,00" the ')' sits at index 5, so the digits "7" become the type and the
        // list starts after the colon at index 7.
        if (s[3] == '(')
        {
            const size_t close = s.find(')');
            if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':' ||
                !ReadHexNumber(s.substr(4, close - 4), 8, value.type))
            {
                reason = "hex(type) needs a hexadecimal type and a colon";
                return false;
            }
            s.remove_prefix(close + 2);
        }
        else
        {
            s.remove_prefix(4);
        }
        if (!ReadHexList(s, value.data))
        {
            reason = "hex data must be two-digit bytes separated by commas";
            return false;
        }
        return true;
    }
    if (s == "-")
    {
        reason = "value removal lines are not supported";
        return false;
    }
    reason = "unknown value type";
    return false;
}

// "[HKEY_...\a\b]" into the key's full path (cp1252), checking the root and the components.
bool ReadSection(std::string_view line, std::string& path, std::string& reason)
{
    // The last ']' is used, so a key name may itself contain ']'.
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || !Trim(line.substr(close + 1)).empty())
    {
        reason = "a key line must end with ']'";
        return false;
    }
    // Position 0 is the '[' that made the caller choose this function.
    std::string_view inner = line.substr(1, close - 1);
    if (!inner.empty() && inner.front() == '-')
    {
        reason = "key removal lines are not supported";
        return false;
    }
    // The root comparison runs over the whole text before the first backslash, or over the whole
    // path when there is none.
    path = Utf8ToCp1252(inner);
    if (path.find('\0') != std::string::npos)
    {
        reason = "a key name must not hold a NUL character";
        return false;
    }
    const size_t slash = path.find('\\');
    const std::string root = path.substr(0, slash);
    const RootEntry* found = nullptr;
    for (const RootEntry& r : kRoots)
    {
        if (Fold(root) == Fold(r.name))
            found = &r;
    }
    if (found == nullptr)
    {
        reason = "unknown root key \"" + root + "\"";
        return false;
    }
    // A trailing backslash or a doubled one would make an empty component, and Ensure would then
    // create a key with an empty name.
    if (slash != std::string::npos && (path.back() == '\\' || path.find("\\\\") != std::string::npos))
    {
        reason = "empty key name in the path";
        return false;
    }
    // KeyDepth counts backslashes, so "HKEY_USERS\a\b" lies 2 levels deep.
    if (KeyDepth(path) > kMaxKeyDepth)
    {
        reason = "the key lies " + std::to_string(KeyDepth(path)) + " levels deep; a key lies at most " +
                 std::to_string(kMaxKeyDepth) + " levels below its root";
        return false;
    }
    // The root is rewritten in its canonical spelling: "[hkey_users\Foo]" yields "HKEY_USERS\Foo".
    path = found->name + (slash == std::string::npos ? std::string() : path.substr(slash));
    return true;
}

// Bytes that do not form UTF-8 (the file was edited with a cp1252 editor) are read as cp1252
// characters, so their text survives when the file is written back.
std::string RepairUtf8(const std::string& text)
{
    // True when the n bytes at p are valid UTF-8 that yields exactly chars UTF-16 units.
    const auto decodes = [](const char* p, size_t n, int chars) {
        return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), nullptr, 0) ==
               chars;
    };
    // Text that already decodes as a whole, and empty or oversized text, is returned unchanged.
    if (text.empty() || text.size() > INT_MAX ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                            nullptr, 0) > 0)
        return text;
    std::string out;
    for (size_t pos = 0; pos < text.size();)
    {
        // Grows the slice from 1 to 4 bytes until it decodes as one character; if none does, the
        // single byte at pos is read as cp1252 instead, e.g. a lone 0xE9 between ASCII letters is
        // replaced by its cp1252 character in UTF-8.
        size_t length = 1;
        while (length <= 4 && pos + length <= text.size() && !decodes(text.data() + pos, length, 1))
            ++length;
        if (length <= 4 && pos + length <= text.size())
        {
            out.append(text, pos, length);
            pos += length;
        }
        else
            out += Cp1252ToUtf8(text.substr(pos++, 1));
    }
    return out;
}

} // namespace

// A file saved by a Windows editor may be UTF-16 with a byte-order mark; the parser reads UTF-8.
std::string DecodeFileText(const std::string& raw)
{
    // Only the little-endian byte-order mark FF FE is recognised; any other text goes to
    // RepairUtf8 as UTF-8 that may hold cp1252 bytes.
    if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0xFF ||
        static_cast<unsigned char>(raw[1]) != 0xFE)
        return RepairUtf8(raw);
    std::wstring wide;
    // Reads two-byte little-endian units after the mark; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
    {
        char32_t unit = static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < raw.size())
        {
            const char32_t low =
                static_cast<unsigned char>(raw[i + 2]) | static_cast<unsigned char>(raw[i + 3]) << 8;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        wide += static_cast<wchar_t>(unit);
    }
    if (wide.empty())
        return {};
    // Four output bytes per input unit is more than UTF-8 needs, and a failed conversion yields an
    // empty string.
    std::string out(wide.size() * 4, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Returns the first value whose folded name matches, or nullptr; an empty name finds the default
// value.
Value* Key::FindValue(std::string_view name)
{
    const std::string folded = Fold(name);
    for (Value& v : values)
    {
        if (Fold(v.name) == folded)
            return &v;
    }
    return nullptr;
}

const Value* Key::FindValue(std::string_view name) const
{
    // Forwards to the non-const overload, which changes nothing.
    return const_cast<Key*>(this)->FindValue(name);
}

size_t KeyDepth(std::string_view path)
{
    return static_cast<size_t>(std::count(path.begin(), path.end(), '\\'));
}

std::string Fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
    return out;
}

// The root keys always exist, so a key line under a root never has to create it, and lookups of a
// bare root succeed.
Tree::Tree()
{
    for (const RootEntry& r : kRoots)
        keys[Fold(r.name)].path = r.name;
}

Key* Tree::Find(std::string_view path)
{
    const auto it = keys.find(Fold(path));
    return it == keys.end() ? nullptr : &it->second;
}

const Key* Tree::Find(std::string_view path) const
{
    return const_cast<Tree*>(this)->Find(path);
}

// Creates every missing ancestor as well as the key: "HKEY_USERS\a\b" inserts HKEY_USERS,
// HKEY_USERS\a and HKEY_USERS\a\b as needed. Returns true if at least one was new; existing keys
// keep their stored spelling and values.
bool Tree::Ensure(const std::string& path)
{
    bool created = false;
    size_t end = 0;
    do
    {
        end = path.find('\\', end + 1);
        const std::string prefix = path.substr(0, end);
        // try_emplace leaves an existing entry alone, so the first spelling seen for a folded path
        // is the one kept.
        auto [it, inserted] = keys.try_emplace(Fold(prefix));
        if (inserted)
        {
            it->second.path = prefix;
            created = true;
        }
    } while (end != std::string::npos);
    return created;
}

// Removes only the entry for that exact path; keys below it stay in the tree.
void Tree::Erase(std::string_view path)
{
    keys.erase(Fold(path));
}

// Direct children only: entries starting with the folded path plus a backslash and holding no
// further backslash after that prefix.
std::vector<const Key*> Tree::Children(std::string_view path) const
{
    std::vector<const Key*> out;
    const std::string prefix = Fold(path) + '\\';
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it)
    {
        if (it->first.find('\\', prefix.size()) == std::string::npos)
            out.push_back(&it->second);
    }
    return out;
}

// Compares key by key in iteration order, including the stored spelling and the order of values,
// so the same values added in another order make the trees unequal.
bool Tree::operator==(const Tree& other) const
{
    if (keys.size() != other.keys.size())
        return false;
    for (auto a = keys.begin(), b = other.keys.begin(); a != keys.end(); ++a, ++b)
    {
        if (a->first != b->first || a->second.path != b->second.path ||
            a->second.values.size() != b->second.values.size())
            return false;
        for (size_t i = 0; i < a->second.values.size(); ++i)
        {
            const Value& va = a->second.values[i];
            const Value& vb = b->second.values[i];
            if (va.name != vb.name || va.type != vb.type || va.data != vb.data)
                return false;
        }
    }
    return true;
}

// Returns nullptr for a handle that is not one of the four roots.
const char* RootName(HKEY root)
{
    for (const RootEntry& r : kRoots)
    {
        if (r.handle == root)
            return r.name;
    }
    return nullptr;
}

bool IsRootName(std::string_view path)
{
    for (const RootEntry& r : kRoots)
    {
        if (Fold(path) == Fold(r.name))
            return true;
    }
    return false;
}

Tree ParseRegText(std::string_view text, std::vector<ParseError>& errors)
{
    Tree tree;
    // A UTF-8 byte-order mark would otherwise make the header line fail to match.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string currentPath;
    bool headerSeen = false;
    int lineNo = 0;
    size_t pos = 0;
    // Hands out the next line without its '\n' or trailing '\r', counting lines for error reports;
    // returns false once text is used up.
    const auto nextLine = [&](std::string_view& line)
    {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = end + 1;
        ++lineNo;
        return true;
    };
    std::string_view raw;
    while (nextLine(raw))
    {
        // Errors for a continued line report the line where it started.
        const int startLine = lineNo;
        std::string line(Trim(raw));
        // Long hex lists continue on the next line after a trailing backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               nextLine(raw))
        {
            line.pop_back();
            line += Trim(raw);
        }
        if (line.empty() || line.front() == ';')
            continue;
        const auto fail = [&](std::string reason) { errors.push_back({startLine, std::move(reason)}); };
        // The header is checked against the first non-blank, non-comment line only; when it is
        // wrong the error is recorded and that line is still parsed as a key or value.
        if (!headerSeen)
        {
            headerSeen = true;
            if (line == kHeader)
                continue;
            fail(std::string("the first line must be \"") + kHeader + "\"");
        }
        if (line.front() == '[')
        {
            std::string path;
            std::string reason;
            // Clearing first means values after a rejected key line are reported as outside a key
            // instead of landing in the previous key.
            currentPath.clear();
            if (!ReadSection(line, path, reason))
            {
                fail(reason);
                continue;
            }
            tree.Ensure(path);
            currentPath = path;
            continue;
        }
        if (line.front() != '"' && line.front() != '@')
        {
            fail("not a key, a value or a comment");
            continue;
        }
        Value value;
        std::string_view rest(line);
        if (rest.front() == '@')
        {
            // '@' stands for the default value, whose name stays empty.
            rest.remove_prefix(1);
        }
        else
        {
            if (!ReadQuoted(rest, value.name))
            {
                fail("the value name has no closing quote");
                continue;
            }
            value.name = Utf8ToCp1252(value.name);
            // Names are looked up as C strings: one with a NUL could never be found again.
            if (value.name.find('\0') != std::string::npos)
            {
                fail("a value name must not hold a NUL character");
                continue;
            }
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
        {
            fail("'=' expected after the value name");
            continue;
        }
        std::string reason;
        if (!ReadData(rest.substr(1), value, reason))
        {
            fail(reason);
            continue;
        }
        // Ensure has already created the key for currentPath, so Find fails only when no valid key
        // line has been seen yet.
        Key* key = currentPath.empty() ? nullptr : tree.Find(currentPath);
        if (key == nullptr)
        {
            fail("value outside a key");
            continue;
        }
        // A repeated value name in the same key replaces the earlier value in place, keeping its
        // position.
        if (Value* existing = key->FindValue(value.name))
            *existing = std::move(value);
        else
            key->values.push_back(std::move(value));
    }
    return tree;
}

std::string FormatRegText(const Tree& tree)
{
    std::string out = std::string(kHeader) + "\n\n";
    for (const auto& [folded, key] : tree.keys)
    {
        // Roots are always in the tree, so one without values is skipped; keys without values are
        // still written, so they survive a round trip.
        if (key.values.empty() && IsRootName(key.path))
            continue;
        out += '[' + Cp1252ToUtf8(key.path) + "]\n";
        for (const Value& v : key.values)
        {
            out += v.name.empty() ? std::string("@") : Quote(v.name);
            out += '=';
            // A REG_SZ holding a NUL or a line break fails IsPlainText and falls through to the
            // hex(1) form below.
            if (v.type == REG_SZ && IsPlainText(v.data))
            {
                out +=
                    Quote(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
            }
            else if (v.type == REG_DWORD && v.data.size() == 4)
            {
                char buf[16];
                // The top byte is widened to unsigned before shifting by 24 so the shift cannot
                // reach the sign bit of int.
                std::snprintf(
                    buf, sizeof buf, "dword:%08x",
                    unsigned(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | unsigned(v.data[3]) << 24));
                out += buf;
            }
            else if (v.type == REG_BINARY)
            {
                out += "hex:" + HexList(v.data);
            }
            else
            {
                // Other types (and texts a line cannot hold) keep their stored bytes as they are.
                char buf[24];
                // The type is written in hex, matching the hex(type) form that ReadData reads
                // back.
                std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
                out += buf + HexList(v.data);
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

} // namespace kel::reg
