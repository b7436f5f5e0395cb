// The frame the object edit dialogs share: running a dialog from trendkit's own templates, the
// palette lists, number and per-cent fields, the text parameters sub-dialog and the colour bar.
#include "EditDialogs.h"
#include "win32/textfield.h"

#include <cmath>
#include <cstring>

namespace trendkit
{
namespace
{

// Upper bound on the colour names put into a list; it is also used when the device reports no
// colours or a count outside 1 to 20.
constexpr int kPaletteMax = 20;
constexpr int kColorName = 13; // 12 characters and the zero
// String resource of palette index 0; index i loads 112 + i, so a 20-colour palette reads the
// strings 112 to 131.
constexpr UINT kFirstColorName = 112;
// Tried first for the list's first entry, with the English word used when the resource gives
// nothing.
constexpr UINT kTransparentName = 132;
// Open adds 0, 1 and 2 to this base and to kBarValues, so the red, green and blue bars and their
// number fields must keep consecutive ids.
constexpr int kBarRed = 1250;
constexpr int kBarValues = 1253;
constexpr int kBarSample = 1090;

} // namespace

void Enable(HWND dialog, int id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

int ClickedState(HWND dialog, int id)
{
    // Any state other than BST_CHECKED, an indeterminate one included, reads as 0 and is written
    // back as unchecked.
    const int on = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    return on;
}

void FillColorCombo(HWND dialog, char* buffer, int id)
{
    const DevDesc* dev = GetDevDesc();
    // With no device description the count falls to 20. For example, 16 display colours give 16
    // names, and 256 give 20.
    int count = dev ? dev->displayColors : 0;
    if (count > kPaletteMax || count <= 0)
        count = kPaletteMax;
    for (int i = 0; i < count; ++i)
    {
        // Cleared first so a failed LoadString adds an empty entry rather than the previous name,
        // and list index stays equal to palette index.
        buffer[0] = 0;
        LoadString(dev ? dev->libraryModule : nullptr, kFirstColorName + static_cast<UINT>(i), buffer,
                   kColorName);
        SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buffer));
    }
}

void FillTextColorCombo(HWND dialog, int id, int colorIndex)
{
    const DevDesc* dev = GetDevDesc();
    char name[kColorName] = {};
    if (LoadString(dev ? dev->libraryModule : nullptr, kTransparentName, name, kColorName) <= 0)
        kel::CopyToField(name, "Transparent");
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // `name` is reused as the scratch buffer; its first entry has already been added, so
    // overwriting it does not change the list.
    FillColorCombo(dialog, name, id);
    // The list is shifted by one for the transparent entry, so colorIndex -1 selects entry 0 and
    // palette index 3 selects entry 4.
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(colorIndex + 1), 0);
}

int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
}

bool ReadNumberField(HWND dialog, int id, int buffer, float* value)
{
    char text[64] = {};
    // A size of zero or less, or one past the local buffer, becomes 63. GetDlgItemText counts the
    // terminator, so a buffer of 10 reads at most 9 characters.
    if (buffer <= 0 || buffer >= static_cast<int>(sizeof text))
        buffer = static_cast<int>(sizeof text) - 1;
    GetDlgItemText(dialog, id, text, buffer);
    if (text[0] == 0)
        return false;
    // Infinite or NaN results are rejected like an empty field, and `value` keeps what the caller
    // put in it.
    const float v = CheckReal(text, buffer);
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

void ShowNumberField(HWND dialog, int id, float value)
{
    SetDlgItemText(dialog, id, ftoa(value, 7, 4));
}

void ShowPercent(HWND dialog, int id, float fraction)
{
    // The fraction is scaled by 100 before formatting, so 0.125 shows as 12.5.
    SetDlgItemText(dialog, id, ftoa(100.0f * fraction, 1, 0));
}

bool ReadPercent(HWND dialog, int id, int buffer, float* fraction)
{
    float v = 0;
    if (!ReadNumberField(dialog, id, buffer, &v))
        return false;
    *fraction = v / 100.0f;
    return true;
}

// Left and top are always written. Width and height are shown as extents, x2 - x1 and y2 - y1, and
// only for a non-zero id.
void PercentRect::Show(HWND dialog, int left, int top, int width, int height) const
{
    ShowPercent(dialog, left, x1);
    ShowPercent(dialog, top, y1);
    if (width)
        ShowPercent(dialog, width, x2 - x1);
    if (height)
        ShowPercent(dialog, height, y2 - y1);
}

bool PercentRect::Change(HWND dialog, WPARAM wParam, int buffer, int left, int top, int width, int height)
{
    const int id = LOWORD(wParam);
    // Checking for id 0 keeps a command from control 0 from matching a width or height passed as 0
    // because it is not shown.
    if (HIWORD(wParam) != EN_CHANGE || id == 0 || (id != left && id != top && id != width && id != height))
        return false;
    float v = 0;
    // An unreadable field, such as one emptied while typing, still counts as handled but leaves
    // the rectangle as it was.
    if (!ReadPercent(dialog, id, buffer, &v))
        return true;
    // Left and top keep the extent. For example, x1 0.1, x2 0.4 and Left typed as 20 give x1 0.2
    // and x2 0.5, while Width changes only x2.
    if (id == left)
    {
        const float w = x2 - x1;
        x1 = v;
        x2 = v + w;
    }
    else if (id == top)
    {
        const float h = y2 - y1;
        y1 = v;
        y2 = v + h;
    }
    else if (id == width)
        x2 = x1 + v;
    else
        y2 = y1 + v;
    return true;
}

void RunTextPar(HWND dialog, GrDesc* graph, FontDesc& font)
{
    font.text = nullptr;
    font.textCapacity = 0;
    // Any result other than 2 (cancel) keeps the size. The base size is the current size divided
    // by the page's x scale, or by 1 without a positive scale; 12 at scale 1.5 gives 8, truncated.
    if (DisplayDialogBoxParam(TextDlgProc, "TEXTPAR", dialog, reinterpret_cast<LPARAM>(&font)) != 2)
    {
        const float scale = graph && graph->page && graph->page->scaleX > 0 ? graph->page->scaleX : 1.0f;
        font.baseSize = static_cast<SHORT>(font.currentSize / scale);
    }
    // Runs whatever the sub-dialog returned.
    WGSetOKCursor(dialog);
}

GrDesc* RecordGraph(const RtObjDesc& record)
{
    // A record with no line window, or whose window has no graph, falls back to the graph of the
    // running edit dialog.
    GrDesc* graph = record.head.line.window ? WGGetGraphDesc(record.head.line.window) : nullptr;
    return graph ? graph : EditGraph();
}

void RunLinePar(HWND dialog, LineDesc* line)
{
    if (line)
        DisplayDialogBoxParam(WGLineParDlgProc, "LINEPAR", dialog, reinterpret_cast<LPARAM>(line));
    WGSetOKCursor(dialog);
}

void RunAlarmAttributes(HWND dialog, DynDataSetDesc* set, int* result)
{
    if (set)
        *result =
            rtDisplayDialogBoxParam(AlarmLimitDlgProc, "ALARMATTRIB", dialog, reinterpret_cast<LPARAM>(set));
    WGSetOKCursor(dialog);
}

void ColorBar::Open(HWND dialog, COLORREF color, int hatch)
{
    // Closing first deletes any brushes of an earlier Open, so opening twice does not leak them.
    Close();
    color_ = color;
    hatch_ = hatch;
    const int parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i)
    {
        HWND bar = GetDlgItem(dialog, kBarRed + i);
        SetScrollRange(bar, SB_CTL, 0, 255, FALSE);
        SetScrollPos(bar, SB_CTL, parts[i], TRUE);
        SetDlgItemInt(dialog, kBarValues + i, static_cast<UINT>(parts[i]), FALSE);
    }
    brushes_[0] = CreateSolidBrush(RGB(255, 0, 0));
    brushes_[1] = CreateSolidBrush(RGB(0, 255, 0));
    brushes_[2] = CreateSolidBrush(RGB(0, 0, 255));
    open_ = true;
}

void ColorBar::Scroll(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    if (!open_)
        return;
    // Before Open scroll messages change nothing. The bar control comes from lParam, and the
    // colour BarScroll returns replaces the stored one.
    color_ = BarScroll(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam),
                       static_cast<short>(HIWORD(wParam)), color_, hatch_);
}

void ColorBar::SetHatch(HWND dialog, int hatch)
{
    hatch_ = hatch;
    UpdateColorBar(dialog, color_, hatch_);
}

INT_PTR ColorBar::CtlColor(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!open_)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    // The sample paints itself (a static colour cannot carry the hatch).
    if (message == WM_CTLCOLORSTATIC && GetDlgCtrlID(control) == kBarSample)
        return 0;
    // Only the two colour messages Message forwards reach here, so anything not a scroll bar is
    // coloured as a static.
    const int kind = message == WM_CTLCOLORSCROLLBAR ? CTLCOLOR_SCROLLBAR : CTLCOLOR_STATIC;
    return reinterpret_cast<INT_PTR>(
        BarCtlColor(dialog, dc, control, kind, color_, hatch_, brushes_[0], brushes_[1], brushes_[2]));
}

INT_PTR ColorBar::DrawItem(LPARAM lParam) const
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!open_ || item == nullptr || item->CtlID != kBarSample)
        return FALSE;
    // A hatch outside 0 to 5 is passed as -1. The sample is reported as drawn even when no brush
    // could be made.
    if (HBRUSH brush = CreateBarBrush(item->hDC, hatch_ >= 0 && hatch_ <= 5 ? hatch_ : -1, color_))
    {
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
    }
    return TRUE;
}

bool ColorBar::Message(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result)
{
    switch (message)
    {
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(dialog, wParam, lParam);
        *result = TRUE;
        return true;
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        *result = CtlColor(dialog, message, wParam, lParam);
        return true;
    case WM_DRAWITEM:
        *result = DrawItem(lParam);
        return true;
    default:
        return false;
    }
}

void ColorBar::Close()
{
    for (HBRUSH& b : brushes_)
    {
        if (b)
            DeleteObject(b);
        // Each handle is nulled so the Close inside Open, or a second Close, does not delete a
        // brush twice.
        b = nullptr;
    }
    open_ = false;
}

GrDesc*& EditGraph()
{
    // One slot shared by every edit dialog; callers assign through the returned reference.
    static GrDesc* graph = nullptr;
    return graph;
}

HWND EditDialogOwner(GrDesc* graph)
{
    // `graph` must not be null. The page's parent is the owner while it is still a window,
    // otherwise the graph's own window.
    if (graph->page && graph->page->parent && IsWindow(graph->page->parent))
        return graph->page->parent;
    return graph->window;
}

int RunObjectEditDialog(GrDesc* graph, DLGPROC proc, const char* name, HGLOBAL handle)
{
    // The outer value is saved and restored because an edit dialog can be opened while another
    // runs; the modal call keeps `graph` current for its whole run.
    GrDesc* outer = EditGraph();
    EditGraph() = graph;
    const int result =
        rtDisplayDialogBoxParam(proc, name, EditDialogOwner(graph), reinterpret_cast<LPARAM>(handle));
    EditGraph() = outer;
    return result;
}

} // namespace trendkit

using namespace trendkit;

int WINAPI rtDisplayDialogBoxParam(DLGPROC proc, const char* name, HWND owner, LPARAM param)
{
    // A caller waiting on a sent message is released before the modal loop starts.
    if (InSendMessage())
        ReplyMessage(0);
    // An owner that is no longer a window becomes null, so the dialog is created without an owner.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    return static_cast<int>(DialogBoxParam(Module(), name, owner, proc, param));
}
