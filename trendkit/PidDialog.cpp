// PID faceplate and parameter dialog. The faceplate is a set of ordinary objects bound to the loop's
// two data sets; the dialog tunes a loop on a copy of its record, and OK or Enter write the copy back
// with the integral sum rescaled so that a change of the integral factor does not make the output jump.
#include "AutoGraph.h"
#include "res/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace trendkit
{
namespace
{

// Working state of the one parameter dialog: the slot and record being edited, the copy the fields
// are read into, and flags telling whether a dialog is open and whether the program itself is
// filling the fields.
struct PidDialogState
{
    int slot = 0;
    PidLoopDesc* loop = nullptr;
    PidLoopDesc copy{};
    bool open = false;
    bool filling = false;
    // Indexed by control id minus IDC_PID_FIRST, so each numeric field id must lie between
    // IDC_PID_FIRST and IDC_PID_LAST.
    bool dirty[IDC_PID_LAST - IDC_PID_FIRST + 1] = {};
};

// A function-local static, so every dialog shares this one state; the open flag keeps a second
// dialog from taking it over.
PidDialogState& State()
{
    static PidDialogState state;
    return state;
}

void ShowValue(HWND dialog, int id, float value)
{
    SetDlgItemText(dialog, id, ftoa(value, 6, 4));
}

void ShowCopy(HWND dialog)
{
    const PidLoopDesc& c = State().copy;
    // While filling is set, the EN_CHANGE notices that SetDlgItemText raises do not mark fields as
    // changed.
    State().filling = true;
    ShowValue(dialog, IDC_PID_RANGE_HIGH, c.rangeHigh);
    ShowValue(dialog, IDC_PID_RANGE_LOW, c.rangeLow);
    ShowValue(dialog, IDC_PID_LIMIT_HIGH, c.limitHigh);
    ShowValue(dialog, IDC_PID_LIMIT_LOW, c.limitLow);
    ShowValue(dialog, IDC_PID_SETPOINT, c.setpoint);
    ShowValue(dialog, IDC_PID_BIAS, c.bias);
    ShowValue(dialog, IDC_PID_GAIN, c.kc);
    // The integral and derivative times are recovered by inverting SetConstants (ki =
    // kc·dt·integral, kd = kc·derivativeTime/dt). For example, kc 2, dt 0.5 and ki 0.1 show
    // 0.1/(2·0.5) = 0.1, and kd 12 shows 12·0.5/2 = 3.
    ShowValue(dialog, IDC_PID_INTEGRAL, c.ki / (c.kc * c.dt));
    ShowValue(dialog, IDC_PID_DERIVATIVE, c.kd * c.dt / c.kc);
    ShowValue(dialog, IDC_PID_FILTER, c.alpha);
    ShowValue(dialog, IDC_PID_RATE, c.rateLimit);
    // The output field starts empty and is read only once the user types into it.
    SetDlgItemText(dialog, IDC_PID_OUTPUT, "");
    const bool automatic = c.automatic != 0;
    CheckDlgButton(dialog, IDC_PID_AUTO, automatic ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_PID_OUTPUT), !automatic);
    EnableWindow(GetDlgItem(dialog, IDC_PID_OUTPUT_LABEL), !automatic);
    // All flags are cleared after filling, so only later typing by the user causes a field to be
    // read.
    for (bool& d : State().dirty)
        d = false;
    State().filling = false;
}

// These are the ten fields ReadField handles. The range fields are shown but never read back.
bool IsNumericField(int id)
{
    switch (id)
    {
    case IDC_PID_LIMIT_HIGH:
    case IDC_PID_LIMIT_LOW:
    case IDC_PID_OUTPUT:
    case IDC_PID_GAIN:
    case IDC_PID_INTEGRAL:
    case IDC_PID_DERIVATIVE:
    case IDC_PID_BIAS:
    case IDC_PID_FILTER:
    case IDC_PID_RATE:
    case IDC_PID_SETPOINT:
        return true;
    default:
        return false;
    }
}

// Reads one typed field into the copy; values out of their range are left out and the copy keeps
// what it had. Only fields the user changed are read, so that the rounding of the shown text never
// alters a value that was left alone.
void ReadField(HWND dialog, int id)
{
    PidDialogState& s = State();
    bool& dirty = s.dirty[id - IDC_PID_FIRST];
    if (!dirty)
        return;
    // The flag is cleared before the text is checked, so an empty or rejected entry is not read
    // again until the user changes it once more.
    dirty = false;
    char text[16] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    if (text[0] == '\0')
        return;
    PidLoopDesc& c = s.copy;
    // The setpoint is read with atof and stored as typed; every other field goes through
    // CheckReal.
    const float value = id == IDC_PID_SETPOINT ? static_cast<float>(std::atof(text)) : CheckReal(text, 15);
    switch (id)
    {
    case IDC_PID_LIMIT_HIGH:
        // The high limit must stay above the low limit and not exceed the range. With limitLow 10
        // and rangeHigh 100, 150 is rejected and 50 accepted.
        if (value > c.limitLow && value <= c.rangeHigh)
            c.limitHigh = value;
        break;
    case IDC_PID_LIMIT_LOW:
        if (value >= c.rangeLow && value < c.limitHigh)
            c.limitLow = value;
        break;
    case IDC_PID_BIAS:
        // The bias must lie within the copy's limits, which is why the limits are read first.
        if (value >= c.limitLow && value <= c.limitHigh)
            c.bias = value;
        break;
    case IDC_PID_GAIN:
        if (value >= 0.0f)
            c.kc = value;
        break;
    case IDC_PID_INTEGRAL:
        // This uses the copy's current gain, so the gain must already have been read, or the
        // factor would be built from the old gain.
        c.ki = c.kc * c.dt * value;
        break;
    case IDC_PID_DERIVATIVE:
        c.kd = value * c.kc / c.dt;
        break;
    case IDC_PID_OUTPUT:
        // Stored in the copy on every read; Apply writes it to the loop only in manual mode.
        c.output = value;
        break;
    case IDC_PID_FILTER:
        c.alpha = value;
        break;
    case IDC_PID_RATE:
        c.rateLimit = value;
        break;
    case IDC_PID_SETPOINT:
        c.setpoint = value;
        break;
    }
}

// Fields in the order their checks depend on one another: limits before the bias, the gain before
// the integral and derivative times.
void ReadAllFields(HWND dialog)
{
    static const int order[] = {IDC_PID_LIMIT_HIGH, IDC_PID_LIMIT_LOW,  IDC_PID_BIAS,   IDC_PID_GAIN,
                                IDC_PID_INTEGRAL,   IDC_PID_DERIVATIVE, IDC_PID_OUTPUT, IDC_PID_FILTER,
                                IDC_PID_RATE,       IDC_PID_SETPOINT};
    for (int id : order)
        ReadField(dialog, id);
}

void Apply(HWND dialog)
{
    PidDialogState& s = State();
    ReadAllFields(dialog);
    // The loop is looked up again by slot and compared with the pointer taken at open. If it was
    // deleted, or the slot now holds another loop, nothing is written.
    PidLoopDesc* loop = GetPidLoop(s.slot);
    if (loop == nullptr || loop != s.loop)
        return;
    const PidLoopDesc& c = s.copy;
    // Rescaling keeps ki·integralSum unchanged, and it must happen before loop->ki is overwritten.
    // For example, an old ki of 0.2 with sum 50 gives a term of 10; a new ki of 0.1 turns the sum
    // into 100, and the term is still 10. A new ki of 0 leaves the sum as it is.
    if (c.ki != 0.0f)
        loop->integralSum *= loop->ki / c.ki;
    loop->kc = c.kc;
    loop->ki = c.ki;
    loop->kd = c.kd;
    loop->limitHigh = c.limitHigh;
    loop->limitLow = c.limitLow;
    loop->automatic = c.automatic;
    loop->setpoint = c.setpoint;
    loop->rateLimit = c.rateLimit;
    loop->alpha = c.alpha;
    if (c.automatic == 0)
        loop->output = c.output;
    // The bias goes last, through WRChangePIDSteadyState. In automatic mode this back-calculates
    // the integral sum with the new kc, ki and kd, so the output holds its value.
    WRChangePIDSteadyState(s.slot, c.bias);
}

void Close(HWND dialog, int result)
{
    PidDialogState& s = State();
    // Resetting the state lets the next WM_INITDIALOG accept a loop.
    s.copy = PidLoopDesc{};
    s.loop = nullptr;
    s.slot = 0;
    s.open = false;
    EndDialog(dialog, result);
}

// Characters a value of a range takes: integer digits, decimals and a sign.
int ValueDigits(float high, float low, int precision)
{
    const float largest = std::max(std::fabs(high), std::fabs(low));
    // The natural log is truncated and then 1 plus precision is added. With largest 100 and
    // precision 2: log gives 4.6, truncated to 4, so 4+1+2 = 7, plus 1 for a negative end. Very
    // small values can give a negative count, which the max raises to 1.
    int digits = (largest > 0 ? static_cast<int>(std::trunc(std::log(largest))) : 0) + 1 + precision;
    if (high < 0 || low < 0)
        ++digits;
    return std::max(digits, 1);
}

} // namespace
} // namespace trendkit

using namespace trendkit;

// Builds a faceplate from ordinary graph objects: the title, the process axis and its bars, the
// output axis and its bar, an optional auto/manual message, and two rows of value, legend and
// alarm text. Each object's number is collected into 16 slots that are copied to out.
WORD WINAPI WRSetPIDBargraph(GrDesc* graph, int slot, float pvBase, float outBase, int pvPrecision,
                             int outPrecision, const char* normalMessage, const char* autoText,
                             const char* manualText, const COLORREF* colours, WORD* out)
{
    WORD numbers[16] = {};
    // out is zeroed first, so a failed call leaves it all zeros.
    if (out)
        std::fill(out, out + 16, WORD{0});
    PidLoopDesc* loop = slot == 0 ? nullptr : GetPidLoop(slot);
    if (loop == nullptr || loop->pvSet == nullptr || loop->outSet == nullptr || graph == nullptr ||
        !WGIsGraphDescValid(graph))
        return 0;
    HDC dc = graph->buildDc;
    DynDataSetDesc* pvSet = loop->pvSet;
    DynDataSetDesc* outSet = loop->outSet;
    const AutoStyle style = AutoGraphStyle(graph, dc, false);
    const float wu = style.widthUnit, hu = style.heightUnit;

    WGSetTextByName(style.title, style.face, style.points + 2, style.flags);
    numbers[0] = static_cast<WORD>(WGTitleGraph(graph, dc, loop->name));
    // The title height is given as a fraction of the logical height, or 0 when there is none.
    const float th = graph->logHeight > 0
                         ? static_cast<float>(PointsToLogSize(graph, dc, style.points + 2)) / graph->logHeight
                         : 0;

    const int dp = ValueDigits(loop->pvHigh, loop->pvLow, pvPrecision);
    const int dout = ValueDigits(loop->rangeHigh, loop->rangeLow, outPrecision);
    WGSetTextByName(style.text, style.face, style.points, style.flags);

    // The margins leave room for each scale's labels. If the plot would be narrower than 0.03, the
    // left edge is moved so that it keeps that width.
    float left = dp * wu * 0.75f + wu;
    const float right = 1 - (dout * 0.75f + 2) * wu;
    if (right - left < 0.03f)
        left = right - 0.03f;
    const float top = th * 1.7f;
    const bool indicator = autoText != nullptr;
    const float bottom = 1 - hu * (indicator ? 6.1f : 4.8f);
    WGSetPlotArea(graph, dc, left, top, right, bottom, style.background);

    // Process value and setpoint on the left scale.
    WGScalePlotArea(graph, 0, loop->pvLow, 1, loop->pvHigh);
    WGSetXYIntercepts(graph, 0, loop->pvLow);
    numbers[1] = static_cast<WORD>(WGDrawYAxis(graph, dc, std::fabs(loop->pvHigh - loop->pvLow) / 4, 4, 1));
    if (numbers[1])
    {
        numbers[2] = static_cast<WORD>(WGLabelAxis(graph, dc, numbers[1], 1, 0, pvPrecision, 0, nullptr));
        numbers[3] = static_cast<WORD>(WGTitleAxis(graph, dc, numbers[1], 1, pvSet->units));
    }
    const int plotWidth = graph->plot.right - graph->plot.left;
    // p is one pixel as a fraction of the plot width, and three bar widths fill the plot. For a
    // plot 300 units wide with 1 unit per pixel, p is about 0.0033 and w = (1−2p)/3 ≈ 0.331. Since
    // 10p ≈ 0.033 < w, w becomes (1−5p)/3 ≈ 0.328.
    const float p = plotWidth > 0 ? static_cast<float>(graph->unitsPerPixelX) / plotWidth : 0;
    float w = (1 - 2 * p) / 3;
    if (10 * p < w)
        w = (1 - 5 * p) / 3;
    const COLORREF pvColours[2] = {colours ? colours[0] : RGB(0, 0, 255),
                                   colours ? colours[1] : RGB(0, 255, 0)};
    const COLORREF outColour = colours ? colours[2] : RGB(255, 0, 0);
    // The process set gets two colours, defaulting to blue and green; the output bar defaults to
    // red.
    numbers[4] = WRSetBargraph(graph, loop->pvSlot, pvBase, 0, w / 2 + p, 1 - 1.5f * w - 3 * p, w, pvColours,
                               nullptr, nullptr);

    // The output on the right scale.
    WGScalePlotArea(graph, 0, loop->rangeLow, 1, loop->rangeHigh);
    WGSetXYIntercepts(graph, 1, loop->rangeLow);
    numbers[5] =
        static_cast<WORD>(WGDrawYAxis(graph, dc, std::fabs(loop->rangeHigh - loop->rangeLow) / 4, 1, 2));
    if (numbers[5])
    {
        numbers[6] = static_cast<WORD>(WGLabelAxis(graph, dc, numbers[5], 2, 0, outPrecision, 0, nullptr));
        numbers[7] = static_cast<WORD>(WGTitleAxis(graph, dc, numbers[5], 2, outSet->units));
    }
    // The centre of the output bar lies half a bar plus two pixels from the right edge.
    const float outAt = 1 - w / 2 - 2 * p;
    numbers[8] =
        WRSetBargraph(graph, loop->outSlot, outBase, 0, outAt, outAt, w, &outColour, nullptr, nullptr);
    // The plot ends two pixels right of the output bar, on a whole pixel.
    if (plotWidth > 0 && graph->unitsPerPixelX > 0)
    {
        const int px = graph->unitsPerPixelX;
        int edge = graph->plot.left + static_cast<int>((outAt + w / 2) * plotWidth) + 2 * px;
        // The edge is rounded up to a whole pixel from plot.left; with px 3 and an offset of 100,
        // it becomes (100+2)/3·3 = 102. The min only ever narrows the plot.
        edge = graph->plot.left + (edge - graph->plot.left + px - 1) / px * px;
        graph->plot.right = std::min<LONG>(edge, graph->plot.right);
    }

    const int outIndex = WGGetPureColor(outColour);
    if (indicator)
    {
        // The two message texts are cut to 41 characters each and stored 42 apart.
        char texts[2 * 42] = {};
        CopyText(texts, autoText, 41);
        CopyText(texts + 42, manualText, 41);
        int background = style.background == 15 ? 14 : 6;
        // If the chosen background index equals the output colour's index, it is shifted by 5
        // modulo 16 so the message stays visible.
        if (background == outIndex)
            background = (background + 5) % 16;
        const int messageColours[2] = {style.text, outIndex};
        numbers[9] = WRSetMessage(graph, loop->outSlot, 0, wu / 2, bottom + 0.6f * hu, 1, 0, background, 2,
                                  texts, messageColours);
    }

    // A row of value text, legend and alarm text for each set.
    const int digits = std::max(dp, dout);
    const float half = (digits * 0.75f + 1) * wu / 2;
    float row = bottom + hu * (indicator ? 2.0f : 0.6f);
    const int textColours[RT_MAX_VALUES] = {style.text, style.text};
    for (int r = 0; r < 2; ++r)
    {
        const bool pv = r == 0;
        const int setSlot = pv ? loop->pvSlot : loop->outSlot;
        const WORD bars = pv ? numbers[4] : numbers[8];
        const float textLeft = 0.4f - half, textRight = 0.4f + half;
        const float rowBottom = row + 2.7f * hu;
        // The process row fills slots 10 to 12 and the output row 13 to 15, holding the value
        // text, legend and alarm text. A legend is made only when that set's bar graph was
        // created.
        WORD* three = numbers + (pv ? 10 : 13);
        three[0] = WRSetDynText(graph, setSlot, 0, textLeft, row, textRight, rowBottom, -1, 0, textColours,
                                -1, 1, digits, pv ? pvPrecision : outPrecision, 0, 0);
        if (bars)
            three[1] = WRDynLegend(graph, 0.001f, row, textLeft, rowBottom, -1, 0, style.text, -1, 1, nullptr,
                                   bars, 0);
        three[2] = WRSetAlarmText(graph, setSlot, 0, textRight + 0.01f, row, 0.999f, rowBottom, -1, 0, -1,
                                  normalMessage, nullptr, 6, 1);
        row += 1.25f * hu;
    }
    if (out)
        std::copy(numbers, numbers + 16, out);
    // The returned number is that of the output axis, or 0 if that axis was not drawn.
    return numbers[5];
}

INT_PTR CALLBACK PIDDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PidDialogState& s = State();
    switch (message)
    {
    case WM_INITDIALOG:
    {
        PidLoopDesc* loop = GetPidLoop(static_cast<int>(lParam));
        // A second open request, or a slot without a loop, ends the dialog at once with 2
        // (Cancel).
        if (s.open || loop == nullptr)
        {
            EndDialog(dialog, 2);
            return TRUE;
        }
        s.open = true;
        s.slot = static_cast<int>(lParam);
        s.loop = loop;
        s.copy = *loop;
        ShowCopy(dialog);
        WGSetOKCursor(dialog);
        // Returning FALSE tells Windows not to set the default keyboard focus.
        return FALSE;
    }
    case WM_COMMAND:
    {
        if (!s.open)
            break;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (IsNumericField(id))
        {
            // Typing marks a field as changed, and leaving it reads the field into the copy at
            // once. A rejected value stays shown in the field while the copy keeps its old one.
            if (code == EN_CHANGE && !s.filling)
                s.dirty[id - IDC_PID_FIRST] = true;
            else if (code == EN_KILLFOCUS)
                ReadField(dialog, id);
            return TRUE;
        }
        switch (id)
        {
        case IDC_PID_AUTO:
        {
            const bool automatic = IsDlgButtonChecked(dialog, IDC_PID_AUTO) == BST_CHECKED;
            s.copy.automatic = automatic ? 1 : 0;
            EnableWindow(GetDlgItem(dialog, IDC_PID_OUTPUT), !automatic);
            EnableWindow(GetDlgItem(dialog, IDC_PID_OUTPUT_LABEL), !automatic);
            // Switching to automatic mode empties the output field and drops its changed flag, so
            // a manual output typed earlier is never applied.
            if (automatic)
            {
                s.filling = true;
                SetDlgItemText(dialog, IDC_PID_OUTPUT, "");
                s.filling = false;
                s.dirty[IDC_PID_OUTPUT - IDC_PID_FIRST] = false;
            }
            return TRUE;
        }
        // Enter applies the copy without closing the dialog. Because the copy's ki now matches the
        // loop, a later apply rescales the sum from the right factor.
        case IDC_PID_ENTER:
            Apply(dialog);
            return TRUE;
        case IDOK:
            Apply(dialog);
            Close(dialog, 1);
            return TRUE;
        case IDCANCEL:
            Close(dialog, 2);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

int WINAPI WREditPIDDlg(int slot)
{
    if (slot == 0)
        return 0;
    // Gives 1 only when the dialog ended with OK; slot 0 opens nothing.
    return rtDisplayDialogBoxParam(PIDDlgProc, "PIDDLG", nullptr, static_cast<LPARAM>(slot)) == 1 ? 1 : 0;
}
