// The harness's runner: the case list, the outputs' text form, and the comparison with references.
#include "WinRef.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace winref
{

namespace
{

std::vector<Case>& Cases()
{
    static std::vector<Case> cases;
    return cases;
}

using Lines = std::vector<std::string>;

// Pixels as text: "pixels W H", "palette N", N colours as RRGGBB, then one line per row of runs
// "INDEX" or "INDEX*COUNT". Small, diffable, and read back here without an image library.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned> rgb; // 0xRRGGBB, row by row from the top
};

Lines PixelLines(const Pixels& p)
{
    std::map<unsigned, int> index;
    std::vector<unsigned> palette;
    for (unsigned c : p.rgb)
        if (index.emplace(c, static_cast<int>(palette.size())).second)
            palette.push_back(c);
    Lines out;
    char text[64];
    std::snprintf(text, sizeof text, "pixels %d %d", p.width, p.height);
    out.emplace_back(text);
    std::snprintf(text, sizeof text, "palette %d", static_cast<int>(palette.size()));
    out.emplace_back(text);
    for (unsigned c : palette)
    {
        std::snprintf(text, sizeof text, "%06X", c);
        out.emplace_back(text);
    }
    for (int y = 0; y < p.height; ++y)
    {
        std::string row;
        const unsigned* line = p.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(p.width);
        for (int x = 0; x < p.width;)
        {
            int run = 1;
            while (x + run < p.width && line[x + run] == line[x])
                ++run;
            if (!row.empty())
                row += ' ';
            if (run == 1)
                std::snprintf(text, sizeof text, "%d", index[line[x]]);
            else
                std::snprintf(text, sizeof text, "%d*%d", index[line[x]], run);
            row += text;
            x += run;
        }
        out.push_back(row);
    }
    return out;
}

bool ParsePixels(const Lines& lines, Pixels& p)
{
    int colours = 0;
    if (lines.size() < 2 || std::sscanf(lines[0].c_str(), "pixels %d %d", &p.width, &p.height) != 2 ||
        std::sscanf(lines[1].c_str(), "palette %d", &colours) != 1 || p.width <= 0 || p.height <= 0 ||
        p.width > 4096 || p.height > 4096 || colours < 0 ||
        lines.size() != 2 + static_cast<size_t>(colours) + static_cast<size_t>(p.height))
        return false;
    std::vector<unsigned> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(
            static_cast<unsigned>(std::strtoul(lines[2 + static_cast<size_t>(i)].c_str(), nullptr, 16)));
    for (int y = 0; y < p.height; ++y)
    {
        const char* s = lines[2 + static_cast<size_t>(colours) + static_cast<size_t>(y)].c_str();
        int filled = 0;
        while (*s)
        {
            char* end = nullptr;
            const long i = std::strtol(s, &end, 10);
            if (end == s || i < 0 || i >= colours)
                return false;
            long run = 1;
            s = end;
            if (*s == '*')
            {
                run = std::strtol(s + 1, &end, 10);
                s = end;
            }
            if (run < 1 || filled + run > p.width)
                return false;
            p.rgb.insert(p.rgb.end(), static_cast<size_t>(run), palette[static_cast<size_t>(i)]);
            filled += static_cast<int>(run);
            while (*s == ' ')
                ++s;
        }
        if (filled != p.width)
            return false;
    }
    return true;
}

Lines Run(const Case& c)
{
    if (c.logged)
    {
        Log log;
        c.logged(log);
        return log.Lines();
    }
    // A white top-down 32-bit DIB section selected into a memory DC: the case draws on it as it is.
    HDC dc = CreateCompatibleDC(nullptr);
    unsigned* bits = nullptr;
    HBITMAP bitmap = CreateDib32(dc, c.width, c.height, &bits);
    Pixels p;
    if (!dc || !bitmap || !bits)
    {
        std::fprintf(stderr, "%s: no DIB section\n", c.name);
        return {"no DIB section"};
    }
    std::memset(bits, 0xFF, static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    c.draw(dc);
    GdiFlush();
    p.width = c.width;
    p.height = c.height;
    for (int i = 0; i < c.width * c.height; ++i)
        p.rgb.push_back(bits[i] & 0xFFFFFFu);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return PixelLines(p);
}

std::string PathOf(const std::string& dir, const char* name)
{
    return dir + "/" + name + ".txt";
}

// The layer's own output of an excepted case, kept beside its reference.
std::string LayerPathOf(const std::string& dir, const char* name)
{
    return dir + "/" + name + ".layer.txt";
}

bool WriteLines(const std::string& path, const Lines& lines)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (const auto& line : lines)
        std::fprintf(f, "%s\n", line.c_str());
    return std::fclose(f) == 0;
}

bool ReadLines(const std::string& path, Lines& lines)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string line;
    for (int ch; (ch = std::fgetc(f)) != EOF;)
    {
        if (ch == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (ch != '\r')
            line += static_cast<char>(ch);
    }
    if (!line.empty())
        lines.push_back(line);
    std::fclose(f);
    return true;
}

// A unified diff of two line lists (longest common subsequence; the outputs are short).
void PrintDiff(const Lines& a, const Lines& b, const char* aName)
{
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<unsigned>> l(n + 1, std::vector<unsigned>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    struct Op
    {
        char kind;
        const std::string* text;
    };
    std::vector<Op> ops;
    size_t i = 0, j = 0;
    while (i < n || j < m)
    {
        if (i < n && j < m && a[i] == b[j])
            ops.push_back({' ', &a[i++]}), ++j;
        else if (i < n && (j == m || l[i + 1][j] >= l[i][j + 1]))
            ops.push_back({'-', &a[i++]});
        else
            ops.push_back({'+', &b[j++]});
    }
    std::printf("  --- %s\n  +++ ours\n", aName);
    const size_t context = 2;
    bool skipped = false, shown = false;
    for (size_t k = 0; k < ops.size(); ++k)
    {
        bool changeNear = false;
        for (size_t d = k >= context ? k - context : 0; d < ops.size() && d <= k + context; ++d)
            changeNear = changeNear || ops[d].kind != ' ';
        if (!changeNear)
        {
            skipped = true;
            continue;
        }
        if (skipped && shown)
            std::printf("  @@\n");
        std::printf("  %c%s\n", ops[k].kind, ops[k].text->c_str());
        skipped = false;
        shown = true;
    }
}

void PutLe(FILE* f, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

// REF | OURS | DIFF (differing pixels red on grey), each scaled up so single pixels show.
void WriteDiffPicture(const std::string& path, const Pixels& ref, const Pixels& ours)
{
    const int scale = std::max(1, std::min(8, 256 / std::max(ref.width, ref.height)));
    const int w = ref.width * scale, h = ref.height * scale, gap = 4;
    const int total = 3 * w + 2 * gap;
    std::vector<unsigned> image(static_cast<size_t>(total) * static_cast<size_t>(h), 0x404040u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t s = static_cast<size_t>(y / scale) * static_cast<size_t>(ref.width) +
                             static_cast<size_t>(x / scale);
            const unsigned r = ref.rgb[s], o = ours.rgb[s];
            unsigned* row = image.data() + static_cast<size_t>(y) * static_cast<size_t>(total);
            row[x] = r;
            row[w + gap + x] = o;
            row[2 * (w + gap) + x] = r == o ? 0xC0C0C0u : 0xFF0000u;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    const unsigned stride = (static_cast<unsigned>(total) * 3u + 3u) & ~3u;
    const unsigned size = 54u + stride * static_cast<unsigned>(h);
    std::fputs("BM", f);
    PutLe(f, size, 4), PutLe(f, 0, 4), PutLe(f, 54, 4);
    PutLe(f, 40, 4), PutLe(f, static_cast<unsigned>(total), 4), PutLe(f, static_cast<unsigned>(h), 4);
    PutLe(f, 1, 2), PutLe(f, 24, 2), PutLe(f, 0, 4), PutLe(f, stride * static_cast<unsigned>(h), 4);
    PutLe(f, 2835, 4), PutLe(f, 2835, 4), PutLe(f, 0, 4), PutLe(f, 0, 4);
    for (int y = h; y-- > 0;)
    {
        for (int x = 0; x < total; ++x)
            PutLe(f, image[static_cast<size_t>(y) * static_cast<size_t>(total) + static_cast<size_t>(x)], 3);
        for (unsigned pad = static_cast<unsigned>(total) * 3u; pad < stride; ++pad)
            std::fputc(0, f);
    }
    std::fclose(f);
}

// How far two outputs of one case differ, for a verdict's line: "N of M pixels (P%)" with the
// picture WANT | OURS | DIFF written to `picture`, or "" for text (the caller prints the diff).
std::string Difference(const Case& c, const Lines& want, const Lines& ours, const std::string& picture)
{
    Pixels w, o;
    if (!c.draw || !ParsePixels(want, w) || !ParsePixels(ours, o) || w.width != o.width ||
        w.height != o.height)
        return "";
    size_t differ = 0;
    for (size_t i = 0; i < w.rgb.size(); ++i)
        differ += w.rgb[i] != o.rgb[i];
    if (!picture.empty())
        WriteDiffPicture(picture, w, o);
    char text[96];
    std::snprintf(text, sizeof text, "%zu of %zu pixels (%.1f%%)", differ, w.rgb.size(),
                  100.0 * static_cast<double>(differ) / static_cast<double>(w.rgb.size()));
    return text;
}

// Prints how `ours` differs from what was expected of it (`wantName`: the reference or the stored
// layer output): pixels with a picture in outDir, lines as a unified diff.
void PrintDiffers(const Case& c, const char* wantName, const Lines& want, const Lines& ours,
                  const std::string& outDir)
{
    const std::string picture = outDir + "/" + c.name + ".diff.bmp";
    const std::string pixels = Difference(c, want, ours, picture);
    if (!pixels.empty())
    {
        std::printf("%-40s DIFFERS from its %s: %s, %s\n", c.name, wantName, pixels.c_str(), picture.c_str());
        return;
    }
    std::printf("%-40s DIFFERS from its %s:\n", c.name, wantName);
    PrintDiff(want, ours, wantName);
}

// Checks one case's output; prints the verdict. A case without an exception is the reference; an
// excepted one is its stored layer output, which differs from the reference (that difference is
// the exception) and, for a picture, is one of the case's size.
enum class Verdict
{
    Same,
    Excepted,
    Failed
};

Verdict Check(const Case& c, const Lines& ref, const Lines& ours, const std::string* reason,
              const Lines* layer, const std::string& layerPath, const std::string& outDir)
{
    if (!reason)
    {
        if (layer)
        {
            std::printf("%-40s STORED LAYER OUTPUT but no exception: remove %s\n", c.name, layerPath.c_str());
            return Verdict::Failed;
        }
        if (ref == ours)
        {
            std::printf("%-40s same\n", c.name);
            return Verdict::Same;
        }
        PrintDiffers(c, "reference", ref, ours, outDir);
        return Verdict::Failed;
    }
    if (!layer)
    {
        std::printf("%-40s NO LAYER OUTPUT: an excepted case keeps the layer's own output in %s (look at "
                    "%s/%s.txt, then copy it there)\n",
                    c.name, layerPath.c_str(), outDir.c_str(), c.name);
        return Verdict::Failed;
    }
    if (*layer == ref)
    {
        std::printf("%-40s the stored layer output is the reference: the exception and %s can go\n", c.name,
                    layerPath.c_str());
        return Verdict::Failed;
    }
    Pixels r, l;
    if (c.draw && (!ParsePixels(ref, r) || !ParsePixels(*layer, l) || r.width != c.width ||
                   r.height != c.height || l.width != c.width || l.height != c.height))
    {
        std::printf("%-40s the reference or the stored layer output is no %dx%d picture\n", c.name, c.width,
                    c.height);
        return Verdict::Failed;
    }
    if (*layer != ours)
    {
        PrintDiffers(c, "stored layer output", *layer, ours, outDir);
        if (ours == ref)
            std::printf("  (now the same as the reference: the exception and %s can go)\n",
                        layerPath.c_str());
        return Verdict::Failed;
    }
    const std::string pixels = Difference(c, ref, *layer, "");
    std::printf("%-40s as stored, excepted (%s from the reference): %s\n", c.name,
                pixels.empty() ? "lines differ" : pixels.c_str(), reason->c_str());
    return Verdict::Excepted;
}

// Whether `name` is a case: one of this program's, or one of another area's, known by its reference
// in a folder beside `refDir` (every area's references stand side by side, sharing one exceptions file).
bool IsCase(const std::string& name, const std::vector<Case>& cases, const std::string& refDir)
{
    if (std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return name == c.name; }))
        return true;
    std::error_code error;
    const std::filesystem::path areas = std::filesystem::path(refDir + "/").parent_path().parent_path();
    for (const auto& area : std::filesystem::directory_iterator(areas, error))
        if (area.is_directory(error) &&
            std::filesystem::is_regular_file(area.path() / (name + ".txt"), error))
            return true;
    return false;
}

// The exceptions file's lines "CASE reason", comments (#) and blank lines aside. A line that names
// no case, or gives no reason, is refused with what to mend; false when any was.
bool ReadExceptions(const std::string& path, const std::vector<Case>& cases, const std::string& refDir,
                    std::map<std::string, std::string>& out)
{
    if (path.empty())
        return true;
    Lines lines;
    if (!ReadLines(path, lines))
    {
        std::printf("%s: cannot read the exceptions file\n", path.c_str());
        return false;
    }
    bool whole = true;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const size_t reason = space == std::string::npos ? line.size() : line.find_first_not_of(' ', space);
        if (name.empty() || !IsCase(name, cases, refDir))
        {
            std::printf("%s:%zu: the exception \"%s\" names no case (none of this program's, no reference "
                        "%s.txt beside %s): correct the name or remove the line\n",
                        path.c_str(), i + 1, name.c_str(), name.c_str(), refDir.c_str());
            whole = false;
        }
        else if (reason == std::string::npos || reason == line.size())
        {
            std::printf("%s:%zu: the exception for %s gives no reason: say after the name, on the same line, "
                        "why the case differs from its reference\n",
                        path.c_str(), i + 1, name.c_str());
            whole = false;
        }
        else
            out[name] = line.substr(reason);
    }
    return whole;
}

// A stored layer output must belong to one of the cases: one left behind when a case was renamed or
// removed is refused with what to mend; false when any was.
bool CheckLayerOutputs(const std::string& refDir, const std::vector<Case>& cases)
{
    static const std::string suffix = ".layer.txt";
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(refDir, error))
    {
        const std::string file = entry.path().filename().string();
        if (file.size() > suffix.size() &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    bool whole = true;
    for (const auto& name : names)
        if (std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return name == c.name; }))
        {
            std::printf("%s: a stored layer output of no case: remove it, or name it after its case\n",
                        LayerPathOf(refDir, name.c_str()).c_str());
            whole = false;
        }
    return whole;
}

int Usage()
{
    std::fprintf(stderr, "usage: winref --list | --write DIR [CASE...] | --check REFDIR OUTDIR [--exceptions "
                         "FILE] [CASE...]\n");
    return 2;
}

} // namespace

void Log::operator()(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines_.emplace_back(text);
}

HBITMAP CreateDib32(HDC dc, int width, int height, unsigned** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<unsigned*>(pixels);
    return bitmap;
}

Registrar::Registrar(const char* name, DrawFunction draw, int width, int height)
{
    Cases().push_back({name, draw, nullptr, width, height});
}

Registrar::Registrar(const char* name, LogFunction logged)
{
    Cases().push_back({name, nullptr, logged, 0, 0});
}

int Main(int argc, char** argv)
{
    std::vector<Case> cases = Cases();
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return std::strcmp(a.name, b.name) < 0; });
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0)
    {
        for (const auto& c : cases)
            std::printf("%s\n", c.name);
        return 0;
    }
    const bool check = argc >= 4 && std::strcmp(argv[1], "--check") == 0;
    const bool write = argc >= 3 && std::strcmp(argv[1], "--write") == 0;
    if (!check && !write)
        return Usage();
    const std::string refDir = check ? argv[2] : "";
    const std::string outDir = check ? argv[3] : argv[2];
    int next = check ? 4 : 3;
    std::string exceptionsPath;
    if (check && next < argc && std::strcmp(argv[next], "--exceptions") == 0)
    {
        if (next + 1 >= argc)
            return Usage();
        exceptionsPath = argv[next + 1];
        next += 2;
    }
    const std::vector<std::string> only(argv + next, argv + argc);
    CreateDirectoryA(outDir.c_str(), nullptr);
    std::map<std::string, std::string> exceptions;
    if (check)
    {
        // Both checked before any case runs, so every fault of the two shows at once.
        const bool read = ReadExceptions(exceptionsPath, cases, refDir, exceptions);
        if (!CheckLayerOutputs(refDir, cases) || !read)
        {
            std::printf("the exceptions and stored layer outputs are refused: mend them as said above\n");
            return 1;
        }
    }

    int same = 0, excepted = 0, failed = 0;
    for (const auto& c : cases)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end())
            continue;
        const Lines ours = Run(c);
        if (!WriteLines(PathOf(outDir, c.name), ours))
        {
            std::printf("%-40s cannot write %s\n", c.name, PathOf(outDir, c.name).c_str());
            ++failed;
            continue;
        }
        if (!check)
            continue;
        Lines ref;
        if (!ReadLines(PathOf(refDir, c.name), ref))
        {
            std::printf("%-40s NO REFERENCE (%s)\n", c.name, PathOf(refDir, c.name).c_str());
            ++failed;
            continue;
        }
        const auto exception = exceptions.find(c.name);
        const std::string layerPath = LayerPathOf(refDir, c.name);
        Lines layer;
        const bool stored = ReadLines(layerPath, layer);
        switch (Check(c, ref, ours, exception == exceptions.end() ? nullptr : &exception->second,
                      stored ? &layer : nullptr, layerPath, outDir))
        {
        case Verdict::Same:
            ++same;
            break;
        case Verdict::Excepted:
            ++excepted;
            break;
        case Verdict::Failed:
            ++failed;
            break;
        }
    }
    std::fflush(stdout);
    if (check)
        std::printf("%d same, %d excepted and as stored, %d failed\n", same, excepted, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace winref
