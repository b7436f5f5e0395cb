// Text boxes: background rectangles, alignment about the reference point, DrawText's placement and
// measuring. Glyphs differ with the fonts at hand, so these cases draw blanks and opaque boxes and
// log where the boxes land measured against the font's own extents.
#include "WinRef.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// A white 32-bit DIB section in a memory DC of its own, for cases that look at what they drew.
class Canvas
{
public:
    Canvas(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr))
    {
        bitmap_ = winref::CreateDib32(dc_, width, height, &bits_);
        old_ = SelectObject(dc_, bitmap_);
        Clear();
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    void Clear()
    {
        GdiFlush();
        std::memset(bits_, 0xFF, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    }
    // The box around every pixel that is no longer white; empty when nothing was drawn.
    RECT Drawn() const
    {
        GdiFlush();
        RECT box{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if ((bits_[y * width_ + x] & 0xFFFFFFu) != 0xFFFFFFu)
                {
                    box.left = x < box.left ? x : box.left;
                    box.top = y < box.top ? y : box.top;
                    box.right = x + 1 > box.right ? x + 1 : box.right;
                    box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
                }
        if (box.right == 0)
            box = RECT{0, 0, 0, 0};
        return box;
    }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    unsigned* bits_ = nullptr;
};

// Two blanks: nothing but the background box, and an even width so that centring is exact.
const char blanks[] = "  ";

struct Metrics
{
    int cx;      // width of the blanks
    int height;  // cell height
    int ascent;
};

Metrics Measure(HDC dc)
{
    SIZE size{};
    GetTextExtentPoint32(dc, blanks, 2, &size);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return {static_cast<int>(size.cx), static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAscent)};
}

// A height in lines of the font's height, and what is left over.
std::string Lines(int height, int lineHeight)
{
    char text[48];
    const int rest = height % lineHeight;
    if (rest == 0)
        std::snprintf(text, sizeof text, "%d lines", height / lineHeight);
    else
        std::snprintf(text, sizeof text, "%d lines %+d", height / lineHeight, rest);
    return text;
}

// Logs where the box in `drawn` lies against where it should by the font's extents (0 = as expected).
void LogBox(winref::Log& log, const char* what, const RECT& drawn, const RECT& expected)
{
    log("%s: left %+ld top %+ld right %+ld bottom %+ld", what, static_cast<long>(drawn.left - expected.left),
        static_cast<long>(drawn.top - expected.top), static_cast<long>(drawn.right - expected.right),
        static_cast<long>(drawn.bottom - expected.bottom));
}

HFONT ScalableFont()
{
    return CreateFont(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

} // namespace

// Opaque rectangles with no text: how a chart clears its background.
WINREF_DRAW(TextOpaqueRects, 48, 32)
{
    SetBkColor(dc, RGB(0, 128, 255));
    RECT a{2, 2, 20, 14};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &a, nullptr, 0, nullptr);
    SetBkColor(dc, RGB(200, 0, 0));
    RECT b{22, 3, 23, 30};
    ExtTextOut(dc, 30, 30, ETO_OPAQUE, &b, "", 0, nullptr);
    SetBkColor(dc, RGB(0, 160, 0));
    RECT c{25, 2, 46, 12};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &c, nullptr, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(0, 0, 0));
    RECT d{4, 17, 20, 29};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &d, nullptr, 0, nullptr);
    SetBkColor(dc, RGB(200, 200, 0));
    RECT empty{30, 20, 30, 28};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &empty, nullptr, 0, nullptr);
}

// The opaque rectangle is logical: mapped like any other shape.
WINREF_DRAW(TextOpaqueRectMapped, 48, 32)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 37, -29, nullptr);
    SetViewportOrgEx(dc, 4, 30, nullptr);
    SetBkColor(dc, RGB(0, 128, 255));
    RECT a{5, 5, 55, 45};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &a, nullptr, 0, nullptr);
    SetBkColor(dc, RGB(200, 0, 0));
    RECT b{60, 50, 110, 90};
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &b, "", 0, nullptr);
}

// The background box of TextOut about its reference point, for each alignment, in both modes.
WINREF_CASE(TextAlignBoxes)
{
    const UINT horizontal[] = {TA_LEFT, TA_CENTER, TA_RIGHT};
    const UINT vertical[] = {TA_TOP, TA_BASELINE, TA_BOTTOM};
    const char* hName[] = {"left", "center", "right"};
    const char* vName[] = {"top", "baseline", "bottom"};
    for (int pass = 0; pass < 2; ++pass)
    {
        Canvas canvas(160, 100);
        HDC dc = canvas.Dc();
        HFONT font = pass ? ScalableFont() : nullptr;
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        log(pass ? "a scalable font" : "the DC's own font");
        const Metrics m = Measure(dc);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        const int x = 80, y = 50;
        for (int h = 0; h < 3; ++h)
            for (int v = 0; v < 3; ++v)
            {
                canvas.Clear();
                log("previous align %u", SetTextAlign(dc, horizontal[h] | vertical[v]));
                TextOut(dc, x, y, blanks, 2);
                const int left = x - h * m.cx / 2;
                const int top = v == 0 ? y : v == 1 ? y - m.ascent : y - m.height;
                char what[64];
                std::snprintf(what, sizeof what, "%s %s", hName[h], vName[v]);
                LogBox(log, what, canvas.Drawn(), RECT{left, top, left + m.cx, top + m.height});
            }
        canvas.Clear();
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOut(dc, x, y, blanks, 2);
        const RECT none = canvas.Drawn();
        log("transparent blanks draw nothing: %d", none.right == 0);
        SetTextAlign(dc, TA_LEFT | TA_TOP | TA_UPDATECP);
        MoveToEx(dc, 10, 20, nullptr);
        TextOut(dc, 500, 500, blanks, 2);
        TextOut(dc, 500, 500, blanks, 1);
        POINT cp{};
        GetCurrentPositionEx(dc, &cp);
        log("current position moved by the text: %+ld %+ld", static_cast<long>(cp.x - 10 - m.cx - m.cx / 2),
            static_cast<long>(cp.y - 20));
        SetTextAlign(dc, TA_RIGHT | TA_TOP | TA_UPDATECP);
        MoveToEx(dc, 100, 20, nullptr);
        TextOut(dc, 0, 0, blanks, 2);
        GetCurrentPositionEx(dc, &cp);
        log("right-aligned current position moves left: %+ld", static_cast<long>(cp.x - 100 + m.cx));
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        if (font)
        {
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
}

// ExtTextOut's rectangle with ETO_CLIPPED cuts the background box; with ETO_OPAQUE it fills it all.
WINREF_CASE(TextClippedBoxes)
{
    Canvas canvas(160, 100);
    HDC dc = canvas.Dc();
    const Metrics m = Measure(dc);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 0));
    const RECT r{40, 30, 40 + m.cx / 2, 30 + m.height / 2};
    ExtTextOut(dc, 40, 30, ETO_CLIPPED, &r, blanks, 2, nullptr);
    LogBox(log, "clipped", canvas.Drawn(), r);
    canvas.Clear();
    ExtTextOut(dc, 40, 30, 0, &r, blanks, 2, nullptr);
    LogBox(log, "not clipped", canvas.Drawn(), RECT{40, 30, 40 + m.cx, 30 + m.height});
    canvas.Clear();
    const RECT wide{20, 20, 140, 90};
    ExtTextOut(dc, 40, 30, ETO_OPAQUE | ETO_CLIPPED, &wide, blanks, 2, nullptr);
    LogBox(log, "opaque and clipped", canvas.Drawn(), wide);
    canvas.Clear();
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, 40, 30, ETO_OPAQUE, &wide, blanks, 2, nullptr);
    LogBox(log, "opaque, transparent mode", canvas.Drawn(), wide);
}

// DrawText's placement of one line in its rectangle, for the alignments tables and legends use.
WINREF_CASE(TextDrawTextPlacement)
{
    Canvas canvas(200, 120);
    HDC dc = canvas.Dc();
    const Metrics m = Measure(dc);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 0));
    struct Placement
    {
        const char* name;
        UINT format;
    };
    const Placement placements[] = {
        {"left top", DT_LEFT | DT_TOP | DT_SINGLELINE},
        {"center vcenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {"right vcenter", DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {"right bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE},
        {"center bottom, not single line", DT_CENTER | DT_BOTTOM},
        {"vcenter, not single line", DT_VCENTER},
    };
    // Rectangle heights leaving an even and an odd number of spare rows, and spare columns likewise.
    for (int spare = 0; spare < 2; ++spare)
        for (const Placement& p : placements)
        {
            canvas.Clear();
            RECT r{20, 10, 20 + m.cx + 31 + spare, 10 + m.height + 21 + spare};
            const RECT given = r;
            const int height = DrawText(dc, blanks, -1, &r, p.format);
            const bool single = (p.format & DT_SINGLELINE) != 0;
            const int w = given.right - given.left, h = given.bottom - given.top;
            const int left = given.left + ((p.format & DT_CENTER) ? (w - m.cx) / 2 : (p.format & DT_RIGHT) ? w - m.cx : 0);
            const int top = given.top + (!single ? 0 : (p.format & DT_VCENTER) ? (h - m.height) / 2
                                                    : (p.format & DT_BOTTOM) ? h - m.height : 0);
            char what[96];
            std::snprintf(what, sizeof what, "%s, %s spare", p.name, spare ? "odd" : "even");
            LogBox(log, what, canvas.Drawn(), RECT{left, top, left + m.cx, top + m.height});
            log("  returned height %+d, rectangle kept %d", height - m.height, std::memcmp(&r, &given, sizeof r) == 0);
        }
    // Text larger than the rectangle: clipped to it, unless DT_NOCLIP; centred with an odd number of
    // rows missing, the extra row above.
    const char many[] = "                ";
    SIZE size{};
    GetTextExtentPoint32(dc, many, 16, &size);
    const int rows = m.height % 2 ? 6 : 5;
    for (UINT noclip : {0u, static_cast<UINT>(DT_NOCLIP)})
    {
        canvas.Clear();
        RECT r{60, 40, 80, 40 + rows};
        const RECT given = r;
        DrawText(dc, many, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | noclip);
        const int left = 70 - static_cast<int>(size.cx) / 2, top = 40 - (m.height - rows + 1) / 2;
        LogBox(log, noclip ? "larger, not clipped" : "larger, clipped", canvas.Drawn(),
               noclip ? RECT{left, top, left + static_cast<int>(size.cx), top + m.height} : given);
    }
}

// DT_CALCRECT measures without drawing: the rectangle grows or shrinks to the text.
WINREF_CASE(TextDrawTextCalcRect)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        Canvas canvas(200, 120);
        HDC dc = canvas.Dc();
        HFONT font = pass ? ScalableFont() : nullptr;
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        log(pass ? "a scalable font" : "the DC's own font");
        const Metrics m = Measure(dc);
        // Room for "ab cd" and a blank after it, not for "efgh" as well.
        SIZE line{};
        GetTextExtentPoint32(dc, "ab cd ", 6, &line);
        struct Measured
        {
            const char* name;
            const char* text;
            UINT format;
            int width;      // given width (the rectangle's right is left + width)
            int textWidth;  // width expected
        };
        const Measured cases[] = {
            {"single line", blanks, DT_SINGLELINE, 500, m.cx},
            {"single line, narrow rectangle", blanks, DT_SINGLELINE, 1, m.cx},
            {"three lines", "  \n  \n  ", 0, 500, m.cx},
            {"three lines, single line flag", "  \n  \n  ", DT_SINGLELINE, 500, -1},
            {"carriage return and line feed", "  \r\n  ", 0, 500, m.cx},
            {"trailing line feed", "  \n", 0, 500, m.cx},
            {"two trailing line feeds", "  \n\n", 0, 500, m.cx},
            {"word break", "ab cd efgh", DT_WORDBREAK, static_cast<int>(line.cx) + 2, -1},
            {"word break, wide", "ab cd efgh", DT_WORDBREAK, 1000, -1},
            {"empty", "", 0, 500, 0},
            {"empty, single line", "", DT_SINGLELINE, 500, 0},
        };
        for (const Measured& c : cases)
        {
            RECT r{10, 20, 10 + c.width, 25};
            const int height = DrawText(dc, c.text, -1, &r, c.format | DT_CALCRECT);
            char width[32] = "-";
            if (c.textWidth >= 0)
                std::snprintf(width, sizeof width, "%+ld", static_cast<long>(r.right - r.left - c.textWidth));
            log("%s: left %ld top %ld width %s, height %s, returned %s", c.name, static_cast<long>(r.left),
                static_cast<long>(r.top), width, Lines(r.bottom - r.top, m.height).c_str(),
                Lines(height, m.height).c_str());
        }
        log("nothing drawn: %d", canvas.Drawn().right == 0);
        if (font)
        {
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
}
