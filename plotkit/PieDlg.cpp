// The pie chart dialog (centre, diameter, slice list, text font) and the slice dialog (value,
// explosion, label, hatch, border and fill colour). Each edits a working copy and writes it back
// only on OK.
#include "Pie.h"
#include "res/resource.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{

// Reads at most the first 8 characters of the field, parses them as a double and allows only
// trailing spaces after the number. For example, "12.5  " gives 12.5; "12x", an empty field, or a
// value that is not finite gives false, and `*value` is left untouched.
bool ReadDialogReal(HWND dialog, int id, float* value)
{
    char text[9] = {}; // the first 8 characters
    GetDlgItemText(dialog, id, text, sizeof text);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0' || !std::isfinite(v))
        return false;
    *value = static_cast<float>(v);
    return true;
}

// The text pointer and capacity are cleared first, so "TEXTPAR" edits the font without its string.
// Any result other than 2 (cancel) turns the chosen size into a base size. For example, a current
// size of 24 at a text scale of 2 gives a base size of 12. A scale of zero or below leaves the
// base size as it was.
void EditDialogFont(HWND dialog, GrDesc* graph, FontDesc& font)
{
    font.text = nullptr;
    font.textCapacity = 0;
    if (DialogBoxParam(Module(), "TEXTPAR", dialog, TextDlgProc, reinterpret_cast<LPARAM>(&font)) != 2)
    {
        const float scale = TextScale(graph);
        if (scale > 0)
            font.baseSize = static_cast<SHORT>(font.currentSize / scale);
    }
}

INT_PTR RefuseDialog(HWND dialog)
{
    EndDialog(dialog, 2);
    return TRUE;
}

// The request lives on this stack frame. That is enough because DialogBoxParam is modal and
// returns only after the dialog has ended.
int RunRequestDialog(DLGPROC proc, const char* name, GrDesc* graph, ObjDesc* object, HWND owner)
{
    ObjectEditRequest request{graph, object};
    return static_cast<int>(DialogBoxParam(Module(), name, owner, proc, reinterpret_cast<LPARAM>(&request)));
}

namespace
{

// Shows a value with a fixed number of decimals. For example, a centre of 0.25 shown as a
// percentage with 1 decimal reads "25.0".
void SetReal(HWND dialog, int id, double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    SetDlgItemText(dialog, id, text);
}

// ---- Pie chart dialog ---------------------------------------------------------------------------

struct PieDialogState
{
    // There is one instance per process. `open` lets WM_INITDIALOG refuse a second pie dialog
    // while one is running. `working` is the edited record with its slice pointer cleared, and
    // `slices` holds copies of the pie's slices.
    bool open = false;
    GrDesc* graph = nullptr;
    PieDesc* pie = nullptr;
    PieDesc working{};
    std::vector<SliceDesc> slices;
};

PieDialogState& PieState()
{
    static PieDialogState state;
    return state;
}

// A label may fill all kLabelSize characters, so strnlen bounds the copy. An empty label gives a
// numbered name: index 2 becomes "Slice # 3".
std::string SliceName(const SliceDesc& slice, int index)
{
    if (slice.label[0])
        return std::string(slice.label, strnlen(slice.label, kLabelSize));
    return "Slice # " + std::to_string(index + 1);
}

void FillSliceList(HWND dialog)
{
    PieDialogState& s = PieState();
    SendDlgItemMessage(dialog, IDC_PIE_SLICES, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < s.slices.size(); ++i)
        SendDlgItemMessage(dialog, IDC_PIE_SLICES, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(SliceName(s.slices[i], static_cast<int>(i)).c_str()));
    // Keeps the list selection within the slices. For example, a selection of 7 with 5 slices
    // selects 4, and with no slices it selects 0.
    const int selected = std::clamp<int>(s.working.selected, 0, std::max<int>(0, s.working.count - 1));
    SendDlgItemMessage(dialog, IDC_PIE_SLICES, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void InitPieDialog(HWND dialog)
{
    PieDialogState& s = PieState();
    // The record keeps fractions, but the dialog shows percentages.
    SetReal(dialog, IDC_PIE_CENTRE_X, s.working.centreX * 100.0, 1);
    SetReal(dialog, IDC_PIE_CENTRE_Y, s.working.centreY * 100.0, 1);
    SetReal(dialog, IDC_PIE_DIAMETER, s.working.diameter * 100.0, 1);
    FillSliceList(dialog);
}

void EditSlice(HWND dialog)
{
    PieDialogState& s = PieState();
    const LRESULT selected = SendDlgItemMessage(dialog, IDC_PIE_SLICES, LB_GETCURSEL, 0, 0);
    // With nothing selected, or a selection outside the copied slices, there is no slice to edit.
    if (selected == LB_ERR || selected < 0 || selected >= static_cast<LRESULT>(s.slices.size()))
        return;
    // The pie remembers this slice as selected once the dialog is accepted.
    s.working.selected = static_cast<SHORT>(selected);
    // The slice dialog edits the vector element directly. Only on OK (1) is the list rebuilt,
    // because the label that names the entry may have changed.
    if (DialogBoxParam(Module(), "PIESLICE", dialog, PieSliceDlgProc,
                       reinterpret_cast<LPARAM>(&s.slices[static_cast<size_t>(selected)])) == 1)
        FillSliceList(dialog);
}

// The pie's own slice block pointer must be saved before the working record is assigned over the
// pie. The working copy carries a null slice pointer, which would otherwise replace it. The
// rectangle is placed again because the centre or diameter may have changed.
void AcceptPie()
{
    PieDialogState& s = PieState();
    SliceDesc* slices = s.pie->slices;
    std::copy(s.slices.begin(), s.slices.end(), slices);
    *s.pie = s.working;
    s.pie->slices = slices;
    PlaceRectangle(s.graph, s.pie);
}

// Clearing the state lets the next WM_INITDIALOG accept a new pie. Cancel writes nothing back, so
// the edits are simply dropped.
void ClosePie(HWND dialog, INT_PTR result)
{
    PieDialogState& s = PieState();
    s.open = false;
    s.pie = nullptr;
    s.slices.clear();
    EndDialog(dialog, result);
}

// ---- Slice dialog -------------------------------------------------------------------------------

struct SliceDialogState
{
    // `bars` hold the brushes that tint the three colour scroll bars, and `sample` paints the fill
    // preview. All of them are freed in CloseSlice.
    bool open = false;
    SliceDesc* caller = nullptr;
    SliceDesc working{};
    HBRUSH bars[3] = {};
    HBRUSH sample = nullptr;
};

SliceDialogState& SliceState()
{
    static SliceDialogState state;
    return state;
}

const char* const kHatchNames[] = {
    "Solid", "Horizontal", "Vertical", "Forward diagonal", "Backward diagonal", "Cross", "Diagonal cross"};
const int kColorBars[3] = {IDC_SLICE_RED, IDC_SLICE_GREEN, IDC_SLICE_BLUE};
const int kColorValues[3] = {IDC_SLICE_RED_VALUE, IDC_SLICE_GREEN_VALUE, IDC_SLICE_BLUE_VALUE};

// Part 0 is red and part 1 is green; any other part is blue.
int ColorPart(COLORREF color, int part)
{
    return part == 0 ? GetRValue(color) : part == 1 ? GetGValue(color) : GetBValue(color);
}

// The previous brush is deleted before the new one is made, so only one sample brush exists at a
// time. Invalidating the control makes it ask for the brush again through WM_CTLCOLORSTATIC.
void UpdateSample(HWND dialog)
{
    SliceDialogState& s = SliceState();
    if (s.sample)
        DeleteObject(s.sample);
    s.sample = CreateSolidBrush(s.working.fill);
    InvalidateRect(GetDlgItem(dialog, IDC_SLICE_SAMPLE), nullptr, TRUE);
}

// Without its own border the slice's border follows its fill.
void FollowFill(SliceDesc& slice)
{
    if (!slice.ownBorder)
    {
        slice.border.color = slice.fill;
        slice.border.paletteIndex = -2;
    }
}

void InitSliceDialog(HWND dialog)
{
    SliceDialogState& s = SliceState();
    SliceDesc& w = s.working;
    SetReal(dialog, IDC_SLICE_VALUE, w.value, 5);
    SetReal(dialog, IDC_SLICE_EXPLOSION, w.explosion, 2);
    // This limit matches the 41-character buffer the label is read back into.
    SendDlgItemMessage(dialog, IDC_SLICE_LABEL, EM_LIMITTEXT, 40, 0);
    SetDlgItemText(dialog, IDC_SLICE_LABEL, std::string(w.label, strnlen(w.label, kLabelSize)).c_str());
    for (const char* name : kHatchNames)
        SendDlgItemMessage(dialog, IDC_SLICE_HATCH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Entry 0 is "Solid" and entries 1 to 6 stand for hatches 0 to 5. So hatch 3 selects entry 4,
    // "Backward diagonal", and any hatch above 5 (255, solid) selects entry 0.
    SendDlgItemMessage(dialog, IDC_SLICE_HATCH, CB_SETCURSEL, w.hatch <= 5 ? w.hatch + 1u : 0u, 0);
    CheckDlgButton(dialog, IDC_SLICE_BORDER, w.ownBorder ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_BORDER_ATTRIBUTES), w.ownBorder ? TRUE : FALSE);
    const COLORREF parts[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int part = 0; part < 3; ++part)
    {
        HWND bar = GetDlgItem(dialog, kColorBars[part]);
        SetScrollRange(bar, SB_CTL, 0, 255, FALSE);
        SetScrollPos(bar, SB_CTL, ColorPart(w.fill, part), TRUE);
        SetDlgItemInt(dialog, kColorValues[part], static_cast<UINT>(ColorPart(w.fill, part)), FALSE);
        // Each bar gets a brush of its own primary colour, handed out on WM_CTLCOLORSCROLLBAR.
        s.bars[part] = CreateSolidBrush(parts[part]);
    }
    UpdateSample(dialog);
}

// The bar is found by comparing handles with the three colour bars; a scroll from any other
// control is ignored. The new position comes from the current one or from the thumb, is clamped to
// 0..255 and becomes that component of the fill.
void ScrollColor(HWND dialog, HWND bar, int code, int thumb)
{
    SliceDialogState& s = SliceState();
    int part = -1;
    for (int i = 0; i < 3; ++i)
        if (GetDlgItem(dialog, kColorBars[i]) == bar)
            part = i;
    if (part < 0)
        return;
    int v = GetScrollPos(bar, SB_CTL);
    switch (code)
    {
    case SB_LINELEFT:
        --v;
        break;
    case SB_LINERIGHT:
        ++v;
        break;
    case SB_PAGELEFT:
        // For example, a page step from 250 gives 266, which the clamp below brings back to 255.
        v -= 16;
        break;
    case SB_PAGERIGHT:
        v += 16;
        break;
    case SB_LEFT:
        v = 0;
        break;
    case SB_RIGHT:
        v = 255;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        v = thumb;
        break;
    // Codes such as SB_ENDSCROLL change nothing.
    default:
        return;
    }
    v = std::clamp(v, 0, 255);
    SetScrollPos(bar, SB_CTL, v, TRUE);
    SetDlgItemInt(dialog, kColorValues[part], static_cast<UINT>(v), FALSE);
    // Only the scrolled component is replaced; the other two are kept from the current fill.
    int rgb[3] = {ColorPart(s.working.fill, 0), ColorPart(s.working.fill, 1), ColorPart(s.working.fill, 2)};
    rgb[part] = v;
    s.working.fill = RGB(rgb[0], rgb[1], rgb[2]);
    // A border that follows the fill takes the new colour at once.
    FollowFill(s.working);
    UpdateSample(dialog);
}

void CloseSlice(HWND dialog, INT_PTR result)
{
    SliceDialogState& s = SliceState();
    for (HBRUSH& brush : s.bars)
    {
        if (brush)
            DeleteObject(brush);
        brush = nullptr;
    }
    if (s.sample)
        DeleteObject(s.sample);
    s.sample = nullptr;
    s.open = false;
    s.caller = nullptr;
    EndDialog(dialog, result);
}

} // namespace

// Opens "PIECHART" on the pie object. The result is 1 for OK and 2 for cancel or refusal.
int EditPieObject(GrDesc* graph, ObjDesc* pie, HWND owner)
{
    return RunRequestDialog(PieChartDlgProc, "PIECHART", graph, pie, owner);
}

} // namespace plotkit

using namespace plotkit;

INT_PTR CALLBACK PieChartDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PieDialogState& s = PieState();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        const auto* request = reinterpret_cast<const ObjectEditRequest*>(lParam);
        // The dialog is refused when a pie dialog is already open, when there is no request or
        // object, or when the object is not a pie chart.
        if (s.open || request == nullptr || request->object == nullptr ||
            request->object->type != PK_TYPE_PIECHART)
            return RefuseDialog(dialog);
        s.open = true;
        s.graph = request->graph;
        s.pie = reinterpret_cast<PieDesc*>(request->object);
        s.working = *s.pie;
        // A negative count is treated as zero slices.
        s.slices.assign(s.pie->slices, s.pie->slices + std::max<int>(0, s.pie->count));
        // Clearing the pointer keeps the working copy from reaching the pie's slice block, which
        // AcceptPie restores.
        s.working.slices = nullptr;
        InitPieDialog(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        // Commands are ignored before initialisation or after the dialog has closed.
        if (s.pie == nullptr)
            break;
        switch (LOWORD(wParam))
        {
        case IDC_PIE_CENTRE_X:
        case IDC_PIE_CENTRE_Y:
        case IDC_PIE_DIAMETER:
            if (HIWORD(wParam) == EN_CHANGE)
            {
                float v = 0;
                // Far outside the plot a pie's coordinates would no longer fit the logical range.
                const bool diameter = LOWORD(wParam) == IDC_PIE_DIAMETER;
                // A percentage is accepted only within -1000..1000 for the centre, and only within
                // 0..1000 for the diameter. Text that is not a number or falls out of range leaves
                // the last good value in place.
                if (ReadDialogReal(dialog, LOWORD(wParam), &v) && v >= (diameter ? 0 : -1000) && v <= 1000)
                {
                    float& field = LOWORD(wParam) == IDC_PIE_CENTRE_X   ? s.working.centreX
                                   : LOWORD(wParam) == IDC_PIE_CENTRE_Y ? s.working.centreY
                                                                        : s.working.diameter;
                    // Converts a percentage back to a fraction: typing 50 stores 0.5.
                    field = v / 100;
                }
            }
            return TRUE;
        case IDC_PIE_SLICES:
            // A single click only moves the selection; a double click opens the slice.
            if (HIWORD(wParam) == LBN_DBLCLK)
                EditSlice(dialog);
            return TRUE;
        case IDC_PIE_DETAILS:
            EditSlice(dialog);
            return TRUE;
        case IDC_TEXT_PARAMETERS:
            EditDialogFont(dialog, s.graph, s.working.font);
            return TRUE;
        case IDOK:
            AcceptPie();
            ClosePie(dialog, 1);
            return TRUE;
        case IDCANCEL:
            ClosePie(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK PieSliceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SliceDialogState& s = SliceState();
    switch (message)
    {
    case WM_INITDIALOG:
        // lParam is the slice to edit, an element of the pie dialog's copy.
        if (s.open || lParam == 0)
            return RefuseDialog(dialog);
        s.open = true;
        s.caller = reinterpret_cast<SliceDesc*>(lParam);
        s.working = *s.caller;
        InitSliceDialog(dialog);
        return TRUE;
    case WM_HSCROLL:
        if (s.caller)
            ScrollColor(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam),
                        static_cast<SHORT>(HIWORD(wParam)));
        return TRUE;
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (s.caller)
        {
            const HWND control = reinterpret_cast<HWND>(lParam);
            // Only the sample and the three colour bars get the dialog's brushes. Every other
            // control falls through to the default colours.
            if (control == GetDlgItem(dialog, IDC_SLICE_SAMPLE) && s.sample)
                return reinterpret_cast<INT_PTR>(s.sample);
            for (int part = 0; part < 3; ++part)
                if (control == GetDlgItem(dialog, kColorBars[part]) && s.bars[part])
                    return reinterpret_cast<INT_PTR>(s.bars[part]);
        }
        break;
    case WM_COMMAND:
        if (s.caller == nullptr)
            break;
        switch (LOWORD(wParam))
        {
        case IDC_SLICE_VALUE:
            if (HIWORD(wParam) == EN_CHANGE)
            {
                float v = 0;
                // Text that is not a number leaves the last good value in place.
                if (ReadDialogReal(dialog, IDC_SLICE_VALUE, &v))
                    s.working.value = v;
            }
            return TRUE;
        case IDC_SLICE_EXPLOSION:
            if (HIWORD(wParam) == EN_CHANGE)
            {
                float v = 0;
                if (ReadDialogReal(dialog, IDC_SLICE_EXPLOSION, &v))
                    SetExplosion(s.working, v);
            }
            return TRUE;
        case IDC_SLICE_LABEL:
            if (HIWORD(wParam) == EN_CHANGE)
            {
                // The box takes at most 40 characters.
                char label[41] = {};
                GetDlgItemText(dialog, IDC_SLICE_LABEL, label, sizeof label);
                // The label is copied into the slice's fixed-size field.
                kel::CopyToField(s.working.label, label);
            }
            return TRUE;
        case IDC_SLICE_HATCH:
            if (HIWORD(wParam) == CBN_SELCHANGE)
            {
                const LRESULT sel = SendDlgItemMessage(dialog, IDC_SLICE_HATCH, CB_GETCURSEL, 0, 0);
                if (sel != CB_ERR)
                    s.working.hatch = static_cast<BYTE>(sel - 1);
                UpdateSample(dialog);
            }
            return TRUE;
        case IDC_SLICE_BORDER:
            // Unchecking makes the border follow the fill again at once, and the border attributes
            // button is enabled only for a border of its own.
            s.working.ownBorder = IsDlgButtonChecked(dialog, IDC_SLICE_BORDER) == BST_CHECKED ? 1 : 0;
            FollowFill(s.working);
            EnableWindow(GetDlgItem(dialog, IDC_BORDER_ATTRIBUTES), s.working.ownBorder ? TRUE : FALSE);
            return TRUE;
        case IDC_BORDER_ATTRIBUTES:
            // The line dialog edits the working border in place.
            DialogBoxParam(Module(), "LINEPAR", dialog, WGLineParDlgProc,
                           reinterpret_cast<LPARAM>(&s.working.border));
            UpdateSample(dialog);
            return TRUE;
        case IDOK:
            *s.caller = s.working;
            CloseSlice(dialog, 1);
            return TRUE;
        case IDCANCEL:
            CloseSlice(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
