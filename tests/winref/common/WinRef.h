// The reference harness: cases written once against the Win32 API, built twice from the same source
// (for Windows with mingw-w64, run under an independent Windows-compatible implementation, and
// natively against our platform layer). Each case writes one output: the pixels it drew, or the
// lines it logged (message sequences, what a serial call returned). The Windows build's outputs are
// stored as references; the native build checks its own against them.
//
// A case is a function registered by name:
//
//   WINREF_DRAW(DashedLine, 64, 48) { ...draw on dc... }     // a white 64x48 32-bit DIB section
//   WINREF_CASE(ButtonClick) { log("WM_COMMAND %d", id); }   // lines of text
//   WINREF_TABLE(kReads, RunScript);                         // a case per row of a table
//   WINREF_TABLE(kEveryEdge, DrawEveryEdge);                 // a picture per row (its name, width, height)
//
// Only the Win32 API and the C++ standard library belong in a case: the same text must compile for
// both builds.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace winref
{

// The lines a case logs. Values must not depend on the run: no handles, addresses or times.
class Log
{
public:
    void operator()(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    const std::vector<std::string>& Lines() const
    {
        return lines_;
    }
    // Adds text to the end of a line already logged (a message's result, known after its line).
    void Append(size_t line, const std::string& text)
    {
        if (line < lines_.size())
            lines_[line] += text;
    }

private:
    std::vector<std::string> lines_;
};

using DrawFunction = std::function<void(HDC dc)>;
using LogFunction = std::function<void(Log& log)>;

struct Case
{
    const char* name;
    DrawFunction draw;  // pixel cases
    LogFunction logged; // text cases
    int width;
    int height;
};

// A top-down 32-bit DIB section; *bits points at its pixels, 0x00RRGGBB row by row from the top.
HBITMAP CreateDib32(HDC dc, int width, int height, unsigned** bits);

// Selects a GDI object into a DC for the scope, then selects the old one back and deletes it.
class Selected
{
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected()
    {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

// MoveToEx then LineTo.
inline void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Four coloured bands across the DC (white, black, red, green), to draw over so that raster
// operations show what they do with each colour.
inline void Bands(HDC dc, int width, int height)
{
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(40, 160, 90)};
    for (int i = 0; i < 4; ++i)
    {
        const RECT r{0, height * i / 4, width, height * (i + 1) / 4};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

// Adds a case to the program's list (cases run in the order of their names).
struct Registrar
{
    Registrar(const char* name, DrawFunction draw, int width, int height);
    Registrar(const char* name, LogFunction logged);
    // A table of cases alike: each row is a case named by its `name`, run by run(log, row).
    template <class Row, size_t N> Registrar(const Row (&rows)[N], void (*run)(Log& log, const Row& row))
    {
        for (const Row& row : rows)
            Registrar(row.name, [run, &row](Log& log) { run(log, row); });
    }
    // A table of pictures alike: each row is a case named by its `name`, drawn by draw(dc, row) on a
    // DIB of the row's `width` and `height`.
    template <class Row, size_t N> Registrar(const Row (&rows)[N], void (*draw)(HDC dc, const Row& row))
    {
        for (const Row& row : rows)
            Registrar(
                row.name, [draw, &row](HDC dc) { draw(dc, row); }, row.width, row.height);
    }
};

// The program's entry: `<program> --write DIR [CASE...]` writes each case's output to DIR/CASE.txt;
// `<program> --check REFDIR OUTDIR [--exceptions FILE] [CASE...]` writes them to OUTDIR and checks
// each: a case is the same as its reference REFDIR/CASE.txt, or, when the exceptions file names it
// (lines "CASE reason"), the same as the layer's own output stored beside the reference,
// REFDIR/CASE.layer.txt, which must differ from the reference (the difference is the exception).
// Prints a verdict per case, and for a difference how many pixels and which share (with a picture
// EXPECTED | OURS | DIFF in OUTDIR/CASE.diff.bmp) or a unified diff. Exit code 0 when every case
// checked out; `--list` prints the names. An exception that names no case or gives no reason, and
// a stored layer output of no case, fail the check before any case runs.
int Main(int argc, char** argv);

} // namespace winref

#define WINREF_DRAW(name, width, height)                                                                     \
    static void winref_draw_##name(HDC dc);                                                                  \
    static const ::winref::Registrar winref_reg_##name(#name, &winref_draw_##name, width, height);           \
    static void winref_draw_##name([[maybe_unused]] HDC dc)

#define WINREF_TABLE(rows, run) static const ::winref::Registrar winref_table_##rows(rows, run)

#define WINREF_CASE(name)                                                                                    \
    static void winref_case_##name(::winref::Log& log);                                                      \
    static const ::winref::Registrar winref_reg_##name(#name, &winref_case_##name);                          \
    static void winref_case_##name([[maybe_unused]] ::winref::Log& log)
