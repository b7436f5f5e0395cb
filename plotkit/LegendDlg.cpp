// The legend dialog: place and size in per cent of the graph, area colour, border, font and the
// texts of the shown items. It edits a working copy and writes it back only on OK.
#include "Legend.h"
#include "res/resource.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

// Shared state of the one legend dialog. It holds the graph, the edited object and the working
// copy, plus the legend's edges as fractions of the graph's logical size, which the position
// fields update and Accept applies.
struct LegendDialogState
{
    bool open = false;
    GrDesc* graph = nullptr;
    ObjDesc* object = nullptr;
    LegendDesc working{};
    float left = 0, top = 0, right = 0, bottom = 0; // fractions of the graph
    bool ready = false;                             // set once the fields are filled
    bool textsChanged = false;                      // the user edited the texts
};

// This is a function-local static, so every call shares one instance. WM_INITDIALOG uses its open
// flag to refuse a second legend dialog while one is showing.
LegendDialogState& State()
{
    static LegendDialogState state;
    return state;
}

// For example, a fraction of 0.125 is shown as "12.5".
void SetPercent(HWND dialog, int id, float fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", fraction * 100.0);
    SetDlgItemText(dialog, id, text);
}

// Gives the indices of the items whose texts appear in the text box, in line order: index 0 (the
// title) first if shown, then each shown entry from 1 up. InitDialog and Accept both use it, so
// line n of the box always maps to the nth index.
std::vector<int> Shown(const LegendDesc& l)
{
    std::vector<int> shown;
    if (l.titleShown)
        shown.push_back(0);
    for (int i = 1; i < l.itemCount; ++i)
        if (l.items[i].shown)
            shown.push_back(i);
    return shown;
}

void InitDialog(HWND dialog)
{
    LegendDialogState& s = State();
    const LegendDesc& l = s.working;
    const RECT r = Ordered(l.head.extent);
    // The max(1, ...) keeps a zero logical size from dividing by zero. For example, a left edge of
    // 200 on a width of 1000 gives 0.2, shown as "20.0".
    const float w = static_cast<float>(std::max(1, s.graph->logWidth));
    const float h = static_cast<float>(std::max(1, s.graph->logHeight));
    s.left = r.left / w;
    s.top = r.top / h;
    s.right = r.right / w;
    s.bottom = r.bottom / h;
    SetPercent(dialog, IDC_LEGEND_LEFT, s.left);
    SetPercent(dialog, IDC_LEGEND_TOP, s.top);
    SetPercent(dialog, IDC_LEGEND_WIDTH, s.right - s.left);
    SetPercent(dialog, IDC_LEGEND_HEIGHT, s.bottom - s.top);
    CheckDlgButton(dialog, IDC_LEGEND_BORDER, l.border ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_BORDER_ATTRIBUTES), l.border ? TRUE : FALSE);
    SendDlgItemMessage(dialog, IDC_AREA_COLOR, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(LoadText(IDS_COLOR_TRANSPARENT).c_str()));
    for (int i = 0; i < 20; ++i)
        SendDlgItemMessage(dialog, IDC_AREA_COLOR, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(LoadText(IDS_COLOR_FIRST + i).c_str()));
    // Combo index 0 is transparent and indices 1 to 20 are the palette colours, so areaColor + 1
    // maps -1 to 0. The clamp sends out-of-range values into 0..20.
    SendDlgItemMessage(dialog, IDC_AREA_COLOR, CB_SETCURSEL,
                       static_cast<WPARAM>(std::clamp(l.areaColor + 1, 0, 20)), 0);
    std::string texts;
    for (int item : Shown(l))
    {
        texts += l.items[item].text;
        texts += "\r\n";
    }
    SetDlgItemText(dialog, IDC_LEGEND_TEXTS, texts.c_str());
    s.textsChanged = false;
    // ready is set last, so EN_CHANGE notifications raised while the fields are filled neither
    // move the edges nor mark the texts as edited.
    s.ready = true;
}

void Accept(HWND dialog)
{
    LegendDialogState& s = State();
    auto* legend = reinterpret_cast<LegendDesc*>(s.object);
    const LRESULT area = SendDlgItemMessage(dialog, IDC_AREA_COLOR, CB_GETCURSEL, 0, 0);
    if (area != CB_ERR)
        s.working.areaColor = static_cast<SHORT>(area - 1);
    // The struct copy would overwrite the items pointer, so the legend's own pointer is put back.
    // The texts are then written straight into that block.
    LegendItem* items = legend->items;
    *legend = s.working;
    legend->items = items;
    // Set so the next drawing measures the texts again.
    legend->measure = 1;
    int number = 0;
    // Finds the object's number by scanning slots 1 to capacity, and the last match wins. If the
    // object is not found, its position is left unchanged.
    for (int n = 1; n <= s.graph->capacity; ++n)
        if (ObjectAt(s.graph, n) == s.object)
            number = n;
    if (number)
        WGChangeObjectCoordNorm(s.graph, number, s.left, s.top, s.right, s.bottom);
    if (s.textsChanged || SendDlgItemMessage(dialog, IDC_LEGEND_TEXTS, EM_GETMODIFY, 0, 0))
    {
        const int length = GetWindowTextLength(GetDlgItem(dialog, IDC_LEGEND_TEXTS));
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetDlgItemText(dialog, IDC_LEGEND_TEXTS, text.data(), length + 1);
        text.resize(std::strlen(text.c_str()));
        size_t at = 0;
        for (int item : Shown(*legend))
        {
            // With text "A\r\nB\r\n" (size 6), the first two items get "A" and "B" and at becomes
            // 6. A third item gets an empty line, and any further items keep their old text.
            if (at > text.size())
                break;
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Each line gives at most 42 characters, as documented; a longer one is cut there.
            kel::CopyToField(legend->items[item].text, line, kel::Overlong::Cut);
            at = end + 1;
        }
    }
}

// Clearing the flags lets the next WM_INITDIALOG succeed. Result 1 means OK and 2 means Cancel.
void Close(HWND dialog, INT_PTR result)
{
    State().open = false;
    State().ready = false;
    State().object = nullptr;
    EndDialog(dialog, result);
}

} // namespace

int EditLegendObject(GrDesc* graph, ObjDesc* legend, HWND owner)
{
    return RunRequestDialog(LegendDlgProc, "LEGEND", graph, legend, owner);
}

} // namespace plotkit

using namespace plotkit;

INT_PTR CALLBACK LegendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LegendDialogState& s = State();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        const auto* request = reinterpret_cast<const ObjectEditRequest*>(lParam);
        // Refuses the request if a legend dialog is already open, if the request lacks a graph or
        // object, or if the object is not a legend.
        if (s.open || request == nullptr || request->graph == nullptr || request->object == nullptr ||
            request->object->type != PK_TYPE_LEGEND)
            return RefuseDialog(dialog);
        s.open = true;
        s.graph = request->graph;
        s.object = request->object;
        // Copies the whole record, so the working copy's items pointer is the legend's own block.
        s.working = *reinterpret_cast<LegendDesc*>(request->object);
        InitDialog(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        // Ignores commands that arrive before the dialog is set up or after it is closed.
        if (s.object == nullptr)
            break;
        switch (LOWORD(wParam))
        {
        case IDC_LEGEND_LEFT:
        case IDC_LEGEND_TOP:
        case IDC_LEGEND_WIDTH:
        case IDC_LEGEND_HEIGHT:
            if (HIWORD(wParam) == EN_CHANGE && s.ready)
            {
                float v = 0;
                // An unreadable value leaves the edges as they were.
                if (!ReadDialogReal(dialog, LOWORD(wParam), &v))
                    return TRUE;
                v /= 100;
                switch (LOWORD(wParam))
                {
                // With left 0.2 and right 0.5, typing 30 gives v = 0.3, so right becomes 0.6 and
                // left becomes 0.3.
                case IDC_LEGEND_LEFT: // moves, keeping the size
                    s.right += v - s.left;
                    s.left = v;
                    break;
                case IDC_LEGEND_TOP:
                    s.bottom += v - s.top;
                    s.top = v;
                    break;
                case IDC_LEGEND_WIDTH:
                    s.right = s.left + v;
                    break;
                default:
                    s.bottom = s.top + v;
                    break;
                }
            }
            return TRUE;
        case IDC_LEGEND_TEXTS:
            if (HIWORD(wParam) == EN_CHANGE && s.ready)
                s.textsChanged = true;
            return TRUE;
        case IDC_LEGEND_BORDER:
            s.working.border = IsDlgButtonChecked(dialog, IDC_LEGEND_BORDER) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(dialog, IDC_BORDER_ATTRIBUTES), s.working.border ? TRUE : FALSE);
            return TRUE;
        case IDC_TEXT_PARAMETERS:
            EditDialogFont(dialog, s.graph, s.working.font);
            return TRUE;
        case IDC_BORDER_ATTRIBUTES:
            // The border is the legend's own line; its dialog edits the working copy.
            DialogBoxParam(Module(), "LINEPAR", dialog, WGLineParDlgProc,
                           reinterpret_cast<LPARAM>(&s.working.head.line));
            return TRUE;
        case IDOK:
            // Accept must run before Close, because Close clears the object it writes to.
            Accept(dialog);
            Close(dialog, 1);
            return TRUE;
        case IDCANCEL:
            Close(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
