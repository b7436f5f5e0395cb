// Object parameter dialogs: axis, plot, high-low-close, bars, axis labels, arrow, line and graph
// layout. Each dialog edits a copy and writes it back only on OK; each runs once at a time.
#include "PlotkitInternal.h"
#include "res/resource.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plotkit
{
namespace
{

// Size of the text buffers for number fields. Edit limits use one less so that the typed text and
// its terminator fit.
constexpr int kNumberText = 32;
// Most characters the last-label text box accepts. The buffers that carry its text are one byte
// longer.
constexpr int kLastTextMax = 9;
// Count of colour names loaded from consecutive string resources starting at IDS_COLOR_FIRST. A
// palette combo's item index is therefore the palette index itself.
constexpr int kPaletteNames = 20;

// Busy flags, one a dialog.
struct Busy
{
    // Each flag is set in its dialog's WM_INITDIALOG and cleared by EndBusy when that dialog ends.
    // While a flag is set, a second WM_INITDIALOG for the same dialog is refused through
    // RefuseDialog, and WM_COMMAND is ignored once it is clear.
    bool axis = false, plot = false, hiLoClose = false, bars = false, labels = false, arrow = false,
         linePar = false, graphPar = false;
};
// The static is created on first use. Every dialog procedure reaches the one shared set of flags
// through this call.
Busy& Flags()
{
    static Busy busy;
    return busy;
}

// ---- Shared helpers -----------------------------------------------------------------------------

void FillPalette(HWND dialog, int id, int selected)
{
    // The combo is reset first so that refilling it does not duplicate the names.
    SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kPaletteNames; ++i)
        SendDlgItemMessage(
            dialog, id, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(LoadText(static_cast<UINT>(IDS_COLOR_FIRST + i)).c_str()));
    // A selection outside 0-19, such as -1, leaves the combo with nothing chosen. Selection then
    // reads -1, and callers apply nothing.
    if (selected >= 0 && selected < kPaletteNames)
        SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Returns -1 when no item is chosen, so callers can test for `>= 0` before applying a value.
int Selection(HWND dialog, int id)
{
    const LRESULT sel = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : static_cast<int>(sel);
}

// Item i holds resource first+i. A selected index maps back by adding an offset: the plot-kind
// list starts at kind 3, so index 4 means kind 7.
void AddStrings(HWND dialog, int id, UINT first, int count)
{
    SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(LoadText(first + static_cast<UINT>(i)).c_str()));
}

// What a drop-down combo box shows (a chosen item shows in its edit field); empty is not applied.
std::string ComboText(HWND dialog, int id)
{
    // GetDlgItemText cuts longer text to 31 characters plus the terminator.
    char text[kNumberText] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// A number field: false when it is empty (nothing is applied then).
bool ReadReal(HWND dialog, int id, float* value)
{
    // The extra byte is there because CheckReal writes a terminator at index kNumberText, one past
    // what GetDlgItemText can fill.
    char text[kNumberText + 1] = {};
    GetDlgItemText(dialog, id, text, kNumberText);
    if (text[0] == 0)
        return false;
    *value = CheckReal(text, kNumberText);
    // Infinite or NaN results count as unreadable. *value has been overwritten by then, so callers
    // pass a scratch variable, not the field they keep.
    return std::isfinite(*value);
}

// Reads a number and rounds it to the nearest integer: 2.6 gives 3, and -2.5 gives -3 because
// lround rounds halves away from zero. Magnitudes above 1e6 are rejected so the int conversion
// stays in range. On false *value is untouched, so callers preload it with the current value.
bool ReadInt(HWND dialog, int id, int* value)
{
    float v = 0;
    if (!ReadReal(dialog, id, &v) || std::fabs(v) > 1e6f)
        return false;
    *value = static_cast<int>(std::lround(v));
    return true;
}

void ShowReal(HWND dialog, int id, float value)
{
    SetDlgItemText(dialog, id, ftoa(value, 6, 4));
}

void LimitEdit(HWND dialog, int id, int limit)
{
    SendDlgItemMessage(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void LimitCombo(HWND dialog, int id, int limit)
{
    SendDlgItemMessage(dialog, id, CB_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void Enable(HWND dialog, int id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Remove(HWND dialog, int id)
{
    // Destroys a dialog control. Does nothing if the control is already absent, so the same id can
    // be removed twice.
    if (HWND item = GetDlgItem(dialog, id))
        DestroyWindow(item);
}

// Ends a dialog with `result` (0: it stays open), clearing its busy flag first; WM_COMMAND's answer.
INT_PTR EndBusy(HWND dialog, bool& busy, INT_PTR result)
{
    // A result of 0 means the command was handled and the dialog stays open. Any other result ends
    // it. The return is TRUE in every case, which tells the dialog manager the WM_COMMAND was
    // processed. The flag is cleared before EndDialog, so the same dialog can be opened again as
    // soon as DialogBoxParam returns; EditCurve relies on this when it reopens a dialog in its
    // loop.
    if (result)
    {
        busy = false;
        EndDialog(dialog, result);
    }
    return TRUE;
}

// The line dialog nested in another one; the focus returns to OK after it.
int RunLinePar(HWND dialog, LineDesc* line)
{
    // *line changes only if the nested dialog ends with OK, because AcceptLinePar copies its
    // working line to the caller at that point. Callers here ignore the result.
    const int result =
        DisplayDialogBoxParam(WGLineParDlgProc, "LINEPAR", dialog, reinterpret_cast<LPARAM>(line));
    WGSetOKCursor(dialog);
    return result;
}

// The graph and number of an object given by its memory handle.
bool FindOwner(HGLOBAL handle, GrDesc** graph, int* number)
{
    // Searches linearly over pages 1..PK_MAX_PAGES (1-based), every graph slot of each page and
    // every object slot of each live graph. It returns the first match.
    TopDesc* top = Lib().top;
    if (top == nullptr || handle == nullptr)
        return false;
    for (int p = 1; p <= PK_MAX_PAGES; ++p)
    {
        if (top->pages[p] == nullptr)
            continue;
        auto* page = static_cast<PgDesc*>(GlobalLock(top->pages[p]));
        for (int s = 0; page && s < PK_GRAPHS_PER_PAGE; ++s)
        {
            if (page->graphs[s] == nullptr)
                continue;
            auto* g = static_cast<GrDesc*>(GlobalLock(page->graphs[s]));
            if (g == nullptr || !IsLiveGraph(g))
                continue;
            // Object numbers are 1-based: slot n-1 holds object n.
            for (int n = 1; n <= g->capacity; ++n)
                if (g->objects[n - 1] == handle)
                {
                    *graph = g;
                    *number = n;
                    return true;
                }
        }
    }
    return false;
}

// value is reset first so that fields left from an earlier query cannot pass for this property's
// answer. Callers treat a return of 1 as success and otherwise keep their defaults.
int GetProperty(GrDesc* graph, ObjDesc* object, int property, int member, PropertyValue& value)
{
    value = PropertyValue{};
    return ObjectProperty(graph, object, property, member, false, value);
}

// Writes one property through the same ObjectProperty entry; the result is discarded.
void SetProperty(GrDesc* graph, ObjDesc* object, int property, int member, PropertyValue value)
{
    ObjectProperty(graph, object, property, member, true, value);
}

// Types that register a memberLine hook pick the line of one member, such as a group's series.
// Every other type answers with its own line, whatever member is asked for.
LineDesc* MemberLine(ObjDesc* object, int member)
{
    const PlotPropertyOps* ops = FindPropertyOps(object->type);
    if (ops && ops->memberLine)
        return ops->memberLine(object, member);
    return &object->line;
}

// Sub-kinds 6 to 9 inclusive are bar kinds. In the 7-item kind list, which starts at kind 3, these
// are combo indexes 3 to 6.
bool IsBarKind(int subKind)
{
    return subKind >= 6 && subKind <= 9;
}

// Kinds 7 and 9 have horizontal bars. Their category axis is Y: CurveBarWidth uses the y range,
// and the position buttons are labelled above and below.
bool HorizontalBars(int subKind)
{
    return subKind == 7 || subKind == 9;
}

// ---- Marker controls (plot and high-low-close dialogs) -------------------------------------------

struct Marker
{
    int type = 0, size = 0, color = 0, style = 0;
};

// Sizes offered in the size combo. The user may also type any size, which ReadMarker clamps to
// 1-200.
const int kMarkerSizes[] = {3, 4, 6, 8, 10, 13};

void ShowMarker(HWND dialog, const Marker& m)
{
    // Marker types 1-9 map to combo indexes 0-8. Other types leave the shape combo unselected, so
    // ReadMarker keeps the type.
    AddStrings(dialog, IDC_PLOT_SHAPE, IDS_MARKER_FIRST, 9);
    if (m.type >= 1 && m.type <= 9)
        SendDlgItemMessage(dialog, IDC_PLOT_SHAPE, CB_SETCURSEL, static_cast<WPARAM>(m.type - 1), 0);
    SendDlgItemMessage(dialog, IDC_PLOT_SIZE, CB_RESETCONTENT, 0, 0);
    for (int size : kMarkerSizes)
        SendDlgItemMessage(dialog, IDC_PLOT_SIZE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    LimitCombo(dialog, IDC_PLOT_SIZE, 4);
    // SetDlgItemInt writes into the combo's edit field. A negative size shows as 0.
    SetDlgItemInt(dialog, IDC_PLOT_SIZE, static_cast<UINT>(std::max(m.size, 0)), FALSE);
    FillPalette(dialog, IDC_DLG_COLOR, m.color);
    // The three style radios must have consecutive ids, IDC_PLOT_FULL to IDC_PLOT_EMPTY_DOT. The
    // clamp puts an out-of-range style on a real button, for example style 5 on the dot button.
    CheckRadioButton(dialog, IDC_PLOT_FULL, IDC_PLOT_EMPTY_DOT, IDC_PLOT_FULL + std::clamp(m.style, 0, 2));
}

void ReadMarker(HWND dialog, Marker& m)
{
    // Each part overwrites the marker only when its control holds something. With no shape chosen
    // the type is kept; with an empty size field the size is kept.
    const int shape = Selection(dialog, IDC_PLOT_SHAPE);
    if (shape >= 0)
        m.type = shape + 1;
    int size = 0;
    const std::string typed = ComboText(dialog, IDC_PLOT_SIZE);
    if (!typed.empty())
    {
        // Typed text that is not a number, such as "abc", gives atoi 0, which the clamp turns into
        // 1. A typed 500 becomes 200.
        size = std::atoi(typed.c_str());
        m.size = std::clamp(size, 1, 200);
    }
    const int color = Selection(dialog, IDC_DLG_COLOR);
    if (color >= 0)
        m.color = color;
    // The style comes from the radios: empty gives 1, empty-dot gives 2, and anything else,
    // including full, gives 0.
    m.style = Checked(dialog, IDC_PLOT_EMPTY) ? 1 : Checked(dialog, IDC_PLOT_EMPTY_DOT) ? 2 : 0;
}

Marker MarkerOf(GrDesc* graph, ObjDesc* object)
{
    Marker m;
    PropertyValue v{};
    // The marker-type property carries three values in one PropertyValue: type in value, style in
    // fill and size in size. Colour is a separate property. A failed query leaves the zero
    // defaults.
    if (GetProperty(graph, object, kPropMarkerType, 0, v) == 1)
    {
        m.type = v.value;
        m.style = v.fill;
        m.size = v.size;
    }
    if (GetProperty(graph, object, kPropMarkerColor, 0, v) == 1)
        m.color = v.value;
    return m;
}

void StoreMarker(GrDesc* graph, ObjDesc* object, const Marker& m)
{
    PropertyValue v{};
    v.value = m.type;
    v.fill = m.style;
    v.size = m.size;
    SetProperty(graph, object, kPropMarkerType, 0, v);
    // The value is reset between the two writes so the colour call does not carry the fill and
    // size of the type call.
    v = PropertyValue{};
    v.value = m.color;
    SetProperty(graph, object, kPropMarkerColor, 0, v);
}

// ---- Line dialog --------------------------------------------------------------------------------

struct LineParState
{
    // The LineDesc the open line dialog was started for. It is written only on OK and is set back
    // to null when the dialog ends, and WM_COMMAND is ignored while it is null.
    LineDesc* caller = nullptr;
    LineDesc working{};
};
LineParState& LinePar()
{
    static LineParState s;
    return s;
}

// Labels for line styles 0-4. A style's combo index equals its numeric value.
const char* const kLineStyles[] = {"Solid      ", "- - - - - -", ". . . . . .", "- . - . - .", "- .. - .. -"};

void InitLinePar(HWND dialog)
{
    const LineDesc& line = LinePar().working;
    // The palette selection is the stored palette index when it is 0 or more. Otherwise it is the
    // index WGGetPureColor returns for the RGB colour; AcceptLinePar recomputes this same value to
    // detect an untouched choice.
    FillPalette(dialog, IDC_DLG_COLOR,
                line.paletteIndex >= 0 ? line.paletteIndex : WGGetPureColor(line.color));
    // Widths 0-4 are offered. Any width up to three digits may be typed, and AcceptLinePar clamps
    // it to 0-99.
    for (int w = 0; w <= 4; ++w)
        SendDlgItemMessage(dialog, IDC_LINEPAR_WIDTH, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(std::to_string(w).c_str()));
    LimitCombo(dialog, IDC_LINEPAR_WIDTH, 3);
    SetDlgItemInt(dialog, IDC_LINEPAR_WIDTH, static_cast<UINT>(std::max<int>(line.pixelWidth, 0)), FALSE);
    for (const char* style : kLineStyles)
        SendDlgItemMessage(dialog, IDC_LINEPAR_STYLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
    // A style outside 0-4, such as 6, disables the combo. AcceptLinePar then skips the style, so
    // the stored value survives OK.
    if (line.style >= 0 && line.style <= 4)
        SendDlgItemMessage(dialog, IDC_LINEPAR_STYLE, CB_SETCURSEL, static_cast<WPARAM>(line.style), 0);
    else
        Enable(dialog, IDC_LINEPAR_STYLE, false);
}

void AcceptLinePar(HWND dialog)
{
    LineParState& s = LinePar();
    LineDesc& line = s.working;
    const int color = Selection(dialog, IDC_DLG_COLOR);
    // shown repeats InitLinePar's choice. For example, an RGB-only line whose pure colour is index
    // 3 keeps its exact RGB if 3 is left selected, but picking 5 stores palette index 5 and that
    // index's RGB value.
    const int shown = line.paletteIndex >= 0 ? line.paletteIndex : WGGetPureColor(line.color);
    // A colour given as RGB stays as it was unless another colour is chosen.
    if (color >= 0 && (line.paletteIndex >= 0 || color != shown))
    {
        line.paletteIndex = static_cast<SHORT>(color);
        line.color = WGGetRGBColor(color);
    }
    const std::string width = ComboText(dialog, IDC_LINEPAR_WIDTH);
    // Only a non-empty width field applies. The value is clamped to 0-99, and non-numeric text
    // becomes 0.
    if (!width.empty())
        line.pixelWidth = static_cast<SHORT>(std::clamp(std::atoi(width.c_str()), 0, 99));
    if (IsWindowEnabled(GetDlgItem(dialog, IDC_LINEPAR_STYLE)))
    {
        const int style = Selection(dialog, IDC_LINEPAR_STYLE);
        if (style >= 0)
            line.style = style;
    }
    // Logical widths are cleared first. Only a positive width with style 0 or 6 gets nonzero
    // widths, and any other style keeps 0, 0.
    line.widthX = line.widthY = 0;
    if (line.pixelWidth > 0 && (line.style == 0 || line.style == 6))
    {
        line.widthX = line.widthY = line.pixelWidth;
        if (GrDesc* graph = WGGetGraphDesc(line.window))
        {
            HDC dc = GetMappedDC(graph);
            // The pixel width is converted to the graph's logical units by mapping the device
            // vector (0,0)-(w,w). Absolute values are taken because the mapping may invert an
            // axis. If line.window has no graph, the logical widths stay equal to the pixel width.
            POINT p[2] = {{0, 0}, {line.pixelWidth, line.pixelWidth}};
            DPtoLP(dc, p, 2);
            line.widthX = std::abs(p[1].x - p[0].x);
            line.widthY = std::abs(p[1].y - p[0].y);
            ReleaseDC(graph->window, dc);
        }
    }
    *s.caller = line;
}

// ---- Axis dialog --------------------------------------------------------------------------------

struct AxisState
{
    GrDesc* graph = nullptr;
    int number = 0;
    // Set while the dialog writes its own fields. EN_CHANGE notifications caused by those writes
    // are then ignored and are not applied to the axis copy.
    bool filling = false;
};
AxisState& AxisDlg()
{
    static AxisState s;
    return s;
}

AxisDesc* AxisCopy()
{
    // The dialog never edits the axis itself but a duplicate in slot PK_EDIT_COPY, made in
    // WM_INITDIALOG. This returns null once that slot is empty or holds something other than an
    // axis.
    ObjDesc* o = ObjectAt(AxisDlg().graph, PK_EDIT_COPY);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(o) : nullptr;
}

float AxisFrom(const AxisDesc* a)
{
    // Direction 1 is the horizontal axis, which uses the x limits. Any other direction uses the y
    // limits.
    return a->direction == 1 ? a->xMin : a->yMin;
}
float AxisTo(const AxisDesc* a)
{
    return a->direction == 1 ? a->xMax : a->yMax;
}

void ShowAxisRange(HWND dialog, const AxisDesc* a)
{
    // filling is set around both writes. Without it, the first write's EN_CHANGE would apply a
    // range made of the new From and the old To.
    AxisDlg().filling = true;
    ShowReal(dialog, IDC_AXIS_FROM, a->scale == 1 ? a->logMin : AxisFrom(a));
    ShowReal(dialog, IDC_AXIS_TO, a->scale == 1 ? a->logMax : AxisTo(a));
    AxisDlg().filling = false;
}

int TickStyleOf(int button, bool xAxis)
{
    // Maps a position radio to a tick style that depends on direction. 1040 gives 0 on X and 1 on
    // Y, 1041 gives 4 on X and 2 on Y, and any other button gives 3. InitAxis uses the same
    // mapping backwards to pick the checked button.
    if (button == IDC_DLG_POS_1040)
        return xAxis ? 0 : 1;
    if (button == IDC_DLG_POS_1041)
        return xAxis ? 4 : 2;
    return 3;
}

void InitAxis(HWND dialog, AxisDesc* a)
{
    AxisState& s = AxisDlg();
    const bool x = a->direction == 1;
    // A vertical axis relabels the dialog title and the two side buttons, to left and right.
    if (!x)
    {
        SetWindowText(dialog, LoadText(IDS_VERTICAL_AXIS).c_str());
        SetDlgItemText(dialog, IDC_DLG_POS_1041, LoadText(IDS_AXIS_RIGHT).c_str());
        SetDlgItemText(dialog, IDC_DLG_POS_1040, LoadText(IDS_AXIS_LEFT).c_str());
    }
    s.filling = true;
    // The edit limits keep typed numbers within ReadReal's buffer.
    for (int id : {IDC_AXIS_FROM, IDC_AXIS_TO, IDC_AXIS_STEP, IDC_AXIS_INTERCEPT})
        LimitEdit(dialog, id, kNumberText - 1);
    LimitEdit(dialog, IDC_AXIS_MINOR_TICKS, 4);
    ShowReal(dialog, IDC_AXIS_STEP, a->tickStep);
    SetDlgItemInt(dialog, IDC_AXIS_MINOR_TICKS, static_cast<UINT>(std::max<int>(a->minorTicks, 0)), FALSE);
    ShowReal(dialog, IDC_AXIS_INTERCEPT, x ? a->yIntercept : a->xIntercept);
    // A tick style that neither side button maps to checks the third button, which stands for
    // style 3.
    int button = IDC_DLG_POS_1042;
    if (a->tickStyle == TickStyleOf(IDC_DLG_POS_1040, x))
        button = IDC_DLG_POS_1040;
    else if (a->tickStyle == TickStyleOf(IDC_DLG_POS_1041, x))
        button = IDC_DLG_POS_1041;
    CheckRadioButton(dialog, IDC_DLG_POS_1040, IDC_DLG_POS_1042, button);
    CheckDlgButton(dialog, IDC_AXIS_MAJOR_GRID, a->majorGrid ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_AXIS_MINOR_GRID, a->minorGrid ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, IDC_AXIS_MAJOR_STYLE, a->majorGrid != 0);
    Enable(dialog, IDC_AXIS_MINOR_STYLE, a->minorGrid != 0);
    CheckDlgButton(dialog, IDC_AXIS_LOG, a->scale == 1 ? BST_CHECKED : BST_UNCHECKED);
    s.filling = false;
    // ShowAxisRange manages filling itself, so it runs after the flag is reset here.
    ShowAxisRange(dialog, a);
}

void AxisTicks(HWND dialog, AxisDesc* a)
{
    const bool x = a->direction == 1;
    // All three tick settings are gathered from the controls and applied together. A missing,
    // unreadable or non-positive step keeps the current step. An unreadable minor count keeps the
    // current one, and unchecked radios keep the style.
    float step = a->tickStep;
    float typed = 0;
    if (ReadReal(dialog, IDC_AXIS_STEP, &typed) && typed > 0)
        step = typed;
    int minor = a->minorTicks;
    ReadInt(dialog, IDC_AXIS_MINOR_TICKS, &minor);
    int style = a->tickStyle;
    for (int id : {IDC_DLG_POS_1040, IDC_DLG_POS_1041, IDC_DLG_POS_1042})
        if (Checked(dialog, id))
            style = TickStyleOf(id, x);
    // Applied to the edit copy at once. The minor count is clamped to 0-1000, so a typed 5000
    // becomes 1000.
    WGChangeAxisTicks(AxisDlg().graph, PK_EDIT_COPY, step, std::clamp(minor, 0, 1000), style);
}

bool AxisCommand(HWND dialog, int id, int code)
{
    AxisState& s = AxisDlg();
    AxisDesc* a = AxisCopy();
    if (a == nullptr)
        return false;
    switch (id)
    {
    case IDC_AXIS_FROM:
    case IDC_AXIS_TO:
        // Both fields must parse. While either is empty or unreadable, the range is left as it
        // was.
        if (code == EN_CHANGE && !s.filling)
        {
            float from = 0, to = 0;
            if (ReadReal(dialog, IDC_AXIS_FROM, &from) && ReadReal(dialog, IDC_AXIS_TO, &to))
                WGChangeAxisRange(s.graph, PK_EDIT_COPY, from, to, FALSE);
        }
        return true;
    case IDC_AXIS_STEP:
    case IDC_AXIS_MINOR_TICKS:
        if (code == EN_CHANGE && !s.filling)
            AxisTicks(dialog, a);
        return true;
    case IDC_AXIS_INTERCEPT:
        if (code == EN_CHANGE && !s.filling)
        {
            float value = 0;
            if (ReadReal(dialog, IDC_AXIS_INTERCEPT, &value))
                WGChangeAxisIntercept(s.graph, PK_EDIT_COPY, value, FALSE);
        }
        return true;
    case IDC_DLG_POS_1040:
    case IDC_DLG_POS_1041:
    case IDC_DLG_POS_1042:
        AxisTicks(dialog, a);
        return true;
    case IDC_AXIS_MAJOR_GRID:
    case IDC_AXIS_MINOR_GRID:
    {
        const bool major = id == IDC_AXIS_MAJOR_GRID;
        const bool on = Checked(dialog, id);
        // The grid index is 0 for major and 1 for minor. The matching style button is enabled only
        // while its grid is on.
        WGToggleGrid(s.graph, PK_EDIT_COPY, major ? 0 : 1, on);
        Enable(dialog, major ? IDC_AXIS_MAJOR_STYLE : IDC_AXIS_MINOR_STYLE, on);
        return true;
    }
    case IDC_AXIS_MAJOR_STYLE:
        // The grid line is edited in place inside the copy, and only if the nested dialog ends
        // with OK.
        RunLinePar(dialog, &a->majorGridLine);
        return true;
    case IDC_AXIS_MINOR_STYLE:
        RunLinePar(dialog, &a->minorGridLine);
        return true;
    case IDC_AXIS_LOG:
        // After the scale change the copy is fetched again, and its range and scale refresh the
        // fields and the check box. The dialog then shows the logarithmic or linear limits and the
        // scale that is actually stored.
        WGChangeAxisScale(s.graph, PK_EDIT_COPY, Checked(dialog, IDC_AXIS_LOG) ? 1 : 0, FALSE);
        if (AxisDesc* now = AxisCopy())
        {
            ShowAxisRange(dialog, now);
            CheckDlgButton(dialog, IDC_AXIS_LOG, now->scale == 1 ? BST_CHECKED : BST_UNCHECKED);
        }
        return true;
    case IDC_DLG_LINE_ATTRIBUTES:
        RunLinePar(dialog, &a->head.line);
        return true;
    }
    return false;
}

INT_PTR AcceptAxis()
{
    AxisState& s = AxisDlg();
    AxisDesc* a = AxisCopy();
    if (a == nullptr)
        return 2;
    // An axis whose start equals its end, such as From 5 To 5, is not kept: the copy is deleted
    // and the dialog ends as if cancelled, with result 2.
    const bool flat = a->scale == 1 ? a->logMin == a->logMax : AxisFrom(a) == AxisTo(a);
    if (flat)
    {
        WGDeleteObject(s.graph, PK_EDIT_COPY);
        return 2;
    }
    const float range = std::fabs(AxisTo(a) - AxisFrom(a));
    // The tick step is cut to the axis span. On 0..10 a step of 25 becomes 10. The span uses the
    // linear limits even on a logarithmic axis.
    if (std::fabs(a->tickStep) > range)
        a->tickStep = range;
    // The edited copy is written to the original object number, and the graph window is repainted.
    WGObjUpdate(s.graph, PK_EDIT_COPY, s.number);
    InvalidateRect(s.graph->window, nullptr, TRUE);
    return 1;
}

// ---- Plot and bar dialogs ------------------------------------------------------------------------

// What the plot, bar and high-low-close dialogs edit of a curve or group.
struct PlotEdit
{
    int kind = 0;    // curves: sub-kind 3-9; groups: the arrangement
    int subKind = 0; // the object's sub-kind
    int fill = 0;
    int spline = 0;
    int dropLine = 0;
    Marker marker;
    LineDesc line{}; // the curve's line, the group's member (or whole group) line
    // RGB colour of the bars, or of the member being edited.
    COLORREF barColor = 0;
    // 255 means no hatch. The bars dialog maps the hatch combo's first item to 255 and item k to
    // hatch k-1.
    int hatch = 255;
    // Bar justification. 3 is the middle radio; 1 and 0 belong to the left or below button, 2 and
    // 4 to the right or above button.
    int position = 3;
    float barWidth = 0; // world units
    int border = 0;
};

struct PlotState
{
    // Plot, BarsDlg and HiLo each own one of these, so the three dialogs keep separate state.
    // before is the snapshot taken on opening, and working is compared with it on OK to choose the
    // result.
    GrDesc* graph = nullptr;
    int number = 0;
    ObjDesc* object = nullptr;
    bool group = false;
    int member = 0; // the group's series the dialog edits: the one picked last
    PlotEdit before;
    PlotEdit working;
    bool filling = false;
    // The dialog's full window rectangle in screen coordinates, recorded before any shrinking so
    // the marker part can be grown back.
    RECT fullWindow{};
};
PlotState& Plot()
{
    static PlotState s;
    return s;
}
PlotState& BarsDlg()
{
    static PlotState s;
    return s;
}
PlotState& HiLo()
{
    static PlotState s;
    return s;
}

PlotEdit ReadPlot(GrDesc* graph, ObjDesc* o, int member)
{
    PlotEdit e;
    PropertyValue v{};
    // Each property overwrites its default only when ObjectProperty answers 1. Line, area colour
    // and hatch are read for the chosen member; the rest are read for member 0.
    e.subKind = o->subKind;
    if (GetProperty(graph, o, kPropPlotType, 0, v) == 1)
        e.kind = v.value;
    if (GetProperty(graph, o, kPropFill, 0, v) == 1)
        e.fill = v.value;
    if (GetProperty(graph, o, kPropSpline, 0, v) == 1)
        e.spline = v.value;
    e.marker = MarkerOf(graph, o);
    if (LineDesc* line = MemberLine(o, member))
        e.line = *line;
    if (GetProperty(graph, o, kPropAreaColor, member, v) == 1)
        e.barColor = v.color;
    if (GetProperty(graph, o, kPropHatch, member, v) == 1)
        e.hatch = v.value;
    if (GetProperty(graph, o, kPropBarJust, 0, v) == 1)
        e.position = v.value;
    if (GetProperty(graph, o, kPropBarWidth, 0, v) == 1)
        e.barWidth = v.number;
    if (o->type == PK_TYPE_CURVE)
    {
        auto* c = reinterpret_cast<CurveDesc*>(o);
        e.dropLine = c->dropLine;
        // A curve has a border when markerStyle is 2 on a bar kind. A group has one when the
        // member line's palette index is 0 or more, which StoreBars sets to -1 when the border is
        // off.
        e.border = c->markerStyle == 2 && IsBarKind(c->head.subKind) ? 1 : 0;
    }
    else
        e.border = e.line.paletteIndex >= 0 ? 1 : 0;
    return e;
}

bool OpenPlot(PlotState& s, LPARAM param, bool groupsOnly)
{
    s.graph = nullptr;
    s.number = 0;
    // param is the global memory handle RunOn passes. FindOwner turns it back into the graph and
    // the object number.
    if (!FindOwner(reinterpret_cast<HGLOBAL>(param), &s.graph, &s.number))
        return false;
    s.object = ObjectAt(s.graph, s.number);
    if (s.object == nullptr ||
        (s.object->type != PK_TYPE_GROUP && (groupsOnly || s.object->type != PK_TYPE_CURVE)))
        return false;
    s.group = s.object->type == PK_TYPE_GROUP;
    // The chosen member is clamped into range. In a 3-member group, selection 7 gives 2 and -5
    // gives 0, and an empty group gives max(0,-1) = 0.
    s.member =
        s.group ? std::clamp(SelectedMember(s.object), 0, std::max(0, GroupMemberCount(s.object) - 1)) : 0;
    // both start equal, so any difference on OK comes from the dialog.
    s.before = s.working = ReadPlot(s.graph, s.object, s.member);
    return true;
}

bool HasMarkers(int kind)
{
    // Only plot kinds 4 and 5 have markers; the plot dialog shows its marker part for these kinds
    // and for groups.
    return kind == 4 || kind == 5;
}

// The plot dialog shows its marker part only for kinds with markers: otherwise the window ends at
// the marker group's top and what lies below is disabled.
void FitMarkerPart(HWND dialog, bool markers)
{
    PlotState& s = Plot();
    RECT group{};
    GetWindowRect(GetDlgItem(dialog, IDC_PLOT_MARKER_GROUP), &group);
    // Both rectangles are in screen coordinates. With full top 100, bottom 500 and group top 350,
    // the window becomes 250 high without markers and 400 with them.
    const int width = s.fullWindow.right - s.fullWindow.left;
    const int height = markers ? s.fullWindow.bottom - s.fullWindow.top : group.top - s.fullWindow.top;
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Every child whose top is at or below the marker group is enabled or disabled with it. The
    // cut-off controls then cannot take focus or input.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    {
        RECT r{};
        GetWindowRect(child, &r);
        if (r.top >= group.top)
            EnableWindow(child, markers ? TRUE : FALSE);
    }
}

void InitPlot(HWND dialog)
{
    PlotState& s = Plot();
    const PlotEdit& e = s.working;
    // This must come before FitMarkerPart shrinks the window, since the full size is recorded only
    // here.
    GetWindowRect(dialog, &s.fullWindow);
    if (s.group)
    {
        Remove(dialog, IDC_PLOT_TYPE);
        Remove(dialog, IDC_PLOT_TYPE_LABEL);
        Remove(dialog, IDC_PLOT_SPLINE);
        Remove(dialog, IDC_PLOT_DROP_LINE);
    }
    else
    {
        AddStrings(dialog, IDC_PLOT_TYPE, IDS_PLOT_KIND_FIRST, 7);
        // Kinds 3-9 map to indexes 0-6, and clamping puts any other kind on the nearest end.
        SendDlgItemMessage(dialog, IDC_PLOT_TYPE, CB_SETCURSEL,
                           static_cast<WPARAM>(std::clamp(e.kind - 3, 0, 6)), 0);
        CheckDlgButton(dialog, IDC_PLOT_SPLINE, e.spline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PLOT_DROP_LINE, e.dropLine ? BST_CHECKED : BST_UNCHECKED);
        // Kind 5 disables the line-attributes button here and when the kind changes in
        // PlotCommand.
        Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, e.kind != 5);
    }
    CheckDlgButton(dialog, IDC_PLOT_FILL, e.fill ? BST_CHECKED : BST_UNCHECKED);
    ShowMarker(dialog, e.marker);
    // The data button is disabled while the data table is already open.
    Enable(dialog, IDC_PLOT_DATA, !DataTableOpen());
    FitMarkerPart(dialog, s.group || HasMarkers(e.kind));
}

// Writes the working copy of the plot dialog back to the object.
void StorePlot(PlotState& s)
{
    // Writes go straight into the object, not into a copy. A type switch or the data button stores
    // the edits before that dialog ends, so they remain even if the next dialog is cancelled.
    const PlotEdit& e = s.working;
    ObjDesc* o = s.object;
    if (LineDesc* line = MemberLine(o, s.member))
        *line = e.line;
    PropertyValue v{};
    v.value = e.fill;
    SetProperty(s.graph, o, kPropFill, 0, v);
    StoreMarker(s.graph, o, e.marker);
    // Only curves get the drop line, plot type and spline, since a group's dialog removed those
    // controls.
    if (!s.group)
    {
        auto* c = reinterpret_cast<CurveDesc*>(o);
        c->dropLine = static_cast<BYTE>(e.dropLine ? 1 : 0);
        v = PropertyValue{};
        v.value = e.kind;
        SetProperty(s.graph, o, kPropPlotType, 0, v);
        v.value = e.spline;
        SetProperty(s.graph, o, kPropSpline, 0, v);
    }
}

int PlotResult(const PlotState& s)
{
    // Picks the OK result: 3 for every group and 7 when the spline changes. Otherwise it is 3 for
    // a narrower line, or for a changed kind, marker type, marker size, fill or line style, a
    // removed drop line, or a marker style changed to a nonzero one. Anything else, such as only a
    // colour or a wider line, gives 1.
    const PlotEdit& a = s.before;
    const PlotEdit& b = s.working;
    if (s.group)
        return 3;
    if (a.spline != b.spline)
        return 7;
    if (b.line.pixelWidth < a.line.pixelWidth || a.kind != b.kind || a.marker.type != b.marker.type ||
        a.marker.size != b.marker.size || a.fill != b.fill || a.line.style != b.line.style ||
        (a.dropLine && !b.dropLine) || (a.marker.style != b.marker.style && b.marker.style != 0))
        return 3;
    return 1;
}

INT_PTR PlotCommand(HWND dialog, int id, int code)
{
    PlotState& s = Plot();
    PlotEdit& e = s.working;
    switch (id)
    {
    // Results go to EndBusy: 0 keeps the dialog open, and 5 asks EditCurve to reopen the curve in
    // the bars dialog.
    case IDC_PLOT_TYPE:
        if (code == CBN_SELCHANGE)
        {
            // Index plus 3 gives the kind: index 4 means kind 7, a horizontal bar kind. Picking a
            // bar kind stores the edits and ends with 5 instead of changing this dialog.
            const int kind = Selection(dialog, IDC_PLOT_TYPE) + 3;
            if (IsBarKind(kind))
            {
                e.kind = kind;
                StorePlot(s);
                return 5;
            }
            e.kind = kind;
            Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, kind != 5);
            FitMarkerPart(dialog, HasMarkers(kind));
        }
        return 0;
    case IDC_DLG_LINE_ATTRIBUTES:
        RunLinePar(dialog, &e.line);
        return 0;
    case IDC_PLOT_FILL:
        e.fill = Checked(dialog, id) ? 1 : 0;
        return 0;
    case IDC_PLOT_SPLINE:
        e.spline = Checked(dialog, id) ? 1 : 0;
        return 0;
    case IDC_PLOT_DROP_LINE:
        e.dropLine = Checked(dialog, id) ? 1 : 0;
        return 0;
    case IDC_PLOT_DATA:
        StorePlot(s);
        return 4;
    case IDOK:
        // Markers are read only while their part is shown. Otherwise the disabled controls could
        // overwrite the marker with stale values.
        if (s.group || HasMarkers(e.kind))
            ReadMarker(dialog, e.marker);
        StorePlot(s);
        return PlotResult(s);
    case IDCANCEL:
        // Cancel writes nothing. Stores made earlier by a type switch or by the data button
        // remain.
        return 2;
    }
    return 0;
}

// Bars.
void ShowBarColor(HWND dialog, COLORREF color, int hatch)
{
    // The red, green and blue scroll bars and their value fields use consecutive ids from
    // IDC_BAR_RED and IDC_BAR_RED_VALUE. Each bar runs from 0 to 255.
    const int parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i)
    {
        HWND bar = GetDlgItem(dialog, IDC_BAR_RED + i);
        SetScrollRange(bar, SB_CTL, 0, 255, FALSE);
        SetScrollPos(bar, SB_CTL, parts[i], TRUE);
        SetDlgItemInt(dialog, IDC_BAR_RED_VALUE + i, static_cast<UINT>(parts[i]), FALSE);
    }
    UpdateColorBar(dialog, color, hatch);
}

void LabelBarPositions(HWND dialog, int subKind)
{
    const bool horizontal = HorizontalBars(subKind);
    // Horizontal kinds take their button labels from resources. Other kinds use fixed Right and
    // Left labels.
    SetDlgItemText(dialog, IDC_DLG_POS_1041, horizontal ? LoadText(IDS_BARS_ABOVE).c_str() : "&Right");
    SetDlgItemText(dialog, IDC_DLG_POS_1040, horizontal ? LoadText(IDS_BARS_BELOW).c_str() : "&Left");
}

void ShowBarPosition(HWND dialog, int subKind, int position)
{
    LabelBarPositions(dialog, subKind);
    int button = IDC_DLG_POS_1042;
    // The inverse of BarPositionOf: 2 or 4 checks 1041, 1 or 0 checks 1040, and any other value
    // checks the middle button.
    if (position == 2 || position == 4)
        button = IDC_DLG_POS_1041;
    else if (position == 1 || position == 0)
        button = IDC_DLG_POS_1040;
    CheckRadioButton(dialog, IDC_DLG_POS_1040, IDC_DLG_POS_1042, button);
}

int BarPositionOf(HWND dialog, int subKind)
{
    // The same button gives a different code for each orientation. 1041 means 2 on vertical bars
    // and 4 on horizontal ones, and 1040 means 1 or 0.
    const bool horizontal = HorizontalBars(subKind);
    if (Checked(dialog, IDC_DLG_POS_1041))
        return horizontal ? 4 : 2;
    if (Checked(dialog, IDC_DLG_POS_1040))
        return horizontal ? 0 : 1;
    return 3;
}

// A curve's bar width in world units for a kind: its fraction of the category axis's range.
float CurveBarWidth(const CurveDesc* c, int kind)
{
    const float span = HorizontalBars(kind) ? c->yMax - c->yMin : c->xMax - c->xMin;
    // Example: a fraction of 0.05 on an x range of 0..200 gives a width of 10 world units. The
    // absolute value keeps a reversed range positive.
    return c->barWidth * std::fabs(span);
}

void InitBars(HWND dialog)
{
    PlotState& s = BarsDlg();
    PlotEdit& e = s.working;
    s.filling = true;
    // A curve's bars dialog lists all seven plot kinds, so choosing a non-bar kind can switch back
    // to the plot dialog.
    if (!s.group)
    {
        AddStrings(dialog, IDC_PLOT_TYPE, IDS_PLOT_KIND_FIRST, 7);
        SendDlgItemMessage(dialog, IDC_PLOT_TYPE, CB_SETCURSEL,
                           static_cast<WPARAM>(std::clamp(e.kind - 3, 0, 6)), 0);
    }
    else if (e.kind >= 0 && e.kind <= 2)
    {
        // A group arrangement of 0-2 is chosen from its own three strings. EditGroup also opens
        // this dialog for arrangement 3, which falls to the next branch.
        AddStrings(dialog, IDC_PLOT_TYPE, IDS_GROUP_BARS_FIRST, 3);
        SendDlgItemMessage(dialog, IDC_PLOT_TYPE, CB_SETCURSEL, static_cast<WPARAM>(e.kind), 0);
    }
    else
    {
        // For other arrangements the combo and its label are removed, so the arrangement cannot
        // change.
        Remove(dialog, IDC_PLOT_TYPE);
        Remove(dialog, IDC_PLOT_TYPE_LABEL);
    }
    CheckDlgButton(dialog, IDC_BAR_BORDER, e.border ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, e.border != 0);
    InitHatchStyles(dialog, e.hatch);
    // Curves label the positions by their plot kind, and groups by their sub-kind.
    ShowBarPosition(dialog, s.group ? e.subKind : e.kind, e.position);
    LimitEdit(dialog, IDC_BAR_WIDTH, kNumberText - 1);
    ShowReal(dialog, IDC_BAR_WIDTH, e.barWidth);
    ShowBarColor(dialog, e.barColor, e.hatch);
    Enable(dialog, IDC_PLOT_DATA, !DataTableOpen());
    s.filling = false;
}

void StoreBars(PlotState& s)
{
    PlotEdit& e = s.working;
    ObjDesc* o = s.object;
    PropertyValue v{};
    // A curve stores its kind, its border as markerStyle 2 and its border line as the head line,
    // all read back by ReadPlot.
    if (!s.group)
    {
        auto* c = reinterpret_cast<CurveDesc*>(o);
        v.value = e.kind;
        SetProperty(s.graph, o, kPropPlotType, 0, v);
        c->markerStyle = e.border ? 2 : 0;
        c->head.line = e.line;
    }
    else
    {
        // A group's arrangement is written only when it changed, so an untouched one is not
        // rewritten.
        if (e.kind != s.before.kind)
        {
            v.value = e.kind;
            SetProperty(s.graph, o, kPropPlotType, 0, v);
        }
        if (LineDesc* line = MemberLine(o, s.member))
        {
            *line = e.line;
            // The border switch lives in the sign of the palette index: -1 means off. Turning the
            // border on for an RGB-only line with index -1 stores index 0.
            line->paletteIndex = static_cast<SHORT>(e.border ? std::max<int>(e.line.paletteIndex, 0) : -1);
        }
    }
    v = PropertyValue{};
    v.color = e.barColor;
    SetProperty(s.graph, o, kPropAreaColor, s.member, v);
    v.value = e.hatch;
    SetProperty(s.graph, o, kPropHatch, s.member, v);
    v.value = e.position;
    SetProperty(s.graph, o, kPropBarJust, 0, v);
    // A width of zero or less is not written, so the object keeps its own.
    if (e.barWidth > 0)
    {
        v.number = e.barWidth;
        SetProperty(s.graph, o, kPropBarWidth, 0, v);
    }
    // Only curves get the recompute flag.
    if (!s.group)
        reinterpret_cast<CurveDesc*>(o)->recompute = 1;
}

int BarsResult(const PlotState& s)
{
    const PlotEdit& a = s.before;
    const PlotEdit& b = s.working;
    // Groups always answer 3. Curves answer 3 for a narrower line or a changed kind, position,
    // hatch or width. A colour or border change alone gives 1.
    if (s.group)
        return 3;
    // Both widths are in world units, so retyping the same value compares equal.
    if (b.line.pixelWidth < a.line.pixelWidth || a.kind != b.kind || a.position != b.position ||
        a.hatch != b.hatch || a.barWidth != b.barWidth)
        return 3;
    return 1;
}

INT_PTR BarsCommand(HWND dialog, int id, int code)
{
    PlotState& s = BarsDlg();
    PlotEdit& e = s.working;
    switch (id)
    {
    case IDC_PLOT_TYPE:
        if (code != CBN_SELCHANGE)
            return 0;
        // For a group the index is the arrangement, which stays in working until OK. For a curve
        // the index plus 3 is a plot kind.
        if (!s.group)
        {
            const int kind = Selection(dialog, IDC_PLOT_TYPE) + 3;
            e.kind = kind;
            // A non-bar kind stores the edits and ends with 6, which makes EditCurve reopen the
            // plot dialog.
            if (!IsBarKind(kind))
            {
                StoreBars(s);
                return 6;
            }
            // Switching between bar kinds derives the position for the new orientation from the
            // checked radio. The width comes from the curve's category range, and the buttons are
            // relabelled.
            e.position = BarPositionOf(dialog, kind);
            e.barWidth = CurveBarWidth(reinterpret_cast<CurveDesc*>(s.object), kind);
            // filling keeps the program-written width text from reaching the IDC_BAR_WIDTH
            // handler.
            s.filling = true;
            ShowReal(dialog, IDC_BAR_WIDTH, e.barWidth);
            s.filling = false;
            ShowBarPosition(dialog, kind, e.position);
        }
        else
            e.kind = Selection(dialog, IDC_PLOT_TYPE);
        return 0;
    case IDC_BAR_BORDER:
        e.border = Checked(dialog, id) ? 1 : 0;
        Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, e.border != 0);
        return 0;
    case IDC_DLG_LINE_ATTRIBUTES:
        RunLinePar(dialog, &e.line);
        return 0;
    case IDC_BAR_HATCH:
        if (code == CBN_SELCHANGE)
        {
            const int sel = Selection(dialog, IDC_BAR_HATCH);
            // Item 0 means no hatch and is stored as 255. Item k is hatch k-1, so item 3 gives
            // hatch 2. No selection, which reads -1, also gives 255.
            e.hatch = sel <= 0 ? 255 : sel - 1;
            UpdateColorBar(dialog, e.barColor, e.hatch);
        }
        return 0;
    case IDC_DLG_POS_1040:
    case IDC_DLG_POS_1041:
    case IDC_DLG_POS_1042:
        e.position = BarPositionOf(dialog, s.group ? e.subKind : e.kind);
        return 0;
    case IDC_BAR_WIDTH:
        if (code == EN_CHANGE && !s.filling)
        {
            float width = 0;
            // Unreadable, zero or negative widths are ignored while typing, and the last valid
            // width stays.
            if (ReadReal(dialog, IDC_BAR_WIDTH, &width) && width > 0)
                e.barWidth = width;
        }
        return 0;
    case IDC_PLOT_DATA:
        StoreBars(s);
        return 4;
    case IDOK:
        StoreBars(s);
        return BarsResult(s);
    case IDCANCEL:
        return 2;
    }
    return 0;
}

// ---- Labels dialog ------------------------------------------------------------------------------

struct LabelsState
{
    GrDesc* graph = nullptr;
    LabelsDesc* object = nullptr;
    LabelsDesc before{};
    LabelsDesc working{};
};
LabelsState& LabelsDlg()
{
    static LabelsState s;
    return s;
}

struct PositionButton
{
    int id;
    // position values this button stands for, one per axis direction.
    int x, y;   // position values for X and Y labels
    int yLabel; // the button's text beside a Y axis: the side its position puts the labels on
};
// Each row ties one radio button to its position codes. InitLabels reads the table from position
// to button, and AcceptLabels from button to position.
const PositionButton kLabelPositions[] = {{IDC_DLG_POS_1040, 0, 1, IDS_LABELS_Y_FIRST + 1},
                                          {IDC_DLG_POS_1041, 4, 2, IDS_LABELS_Y_FIRST},
                                          {IDC_DLG_POS_1043, 7, 9, IDS_LABELS_Y_FIRST + 2},
                                          {IDC_DLG_POS_1044, 6, 8, IDS_LABELS_Y_FIRST + 3}};

void InitLabels(HWND dialog)
{
    LabelsDesc& l = LabelsDlg().working;
    const bool x = l.direction == 1;
    if (!x)
        for (const PositionButton& b : kLabelPositions)
            SetDlgItemText(dialog, b.id, LoadText(static_cast<UINT>(b.yLabel)).c_str());
    // Only a button whose code equals the stored position is checked. If none matches, no button
    // is checked and AcceptLabels keeps the position.
    for (const PositionButton& b : kLabelPositions)
        if ((x ? b.x : b.y) == l.position)
            CheckDlgButton(dialog, b.id, BST_CHECKED);
    // Formats 0-2 map to the consecutive radios from DECIMAL to ENGINEERING. Other values leave
    // them unchecked, and then the format is kept.
    if (l.format >= 0 && l.format <= 2)
        CheckRadioButton(dialog, IDC_LABELS_DECIMAL, IDC_LABELS_ENGINEERING, IDC_LABELS_DECIMAL + l.format);
    CheckDlgButton(dialog, IDC_LABELS_FIXED, l.precisionFixed ? BST_CHECKED : BST_UNCHECKED);
    LimitEdit(dialog, IDC_LABELS_PLACES, 2);
    SetDlgItemInt(dialog, IDC_LABELS_PLACES, static_cast<UINT>(std::max<int>(l.precision, 0)), FALSE);
    Enable(dialog, IDC_LABELS_PLACES, l.precisionFixed != 0);
    // lastLabel 0-2 maps to the three consecutive last-label radios. Value 2 is the text choice,
    // which alone enables the text box.
    CheckRadioButton(dialog, IDC_LABELS_LAST_ON, IDC_LABELS_LAST_TEXT,
                     IDC_LABELS_LAST_ON + std::clamp<int>(l.lastLabel, 0, 2));
    LimitEdit(dialog, IDC_LABELS_TEXT, kLastTextMax);
    // The box takes 9 of the 12 characters a last label may have: it shows what it can take.
    char text[kLastTextMax + 1] = {};
    kel::CopyToField(text, l.lastText, kel::Overlong::Cut);
    SetDlgItemText(dialog, IDC_LABELS_TEXT, text);
    Enable(dialog, IDC_LABELS_TEXT, l.lastLabel == 2);
}

int AcceptLabels(HWND dialog)
{
    LabelsState& s = LabelsDlg();
    LabelsDesc& l = s.working;
    const bool x = l.direction == 1;
    for (const PositionButton& b : kLabelPositions)
        if (Checked(dialog, b.id))
            l.position = static_cast<SHORT>(x ? b.x : b.y);
    for (int f = 0; f <= 2; ++f)
        if (Checked(dialog, IDC_LABELS_DECIMAL + f))
            l.format = static_cast<SHORT>(f);
    l.precisionFixed = Checked(dialog, IDC_LABELS_FIXED) ? 1 : 0;
    int places = 0;
    // Places are read only when fixed precision is checked. They are clamped to 0-9, so a typed 15
    // becomes 9, and an empty field keeps the old value.
    if (l.precisionFixed && ReadInt(dialog, IDC_LABELS_PLACES, &places))
        l.precision = static_cast<signed char>(std::clamp(places, 0, 9));
    for (int k = 0; k <= 2; ++k)
        if (Checked(dialog, IDC_LABELS_LAST_ON + k))
            l.lastLabel = static_cast<SHORT>(k);
    if (l.lastLabel == 2)
    {
        char text[kLastTextMax + 1] = {}; // the box takes at most 9 characters
        GetDlgItemText(dialog, IDC_LABELS_TEXT, text, sizeof text);
        kel::CopyToField(l.lastText, text);
    }
    const LabelsDesc& a = s.before;
    // Any change among the compared fields, or a font change through the text-parameters dialog,
    // makes the result 3 instead of 1.
    const bool relayout = a.position != l.position || a.format != l.format || a.precision != l.precision ||
                          a.lastLabel != l.lastLabel || a.precisionFixed != l.precisionFixed ||
                          l.font.changed;
    // The changed mark is cleared before the copy goes back, so the stored object never keeps it
    // set.
    l.font.changed = 0;
    *s.object = l;
    return relayout ? 3 : 1;
}

// ---- Arrow dialog -------------------------------------------------------------------------------

struct ArrowState
{
    GrDesc* graph = nullptr;
    int number = 0;
    // A working copy of the arrow's line for the nested line dialog. It reaches the object only in
    // AcceptArrow.
    LineDesc line{};
};
ArrowState& ArrowDlg()
{
    static ArrowState s;
    return s;
}

// Arrowhead width and length are clamped to 1 through this value.
constexpr int kArrowHeadMax = 200;

void InitArrow(HWND dialog)
{
    ArrowState& s = ArrowDlg();
    LimitEdit(dialog, IDC_ARROW_WIDTH, 3);
    LimitEdit(dialog, IDC_ARROW_LENGTH, 3);
    SetDlgItemInt(dialog, IDC_ARROW_WIDTH, static_cast<UINT>(WGGetArrowWidth(s.graph, s.number)), FALSE);
    SetDlgItemInt(dialog, IDC_ARROW_LENGTH, static_cast<UINT>(WGGetArrowLength(s.graph, s.number)), FALSE);
    CheckDlgButton(dialog, IDC_PLOT_FILL, WGGetArrowFill(s.graph, s.number) ? BST_CHECKED : BST_UNCHECKED);
    const int pos = WGGetArrowPos(s.graph, s.number);
    // Bit 1 marks a head at the start and bit 2 one at the end, so 3 means both and 0 means none.
    CheckDlgButton(dialog, IDC_ARROW_BEGIN, pos & 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ARROW_END, pos & 2 ? BST_CHECKED : BST_UNCHECKED);
}

void AcceptArrow(HWND dialog)
{
    ArrowState& s = ArrowDlg();
    // The current sizes are the defaults. An empty or unreadable field keeps its size, while 0
    // becomes 1 and 500 becomes 200.
    int width = WGGetArrowWidth(s.graph, s.number);
    int length = WGGetArrowLength(s.graph, s.number);
    int typed = 0;
    if (ReadInt(dialog, IDC_ARROW_WIDTH, &typed))
        width = std::clamp(typed, 1, kArrowHeadMax);
    if (ReadInt(dialog, IDC_ARROW_LENGTH, &typed))
        length = std::clamp(typed, 1, kArrowHeadMax);
    WGChangeArrow(s.graph, s.number, length, width);
    WGChangeArrowFill(s.graph, s.number, Checked(dialog, IDC_PLOT_FILL) ? 1 : 0);
    WGChangeArrowPos(s.graph, s.number,
                     (Checked(dialog, IDC_ARROW_BEGIN) ? 1 : 0) | (Checked(dialog, IDC_ARROW_END) ? 2 : 0));
    if (ObjDesc* o = ObjectAt(s.graph, s.number))
        o->line = s.line;
}

// ---- Graph dialog -------------------------------------------------------------------------------

struct GraphState
{
    PgDesc* page = nullptr;
    GrDesc* graph = nullptr;
    float pos[4] = {};  // left, top, width, height (fractions)
    float plot[4] = {}; // left, top, right, bottom (fractions of the graph)
    LineDesc border{};
    int borderOn = 0;
    bool filling = false;
};
GraphState& GraphDlg()
{
    static GraphState s;
    return s;
}

struct PercentField
{
    int id;
    int index;
};
// Connects each graph field to its index in GraphState::pos.
const PercentField kGraphFields[] = {
    {IDC_GRAPH_LEFT, 0}, {IDC_GRAPH_TOP, 1}, {IDC_GRAPH_WIDTH, 2}, {IDC_GRAPH_HEIGHT, 3}};

void ShowPercent(HWND dialog, int id, float fraction)
{
    char text[kNumberText];
    // Fractions show as percentages with up to four significant digits: 0.125 shows as 12.5.
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(fraction * 100));
    SetDlgItemText(dialog, id, text);
}

void InitGraph(HWND dialog)
{
    GraphState& s = GraphDlg();
    GrDesc* g = s.graph;
    s.filling = true;
    WGGetGraphPos(g, &s.pos[0], &s.pos[1], &s.pos[2], &s.pos[3]);
    // WGGetGraphPos gives right and bottom edges, which are turned into width and height here.
    // Left 0.1 and right 0.6 give width 0.5. AcceptGraph adds them back.
    s.pos[2] -= s.pos[0];
    s.pos[3] -= s.pos[1];
    WGGetPlotPos(g, &s.plot[0], &s.plot[1], &s.plot[2], &s.plot[3]);
    s.border = g->border;
    s.borderOn = g->borderOn;
    for (const PercentField& f : kGraphFields)
    {
        LimitEdit(dialog, f.id, 8);
        ShowPercent(dialog, f.id, s.pos[f.index]);
        // On a blown-up page the position fields are disabled, and AcceptGraph does not write the
        // position.
        Enable(dialog, f.id, !s.page->blownUp);
    }
    const int plotIds[4] = {IDC_PLOTAREA_LEFT, IDC_PLOTAREA_TOP, IDC_PLOTAREA_WIDTH, IDC_PLOTAREA_HEIGHT};
    // The plot area is stored as edges but shown as left, top, width and height.
    const float plotValues[4] = {s.plot[0], s.plot[1], s.plot[2] - s.plot[0], s.plot[3] - s.plot[1]};
    for (int i = 0; i < 4; ++i)
    {
        LimitEdit(dialog, plotIds[i], 8);
        ShowPercent(dialog, plotIds[i], plotValues[i]);
    }
    CheckDlgButton(dialog, IDC_GRAPH_BORDER, s.borderOn ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, s.borderOn != 0);
    FillPalette(dialog, IDC_GRAPH_COLOR, WGGetPureColor(g->background));
    FillPalette(dialog, IDC_PLOTAREA_COLOR, WGGetPureColor(g->plotBackground));
    s.filling = false;
}

bool GraphCommand(HWND dialog, int id, int code)
{
    GraphState& s = GraphDlg();
    float value = 0;
    const bool edit = code == EN_CHANGE && !s.filling;
    switch (id)
    {
    case IDC_GRAPH_LEFT:
    case IDC_GRAPH_TOP:
    case IDC_GRAPH_WIDTH:
    case IDC_GRAPH_HEIGHT:
        if (edit && ReadReal(dialog, id, &value))
        {
            const int index = id == IDC_GRAPH_LEFT    ? 0
                              : id == IDC_GRAPH_TOP   ? 1
                              : id == IDC_GRAPH_WIDTH ? 2
                                                      : 3;
            // Percent becomes a fraction clamped to 0-1, so a typed 150 gives 1.0 and -5 gives 0.
            const float fraction = std::clamp(value, 0.0f, 100.0f) / 100;
            // A top or height within 0.0009 of the stored value is left unchanged. A typed 25.05
            // against a stored 0.25 does not alter it.
            if ((index == 1 || index == 3) && std::fabs(fraction - s.pos[index]) <= 0.0009f)
                return true;
            s.pos[index] = fraction;
        }
        return true;
    case IDC_PLOTAREA_LEFT:
    case IDC_PLOTAREA_TOP:
        if (edit && ReadReal(dialog, id, &value))
        {
            // Moving the plot keeps its size.
            const int from = id == IDC_PLOTAREA_LEFT ? 0 : 1;
            // The old size is kept when the left or top edge moves. With left 0.1, right 0.9 and a
            // typed left of 30, left becomes 0.3 and right becomes min(1, 1.1) = 1.0, so the area
            // shrinks at the far edge.
            const float size = s.plot[from + 2] - s.plot[from];
            s.plot[from] = std::clamp(value, 0.0f, 100.0f) / 100;
            s.plot[from + 2] = std::min(1.0f, s.plot[from] + size);
        }
        return true;
    case IDC_PLOTAREA_WIDTH:
    case IDC_PLOTAREA_HEIGHT:
        if (edit && ReadReal(dialog, id, &value))
        {
            // The far edge is the near edge plus the typed size, capped at 1. With left 0.3, width
            // 40 gives right 0.7 and width 90 gives 1.0.
            const int from = id == IDC_PLOTAREA_WIDTH ? 0 : 1;
            // The plot ends inside the graph.
            s.plot[from + 2] = std::min(1.0f, s.plot[from] + std::clamp(value, 0.0f, 100.0f) / 100);
        }
        return true;
    case IDC_GRAPH_BORDER:
        s.borderOn = Checked(dialog, id) ? 1 : 0;
        Enable(dialog, IDC_DLG_LINE_ATTRIBUTES, s.borderOn != 0);
        return true;
    case IDC_DLG_LINE_ATTRIBUTES:
        RunLinePar(dialog, &s.border);
        return true;
    }
    return false;
}

void AcceptGraph(HWND dialog)
{
    GraphState& s = GraphDlg();
    GrDesc* g = s.graph;
    const int back = Selection(dialog, IDC_GRAPH_COLOR);
    // A colour changes only when the chosen index differs from the one shown. An untouched RGB
    // background keeps its exact value.
    if (back >= 0 && back != WGGetPureColor(g->background))
        g->background = WGGetRGBColor(back);
    const int plotBack = Selection(dialog, IDC_PLOTAREA_COLOR);
    if (plotBack >= 0 && plotBack != WGGetPureColor(g->plotBackground))
        g->plotBackground = WGGetRGBColor(plotBack);
    // Border settings edited in the dialog's state are written only here, on OK.
    g->border = s.border;
    g->borderOn = s.borderOn;
    // Width and height are turned back into right and bottom edges. The position is skipped on a
    // blown-up page, whose fields were disabled.
    if (!s.page->blownUp)
        WGChangeGraphPos(g, s.pos[0], s.pos[1], s.pos[0] + s.pos[2], s.pos[1] + s.pos[3]);
    WGChangePlotPos(g, s.plot[0], s.plot[1], s.plot[2], s.plot[3]);
    InvalidateRect(s.page->window, nullptr, TRUE);
    SetFocus(g->window);
}

int RunOn(DLGPROC proc, const char* name, HWND owner, ObjDesc* object)
{
    // The dialog gets the global memory handle of the object's block, not the pointer; its
    // WM_INITDIALOG finds the object again with FindOwner.
    return DisplayDialogBoxParam(proc, name, owner, reinterpret_cast<LPARAM>(GlobalHandle(object)));
}

// A curve's plot and bar dialogs, switching between them as the type changes.
int EditCurve(GrDesc* graph, int number, HWND owner)
{
    // The first dialog is picked by the current sub-kind: bar kinds open the bars dialog and
    // others the plot dialog.
    bool bars = IsBarKind(ObjectAt(graph, number)->subKind);
    bool reopened = false;
    // At most eight dialogs are opened in a row. If the switching never settles, the result is 3.
    for (int round = 0; round < 8; ++round)
    {
        ObjDesc* o = ObjectAt(graph, number);
        if (o == nullptr)
            return 2;
        const int result = bars ? RunOn(BarDlgProc, "BARS", owner, o) : RunOn(PlotDlgProc, "LINE", owner, o);
        // 5 reopens in the bars dialog and 6 in the plot dialog. The switching dialog has already
        // stored its edits into the curve.
        if (result == 5 || result == 6)
        {
            bars = result == 5;
            reopened = true;
            continue;
        }
        if (result == 4)
        {
            WGShowData(graph, number);
            return 4;
        }
        if (result == 7)
            return 3;
        // After any switch, a non-cancel result becomes 3. Cancel still gives 2, although the
        // edits stored before the switch remain.
        return reopened && result != 2 ? 3 : result;
    }
    return 3;
}

int EditGroup(GrDesc* graph, int number, HWND owner)
{
    ObjDesc* o = ObjectAt(graph, number);
    PropertyValue v{};
    // The group's plot type selects the dialog. If it cannot be read, the result is 2 and no
    // dialog opens.
    if (GetProperty(graph, o, kPropPlotType, 0, v) != 1)
        return 2;
    int result = 2;
    // Types 0-3 open bars, 5 plot, 6 high-low-close, and 7 the line dialog on the group's own
    // line. Other types, 4 for example, leave the result at 2.
    if (v.value >= 0 && v.value <= 3)
        result = RunOn(BarDlgProc, "BARS", owner, o);
    else if (v.value == 5)
        result = RunOn(PlotDlgProc, "LINE", owner, o);
    else if (v.value == 6)
        result = RunOn(HighLowCloseDlgProc, "HILOCLOSE", owner, o);
    else if (v.value == 7)
        result =
            DisplayDialogBoxParam(WGLineParDlgProc, "LINEPAR", owner, reinterpret_cast<LPARAM>(&o->line));
    if (result == 4)
        WGShowData(graph, number);
    return result;
}

} // namespace

// Opens the dialog that fits the object's type and returns its outcome. 2 means cancel or nothing
// opened; 3 is returned for line, arc and arrow edits that were not cancelled.
int EditObjectDialog(GrDesc* graph, int number, HWND owner)
{
    ObjDesc* o = ObjectAt(graph, number);
    if (o == nullptr)
        return 2;
    switch (o->type)
    {
    case PK_TYPE_CURVE:
        return EditCurve(graph, number, owner);
    case PK_TYPE_GROUP:
        return EditGroup(graph, number, owner);
    case PK_TYPE_LINE:
    case PK_TYPE_ARC:
    {
        const int result =
            DisplayDialogBoxParam(WGLineParDlgProc, "LINEPAR", owner, reinterpret_cast<LPARAM>(&o->line));
        // Any result other than cancel reports 3 for lines and arcs.
        return result == 2 ? 2 : 3;
    }
    case PK_TYPE_ARROW:
        return RunOn(ArrowDlgProc, "ARROW", owner, o) == 2 ? 2 : 3;
    case PK_TYPE_AXIS:
        // The axis dialog gets the graph, not the number. It edits graph->selectedObject, whatever
        // number is passed here.
        return DisplayDialogBoxParam(AxisDlgProc, "AXIS", owner, reinterpret_cast<LPARAM>(graph));
    case PK_TYPE_LABELS:
    {
        const int result = RunOn(LabelsDlgProc, "LABELS", owner, o);
        if (result != 2)
        {
            auto* labels = reinterpret_cast<LabelsDesc*>(o);
            HDC dc = GetMappedDC(graph);
            // After a labels edit that was not cancelled, the font's height is recomputed from its
            // point size in the mapped DC's logical units. The value is negative, which in a
            // LOGFONT asks for character height rather than cell height.
            labels->font.logFont.lfHeight = -PointsToLogSize(graph, dc, labels->font.currentSize);
            ReleaseDC(graph->window, dc);
        }
        return result;
    }
    }
    return 2;
}

// Fills the colour sample with the bar brush now.
static void PaintSample(HWND sample, COLORREF color, int hatch)
{
    HDC dc = GetDC(sample);
    RECT r{};
    GetClientRect(sample, &r);
    // Hatches outside 0-5, including 255, are passed to CreateBarBrush as -1.
    if (HBRUSH brush = CreateBarBrush(dc, hatch >= 0 && hatch <= 5 ? hatch : -1, color))
    {
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    ReleaseDC(sample, dc);
}

} // namespace plotkit

using namespace plotkit;

// Writes a terminator at text[length], so the buffer must hold length+1 bytes. A null text or
// negative length gives 0.
float WINAPI CheckReal(char* text, int length)
{
    if (text == nullptr || length < 0)
        return 0;
    text[length] = 0;
    char* end = FirstNotDig(text);
    // If the scan stops at a comma, that comma becomes a decimal point and the scan continues. A
    // comma decimal such as 2,5 then reads as 2.5. The text is ended where the scan stops before
    // atof converts it.
    if (end && *end == ',')
    {
        *end = '.';
        end = FirstNotDig(end + 1);
    }
    if (end)
        *end = 0;
    return static_cast<float>(std::atof(text));
}

int WINAPI DisplayDialogBoxParam(DLGPROC proc, const char* name, HWND owner, LPARAM param)
{
    // When running inside a message sent from another thread, the sender is released first so it
    // is not blocked by the modal loop.
    if (InSendMessage())
        ReplyMessage(0);
    // An owner that is no longer a window is dropped, and the dialog opens unowned.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    return static_cast<int>(DialogBoxParam(Module(), name, owner, proc, param));
}

int WINAPI WGEditGraphDlg(PgDesc* page)
{
    // Returns 0 when the page is not live, has no selected graph, or the dialog is not ended with
    // OK. OK gives 1.
    if (!IsLivePage(page) || page->selectedGraph == 0 || GetGrDescPtr(page->selectedGraph) == nullptr)
        return 0;
    return DisplayDialogBoxParam(GraphParamDlgProc, "GRAPHPAR", page->window,
                                 reinterpret_cast<LPARAM>(page)) == 1
               ? 1
               : 0;
}

int WINAPI EditLineParDlg(GrDesc* graph, int number)
{
    if (!CheckGraph(graph))
        return 2;
    // Edits member 0's line. Repainting follows for results 1 and 3.
    LineDesc* line = GetLineDesc(graph, number, 0);
    if (line == nullptr)
        return 2;
    const int result =
        DisplayDialogBoxParam(WGLineParDlgProc, "LINEPAR", nullptr, reinterpret_cast<LPARAM>(line));
    if (result == 1 || result == 3)
        InvalidateRect(graph->window, nullptr, TRUE);
    return result;
}

void WINAPI InitHatchStyles(HWND dialog, int hatch)
{
    static const char* const names[] = {"None", "====", "||||", "\\\\\\\\", "////", "++++", "XXXX"};
    SendDlgItemMessage(dialog, IDC_BAR_HATCH, CB_RESETCONTENT, 0, 0);
    for (const char* name : names)
        SendDlgItemMessage(dialog, IDC_BAR_HATCH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Hatches 0-5 select items 1-6. Anything else, including 255, selects the first item, which
    // means no hatch.
    const int index = hatch >= 0 && hatch <= 5 ? hatch + 1 : 0;
    SendDlgItemMessage(dialog, IDC_BAR_HATCH, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void WINAPI UpdateColorBar(HWND dialog, COLORREF color, int hatch)
{
    // The sample takes its brush when it paints (see the bar dialog's static colour).
    (void)color;
    (void)hatch;
    // Only invalidates the sample. Its repaint sends WM_CTLCOLORSTATIC, where BarDlgProc builds
    // the brush from its working colour and hatch; the arguments here are therefore unused.
    if (HWND sample = GetDlgItem(dialog, IDC_BAR_SAMPLE))
        InvalidateRect(sample, nullptr, TRUE);
}

HBRUSH WINAPI BarCtlColor(HWND dialog, HDC dc, HWND control, int kind, COLORREF color, int hatch, HBRUSH red,
                          HBRUSH green, HBRUSH blue)
{
    (void)dc;
    const int id = GetDlgCtrlID(control);
    // The sample is painted here and a null brush is returned, so the default background does not
    // paint over it.
    if (kind == CTLCOLOR_STATIC && id == IDC_BAR_SAMPLE)
    {
        PaintSample(control, color, hatch);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    // The colour scroll bars have consecutive ids from red to blue.
    if (kind == CTLCOLOR_SCROLLBAR && id >= IDC_BAR_RED && id <= IDC_BAR_BLUE)
    {
        RECT r{};
        GetWindowRect(control, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(dialog, &origin);
        HBRUSH brush = id == IDC_BAR_RED ? red : id == IDC_BAR_GREEN ? green : blue;
        // The brush origin is set to minus the control's position in the dialog's client area. A
        // pattern brush then lines up with the dialog's coordinates instead of each control's own.
        SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
        return brush;
    }
    return nullptr;
}

COLORREF WINAPI BarScroll(HWND dialog, HWND scrollBar, int code, int position, COLORREF color, int hatch)
{
    const int id = GetDlgCtrlID(scrollBar);
    // Controls outside the red-to-blue id range leave the colour unchanged.
    if (id < IDC_BAR_RED || id > IDC_BAR_BLUE)
        return color;
    int parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    int& v = parts[id - IDC_BAR_RED];
    switch (code)
    {
    case SB_LINELEFT:
        v -= 1;
        break;
    case SB_LINERIGHT:
        v += 1;
        break;
    // Page steps are 20. At 250, a page right gives 270, which the clamp turns into 255.
    case SB_PAGELEFT:
        v -= 20;
        break;
    case SB_PAGERIGHT:
        v += 20;
        break;
    case SB_LEFT:
        v = 0;
        break;
    case SB_RIGHT:
        v = 255;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        v = position;
        break;
    default:
        return color;
    }
    // Unknown codes, such as the end of a scroll, returned earlier without touching the controls.
    // Here the clamped part updates the bar, its number field and the sample.
    v = std::clamp(v, 0, 255);
    SetScrollPos(scrollBar, SB_CTL, v, TRUE);
    SetDlgItemInt(dialog, id - IDC_BAR_RED + IDC_BAR_RED_VALUE, static_cast<UINT>(v), FALSE);
    const COLORREF result = RGB(parts[0], parts[1], parts[2]);
    UpdateColorBar(dialog, result, hatch);
    return result;
}

// lParam is the LineDesc to edit. A null pointer, or a line dialog already open, is refused. Edits
// go to a working copy that reaches the caller only on OK.
INT_PTR CALLBACK WGLineParDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LineParState& s = LinePar();
    switch (message)
    {
    case WM_INITDIALOG:
        if (Flags().linePar || lParam == 0)
            return RefuseDialog(dialog);
        Flags().linePar = true;
        s.caller = reinterpret_cast<LineDesc*>(lParam);
        s.working = *s.caller;
        InitLinePar(dialog);
        WGSetOKCursor(dialog);
        // Returning FALSE tells the dialog manager not to set the default focus, because
        // WGSetOKCursor has placed it.
        return FALSE;
    case WM_COMMAND:
        if (s.caller == nullptr)
            break;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            if (LOWORD(wParam) == IDOK)
                AcceptLinePar(dialog);
            // The caller is cleared before the dialog ends, so later commands for this window are
            // ignored.
            s.caller = nullptr;
            return EndBusy(dialog, Flags().linePar, LOWORD(wParam) == IDOK ? 1 : 2);
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK AxisDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    AxisState& s = AxisDlg();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        if (Flags().axis)
            return RefuseDialog(dialog);
        auto* graph = reinterpret_cast<GrDesc*>(lParam);
        // The axis is the graph's selected object. The dialog opens only if that object is an axis
        // and its duplicate lands in PK_EDIT_COPY, the slot AxisCopy reads.
        ObjDesc* axis = graph && IsLiveGraph(graph) ? ObjectAt(graph, graph->selectedObject) : nullptr;
        if (axis == nullptr || axis->type != PK_TYPE_AXIS ||
            WGDuplicateObject(graph, graph->selectedObject) != PK_EDIT_COPY)
            return RefuseDialog(dialog);
        Flags().axis = true;
        s.graph = graph;
        s.number = graph->selectedObject;
        InitAxis(dialog, AxisCopy());
        WGSetOKCursor(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (!Flags().axis || s.graph == nullptr)
            break;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            // Cancel deletes the edit copy. OK lets AcceptAxis either write it back or delete it
            // for an empty range.
            INT_PTR result = 2;
            if (LOWORD(wParam) == IDOK)
                result = AcceptAxis();
            else
                WGDeleteObject(s.graph, PK_EDIT_COPY);
            // Clearing the graph makes later commands for this window be ignored.
            s.graph = nullptr;
            return EndBusy(dialog, Flags().axis, result);
        }
        return AxisCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK PlotDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlotState& s = Plot();
    switch (message)
    {
    case WM_INITDIALOG:
        if (Flags().plot || !OpenPlot(s, lParam, false))
            return RefuseDialog(dialog);
        Flags().plot = true;
        InitPlot(dialog);
        WGSetOKCursor(dialog);
        return FALSE;
    case WM_COMMAND:
        if (!Flags().plot)
            break;
        // PlotCommand's result decides the end: 0 keeps the dialog open, and anything else ends it
        // with that result.
        return EndBusy(dialog, Flags().plot, PlotCommand(dialog, LOWORD(wParam), HIWORD(wParam)));
    }
    return FALSE;
}

INT_PTR CALLBACK HighLowCloseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlotState& s = HiLo();
    switch (message)
    {
    case WM_INITDIALOG:
        // groupsOnly refuses curves. This dialog has only the marker part and the line button.
        if (Flags().hiLoClose || !OpenPlot(s, lParam, true))
            return RefuseDialog(dialog);
        Flags().hiLoClose = true;
        // The marker controls are filled directly; there is no InitPlot, so no window resizing
        // takes place.
        ShowMarker(dialog, s.working.marker);
        Enable(dialog, IDC_PLOT_DATA, !DataTableOpen());
        WGSetOKCursor(dialog);
        return FALSE;
    case WM_COMMAND:
    {
        if (!Flags().hiLoClose)
            break;
        INT_PTR result = 0;
        switch (LOWORD(wParam))
        {
        case IDC_DLG_LINE_ATTRIBUTES:
            RunLinePar(dialog, &s.working.line);
            break;
        case IDC_PLOT_DATA:
        case IDOK:
        {
            // Both data and OK store the marker and member line. Data ends with 4; OK ends with 3
            // when the type, the size or a style change to nonzero happened, and with 1 otherwise.
            ReadMarker(dialog, s.working.marker);
            StoreMarker(s.graph, s.object, s.working.marker);
            if (LineDesc* line = MemberLine(s.object, s.member))
                *line = s.working.line;
            const Marker& a = s.before.marker;
            const Marker& b = s.working.marker;
            result = LOWORD(wParam) == IDC_PLOT_DATA                                           ? 4
                     : a.type != b.type || a.size != b.size || (a.style != b.style && b.style) ? 3
                                                                                               : 1;
            break;
        }
        case IDCANCEL:
            result = 2;
            break;
        }
        return EndBusy(dialog, Flags().hiLoClose, result);
    }
    }
    return FALSE;
}

INT_PTR CALLBACK BarDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlotState& s = BarsDlg();
    switch (message)
    {
    case WM_INITDIALOG:
        if (Flags().bars || !OpenPlot(s, lParam, false))
            return RefuseDialog(dialog);
        Flags().bars = true;
        InitBars(dialog);
        WGSetOKCursor(dialog);
        return FALSE;
    case WM_HSCROLL:
        if (Flags().bars)
        {
            // The thumb position is sign-extended from the high word. BarScroll returns the new
            // colour, or the same one when the message is not for a colour bar.
            s.working.barColor =
                BarScroll(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam),
                          static_cast<short>(HIWORD(wParam)), s.working.barColor, s.working.hatch);
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (Flags().bars && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_BAR_SAMPLE)
        {
            // The sample's background is the bar brush itself.
            static HBRUSH sample = nullptr;
            // One brush survives between messages in a static. The previous one is deleted before
            // a new one is made, so at most one sample brush exists, and the last stays until the
            // next paint.
            if (sample)
                DeleteObject(sample);
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Hatches outside 0-5, including 255, are passed as -1, as in PaintSample.
            const int hatch = s.working.hatch >= 0 && s.working.hatch <= 5 ? s.working.hatch : -1;
            sample = CreateBarBrush(dc, hatch, s.working.barColor);
            return reinterpret_cast<INT_PTR>(sample);
        }
        break;
    case WM_COMMAND:
        if (!Flags().bars)
            break;
        return EndBusy(dialog, Flags().bars, BarsCommand(dialog, LOWORD(wParam), HIWORD(wParam)));
    }
    return FALSE;
}

INT_PTR CALLBACK LabelsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LabelsState& s = LabelsDlg();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        if (Flags().labels)
            return RefuseDialog(dialog);
        GrDesc* graph = nullptr;
        int number = 0;
        ObjDesc* o =
            FindOwner(reinterpret_cast<HGLOBAL>(lParam), &graph, &number) ? ObjectAt(graph, number) : nullptr;
        if (o == nullptr || o->type != PK_TYPE_LABELS)
            return RefuseDialog(dialog);
        Flags().labels = true;
        s.graph = graph;
        s.object = reinterpret_cast<LabelsDesc*>(o);
        // before and working start from the same object, so AcceptLabels can compare them for its
        // result.
        s.before = s.working = *s.object;
        // Clearing the mark makes only a font change made in this dialog count toward result 3.
        s.working.font.changed = 0;
        InitLabels(dialog);
        WGSetOKCursor(dialog);
        return FALSE;
    }
    case WM_COMMAND:
    {
        if (!Flags().labels)
            break;
        INT_PTR result = 0;
        switch (LOWORD(wParam))
        {
        case IDC_LABELS_FIXED:
            Enable(dialog, IDC_LABELS_PLACES, Checked(dialog, IDC_LABELS_FIXED));
            break;
        case IDC_LABELS_LAST_ON:
        case IDC_LABELS_LAST_OFF:
        case IDC_LABELS_LAST_TEXT:
            Enable(dialog, IDC_LABELS_TEXT, Checked(dialog, IDC_LABELS_LAST_TEXT));
            break;
        case IDC_TEXT_PARAMETERS:
            // Font edits go into the working copy and reach the object only if the dialog ends
            // with OK.
            EditDialogFont(dialog, s.graph, s.working.font);
            WGSetOKCursor(dialog);
            break;
        case IDOK:
            result = AcceptLabels(dialog);
            break;
        case IDCANCEL:
            result = 2;
            break;
        }
        return EndBusy(dialog, Flags().labels, result);
    }
    }
    return FALSE;
}

INT_PTR CALLBACK ArrowDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ArrowState& s = ArrowDlg();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        if (Flags().arrow)
            return RefuseDialog(dialog);
        // The graph and number are kept in the state for InitArrow and AcceptArrow, which read and
        // change the arrow through them.
        ObjDesc* o = FindOwner(reinterpret_cast<HGLOBAL>(lParam), &s.graph, &s.number)
                         ? ObjectAt(s.graph, s.number)
                         : nullptr;
        if (o == nullptr || o->type != PK_TYPE_ARROW)
            return RefuseDialog(dialog);
        Flags().arrow = true;
        // The object's line is copied so the nested line dialog edits the copy. Cancel then leaves
        // the object's line unchanged.
        s.line = o->line;
        InitArrow(dialog);
        WGSetOKCursor(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (!Flags().arrow)
            break;
        switch (LOWORD(wParam))
        {
        case IDC_DLG_LINE_ATTRIBUTES:
            RunLinePar(dialog, &s.line);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            if (LOWORD(wParam) == IDOK)
                AcceptArrow(dialog);
            return EndBusy(dialog, Flags().arrow, LOWORD(wParam) == IDOK ? 1 : 2);
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK GraphParamDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    GraphState& s = GraphDlg();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        if (Flags().graphPar)
            return RefuseDialog(dialog);
        auto* page = reinterpret_cast<PgDesc*>(lParam);
        // The graph edited is the page's selected graph. A page that is not live, or has none
        // selected, refuses the dialog.
        GrDesc* graph = IsLivePage(page) && page->selectedGraph ? GetGrDescPtr(page->selectedGraph) : nullptr;
        if (graph == nullptr)
            return RefuseDialog(dialog);
        Flags().graphPar = true;
        s.page = page;
        s.graph = graph;
        InitGraph(dialog);
        WGSetOKCursor(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (!Flags().graphPar)
            break;
        // OK writes everything through AcceptGraph. Cancel writes nothing, since edits live only
        // in GraphState, and repaints the page.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            if (LOWORD(wParam) == IDOK)
                AcceptGraph(dialog);
            else
                InvalidateRect(s.page->window, nullptr, TRUE);
            return EndBusy(dialog, Flags().graphPar, LOWORD(wParam) == IDOK ? 1 : 2);
        }
        return GraphCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    return FALSE;
}
