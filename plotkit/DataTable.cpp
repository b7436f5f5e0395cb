// The data table window: the points of one curve or group's data set in rows (point number, X and
// one column a Y member), edited in place, copied as text and shown in the object's number format.
// One table is open at a time; it finds its object again by graph and number at every use, so a
// deleted object or graph closes it instead of leaving it with a stale record.
#include "PlotkitInternal.h"
#include "res/resource.h"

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

// Caps both the width and the precision of the number format, here and in the format dialog. The
// column width in pixels is derived from the capped width as (width + 2) * charWidth.
constexpr int kFormatMax = 25;       // column width and precision cap
constexpr int kEditTextMax = 25;     // characters read from the edit control
constexpr size_t kCopyLineMax = 151; // a copied line is cut here
// The row-number column is this many average character widths wide. With the default 8-pixel
// character that is 64 pixels.
constexpr int kRowNumberChars = 8;
// Scroll bar positions are kept at or below this by halving them once the scroll range grows past
// it.
constexpr int kScrollLimit = 32000;
constexpr int kEditId = 1;

// Table messages posted by the edit control.
enum
{
    // These are sent by EditProc to the parent table, so the table's handlers run before the edit
    // control handles the key itself.
    kMsgCommit = WM_USER + 1,
    kMsgCancel,
    kMsgMove,
    kMsgTab,
};

// Shared by the table window, its edit control and the format dialog. A single instance exists,
// which is why only one table can be open.
struct TableState
{
    // Stays null until WM_CREATE, and is reset to null by Destroyed. DataTableOpen reports on it.
    HWND window = nullptr;
    GrDesc* graph = nullptr;
    // This is the object's number within the graph. TableObject looks the object up again by this
    // number on every use.
    int number = 0;
    int charWidth = 8;
    int rowHeight = 16;
    int firstRow = 1; // 1-based
    // This is the vertical scroll range, not the point count. Measure sets it so the last page
    // still fills the view.
    int rows = 1;     // scroll rows
    int firstColumn = 1;
    // This is the horizontal scroll range over the Y members; the X column is never scrolled.
    int columns = 1;
    int columnWidth = 88;
    HWND edit = nullptr;
    // Column 0 is the X value and column k is the k-th Y member of the point. editRow is a 0-based
    // point index, unlike firstRow.
    int editColumn = 0; // 0 X, k member k
    int editRow = 0;    // point index
    // Holds the edit control's own window procedure. DestroyEdit restores it, and EditProc
    // forwards to it.
    WNDPROC editProc = nullptr;
    // This is true only while WGShowData is inside CreateWindowEx, so a call that re-enters during
    // creation is refused.
    bool creating = false;
};

TableState& Table()
{
    static TableState state;
    return state;
}

// The table's object and data set now; null when either has gone.
ObjDesc* TableObject()
{
    TableState& t = Table();
    if (t.graph == nullptr || !IsLiveGraph(t.graph))
        return nullptr;
    // Only curves and groups have a data set to show. An object at this number of any other type
    // counts as gone.
    ObjDesc* o = ObjectAt(t.graph, t.number);
    return o && (o->type == PK_TYPE_CURVE || o->type == PK_TYPE_GROUP) ? o : nullptr;
}

DataSetDesc* TableSet(ObjDesc* o)
{
    // The data set is reached through the object type's link hook. Types without such a hook give
    // no set.
    const PlotDataOps* ops = o ? FindPlotDataOps(o->type) : nullptr;
    DataSetLink* link = ops && ops->link ? ops->link(o) : nullptr;
    if (link == nullptr)
        return nullptr;
    DataSetDesc* set = DataSetAt(link->number);
    // The link is trusted only when the set found at its number is still the one it points to.
    // Otherwise the number has been reused or freed.
    return set && set == link->set ? set : nullptr;
}

int Members(const DataSetDesc* set)
{
    // A set whose yPerX is zero is still shown with one Y column. A null set has no columns at
    // all.
    return set ? std::max<int>(set->yPerX, 1) : 0;
}

void Format(ObjDesc* o, int* width, int* precision)
{
    *width = 9;
    *precision = 6;
    // These defaults stay in place when the object has no data-format property, because
    // GetDataFormat then leaves both values untouched.
    GetDataFormat(o, width, precision);
    *width = std::clamp(*width, 1, kFormatMax);
    *precision = std::clamp(*precision, 1, kFormatMax);
}

// A value as the table shows it: the shortest form, cut to the column width.
std::string Cell(float value, int width, int precision)
{
    // The value is formatted with the object's precision, then truncated to the column width. It
    // is not rounded to fit.
    std::string text = ftoa(value, precision, 4);
    if (static_cast<int>(text.size()) > width)
        text.resize(static_cast<size_t>(width));
    return text;
}

float ValueAt(const DataSetDesc* set, int column, int point)
{
    // Y values are stored interleaved, yPerX per point. For example, with yPerX 3, point 2 and
    // column 2, the value read is y[2*3 + 1], which is y[7].
    return column == 0 ? set->x[point] : set->y[point * set->yPerX + column - 1];
}

int RowNumberWidth()
{
    return kRowNumberChars * Table().charWidth;
}

int VisibleRows(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    // One row is taken by the header, and at least one row always counts as visible.
    return std::max(1, static_cast<int>((r.bottom - r.top) / Table().rowHeight) - 1);
}

// Scroll positions: halved above 32000 rows.
int ScrollScale(int rows)
{
    return rows > kScrollLimit ? 2 : 1;
}

void SetScrollBars(HWND window)
{
    TableState& t = Table();
    // The scale is applied going out here and multiplied back in VerticalScroll. For example,
    // 40000 rows give a range of 1 to 20000.
    const int scale = ScrollScale(t.rows);
    SetScrollRange(window, SB_VERT, 1, std::max(1, t.rows / scale), FALSE);
    SetScrollPos(window, SB_VERT, std::max(1, t.firstRow / scale), TRUE);
    SetScrollRange(window, SB_HORZ, 1, t.columns, FALSE);
    SetScrollPos(window, SB_HORZ, t.firstColumn, TRUE);
}

void Measure(HWND window)
{
    TableState& t = Table();
    ObjDesc* o = TableObject();
    DataSetDesc* set = TableSet(o);
    RECT r{};
    GetClientRect(window, &r);
    const int points = set ? set->count : 0;
    // For example, with 100 points, a 400-pixel client and 16-pixel rows, 25 rows fit, so rows
    // becomes 100 - 25 + 2 = 77.
    t.rows = std::max(1, points - static_cast<int>(r.bottom / t.rowHeight) + 2);
    const int members = Members(set);
    // A single member never scrolls sideways. Otherwise the range counts only the members that do
    // not fit beside the row numbers.
    t.columns = members < 2
                    ? 1
                    : std::max(1, members - static_cast<int>((r.right - RowNumberWidth()) / t.columnWidth) + 2);
    // Any resize or format change brings the view back to the top left.
    t.firstRow = 1;
    t.firstColumn = 1;
    SetScrollBars(window);
}

void DestroyEdit()
{
    TableState& t = Table();
    if (t.edit == nullptr)
        return;
    HWND edit = t.edit;
    // The field is cleared before the window is destroyed, so any re-entrant code sees no edit
    // open. The subclass is removed first, so EditProc gets no messages from the dying control.
    t.edit = nullptr;
    if (t.editProc)
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(t.editProc));
    DestroyWindow(edit);
}

// The cell rectangle of a point and column, relative to the view; false when it is not shown.
bool CellRect(int column, int point, RECT* cell)
{
    TableState& t = Table();
    // For example, with firstRow 10 (which shows point 9 at the top), point 12 lands on view row
    // 3.
    const int row = point - (t.firstRow - 1);
    int slot = 0;
    if (column > 0)
    {
        // The X column always occupies slot 0. Member k sits at slot k - firstColumn + 1, so with
        // firstColumn 3, member 4 is at slot 2.
        slot = column - t.firstColumn + 1;
        if (slot < 1)
            return false;
    }
    if (row < 0)
        return false;
    // Only rows above the view and members scrolled off to the left are rejected. Cells past the
    // bottom or right edge still get a rectangle.
    cell->left = RowNumberWidth() + slot * t.columnWidth;
    cell->top = (row + 1) * t.rowHeight;
    cell->right = cell->left + t.columnWidth;
    cell->bottom = cell->top + t.rowHeight;
    return true;
}

void OpenEdit(HWND window, int column, int point)
{
    TableState& t = Table();
    DestroyEdit();
    ObjDesc* o = TableObject();
    DataSetDesc* set = TableSet(o);
    // The point and column are checked against the live set, since the caller may have computed
    // them from a click or a key.
    if (set == nullptr || point < 0 || point >= set->count || column < 0 || column > Members(set))
        return;
    RECT cell{};
    if (!CellRect(column, point, &cell))
        return;
    int width = 0, precision = 0;
    Format(o, &width, &precision);
    t.editColumn = column;
    t.editRow = point;
    // The control sits one pixel inside the grid lines, so the cell's borders stay visible around
    // it.
    t.edit = CreateWindowEx(0, "edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_RIGHT, cell.left + 1,
                            cell.top + 1, t.columnWidth - 1, t.rowHeight - 1, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), Module(), nullptr);
    if (t.edit == nullptr)
        return;
    // The edit control is subclassed so EditProc sees Enter, Escape, arrows and Tab before the
    // control does.
    t.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(t.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
    SetWindowText(t.edit, Cell(ValueAt(set, column, point), width, precision).c_str());
    SendMessage(t.edit, EM_LIMITTEXT, kEditTextMax, 0);
    // All of the text is selected, so typing replaces the old value.
    SendMessage(t.edit, EM_SETSEL, 0, -1);
    SetFocus(t.edit);
}

// Every other curve or group of the page's graphs drawing the same data set computes again.
void RecomputeSharers(DataSetDesc* set, ObjDesc* self)
{
    TableState& t = Table();
    PgDesc* page = t.graph->page;
    // When the set is drawn by only one curve, which is the one being edited, there is no one else
    // to update.
    if (page == nullptr || set->curves <= 1)
        return;
    for (HGLOBAL handle : page->graphs)
    {
        // Only graphs that are still live are visited. Each graph's objects are scanned by number,
        // up to its capacity.
        auto* g = handle ? static_cast<GrDesc*>(GlobalLock(handle)) : nullptr;
        if (g == nullptr || !IsLiveGraph(g))
            continue;
        for (int n = 1; n <= g->capacity; ++n)
        {
            ObjDesc* o = ObjectAt(g, n);
            if (o == nullptr || o == self || (o->type != PK_TYPE_CURVE && o->type != PK_TYPE_GROUP))
                continue;
            if (TableSet(o) != set)
                continue;
            if (const PlotDataOps* ops = FindPlotDataOps(o->type); ops && ops->dropComputed)
                ops->dropComputed(o);
            InvalidateRect(g->window, nullptr, TRUE);
        }
    }
}

void Commit(HWND window)
{
    TableState& t = Table();
    ObjDesc* o = TableObject();
    DataSetDesc* set = TableSet(o);
    // The edit position is checked against the set again, because the set may have shrunk while
    // the edit was open.
    if (t.edit == nullptr || set == nullptr || t.editRow >= set->count || t.editColumn > Members(set))
        return;
    char text[kEditTextMax + 2] = {};
    GetWindowText(t.edit, text, sizeof text);
    // Only a number is stored; anything else, or a value far outside the axis range, is dropped.
    if (FirstDig(text) == nullptr)
        return;
    // Text that contains a digit is parsed with atof, so anything after the leading number is
    // ignored.
    const double value = std::atof(text);
    // The axis range used in the check comes from the object viewed as a ranged object. X edits
    // are checked against the X range and member edits against the Y range.
    const auto* ranged = reinterpret_cast<RangedObjDesc*>(o);
    const double from = t.editColumn == 0 ? ranged->xMin : ranged->yMin;
    const double to = t.editColumn == 0 ? ranged->xMax : ranged->yMax;
    // For example, with xMin 0 and xMax 10, any X value within 10000 of 0 is accepted.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e38 || std::fabs(value - from) > 1000.0 * std::fabs(to - from))
        return;
    if (t.editColumn == 0)
        set->x[t.editRow] = static_cast<float>(value);
    else
        set->y[t.editRow * set->yPerX + t.editColumn - 1] = static_cast<float>(value);
    // The cached computed data is dropped and the object recomputed before the sharers are
    // updated. Then the table and the graph are both repainted.
    if (const PlotDataOps* ops = FindPlotDataOps(o->type); ops && ops->dropComputed)
        ops->dropComputed(o);
    if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->recompute)
        kind->recompute(t.graph, o);
    RecomputeSharers(set, o);
    InvalidateRect(window, nullptr, TRUE);
    InvalidateRect(t.graph->window, nullptr, TRUE);
}

void ScrollRows(HWND window, int first)
{
    TableState& t = Table();
    // The target is clamped to the scroll range, so a page step past either end stops at the first
    // or last row.
    first = std::clamp(first, 1, t.rows);
    if (first == t.firstRow)
        return;
    // A positive offset moves the content down. For example, going from firstRow 10 to 7 shifts
    // the body down by three rows.
    const int by = t.firstRow - first;
    t.firstRow = first;
    RECT body{};
    GetClientRect(window, &body);
    // Only the body scrolls; the header row stays in place.
    body.top = t.rowHeight;
    ScrollWindow(window, 0, by * t.rowHeight, &body, &body);
    SetScrollPos(window, SB_VERT, std::max(1, first / ScrollScale(t.rows)), TRUE);
    // An edit control that is still in view follows its cell. One that has scrolled above the view
    // is closed without committing.
    if (t.edit)
    {
        RECT cell{};
        if (CellRect(t.editColumn, t.editRow, &cell))
            MoveWindow(t.edit, cell.left + 1, cell.top + 1, t.columnWidth - 1, t.rowHeight - 1, TRUE);
        else
            DestroyEdit();
    }
    InvalidateRect(window, nullptr, TRUE);
}

void ScrollColumns(HWND window, int first)
{
    TableState& t = Table();
    first = std::clamp(first, 1, t.columns);
    if (first == t.firstColumn)
        return;
    t.firstColumn = first;
    // The edit is closed on every sideways scroll, because its cell moves or leaves the view.
    DestroyEdit();
    SetScrollPos(window, SB_HORZ, first, TRUE);
    RECT members{};
    GetClientRect(window, &members);
    // Only the member area is redrawn, since the row numbers and the X column do not move
    // sideways.
    members.left = RowNumberWidth() + t.columnWidth;
    InvalidateRect(window, &members, TRUE);
}

void VerticalScroll(HWND window, int code, int position)
{
    TableState& t = Table();
    // A page step is the number of whole body rows that fit in the window.
    const int page = VisibleRows(window);
    switch (code)
    {
    case SB_LINEUP:
        ScrollRows(window, t.firstRow - 1);
        break;
    case SB_LINEDOWN:
        ScrollRows(window, t.firstRow + 1);
        break;
    case SB_PAGEUP:
        ScrollRows(window, t.firstRow - page);
        break;
    case SB_PAGEDOWN:
        ScrollRows(window, t.firstRow + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position is scaled back up into row numbers. With halving, the thumb reaches
        // only even rows.
        ScrollRows(window, position * ScrollScale(t.rows));
        break;
    case SB_TOP:
        ScrollRows(window, 1);
        break;
    case SB_BOTTOM:
        ScrollRows(window, t.rows);
        break;
    }
}

void HorizontalScroll(HWND window, int code, int position)
{
    TableState& t = Table();
    switch (code)
    {
    case SB_LINELEFT:
        ScrollColumns(window, t.firstColumn - 1);
        break;
    case SB_LINERIGHT:
        ScrollColumns(window, t.firstColumn + 1);
        break;
    case SB_PAGELEFT:
        // A sideways page is a fixed two columns.
        ScrollColumns(window, t.firstColumn - 2);
        break;
    case SB_PAGERIGHT:
        ScrollColumns(window, t.firstColumn + 2);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollColumns(window, position);
        break;
    case SB_LEFT:
        ScrollColumns(window, 1);
        break;
    case SB_RIGHT:
        ScrollColumns(window, t.columns);
        break;
    }
}

void Key(HWND window, WPARAM key)
{
    // With the table focused, arrow keys scroll the view. While editing, EditProc turns them into
    // cell moves instead.
    switch (key)
    {
    case VK_PRIOR:
        VerticalScroll(window, SB_PAGEUP, 0);
        break;
    case VK_NEXT:
        VerticalScroll(window, SB_PAGEDOWN, 0);
        break;
    case VK_END:
        VerticalScroll(window, SB_BOTTOM, 0);
        break;
    case VK_HOME:
        VerticalScroll(window, SB_TOP, 0);
        break;
    case VK_UP:
        VerticalScroll(window, SB_LINEUP, 0);
        break;
    case VK_DOWN:
        VerticalScroll(window, SB_LINEDOWN, 0);
        break;
    case VK_LEFT:
        HorizontalScroll(window, SB_LINELEFT, 0);
        break;
    case VK_RIGHT:
        HorizontalScroll(window, SB_LINERIGHT, 0);
        break;
    }
}

// Moves the edit cell one step; the view follows a row that leaves it.
void MoveEdit(HWND window, WPARAM key)
{
    TableState& t = Table();
    DataSetDesc* set = TableSet(TableObject());
    if (set == nullptr || t.edit == nullptr)
        return;
    int row = t.editRow;
    int column = t.editColumn;
    // Each move is clamped to the data: rows stay in 0 to count - 1, and columns stay in 0 (X) to
    // the member count.
    if (key == VK_UP)
        row = std::max(0, row - 1);
    else if (key == VK_DOWN)
        row = std::min(set->count - 1, row + 1);
    else if (key == VK_LEFT)
        column = std::max(0, column - 1);
    else if (key == VK_RIGHT)
        column = std::min(Members(set), column + 1);
    // The view scrolls by only one row, which is enough because the edit moves at most one row per
    // key.
    if (row < t.firstRow - 1)
        ScrollRows(window, t.firstRow - 1);
    else if (row >= t.firstRow - 1 + VisibleRows(window))
        ScrollRows(window, t.firstRow + 1);
    // Moving left onto a member that has scrolled out of view brings that member back as the first
    // one shown.
    if (column > 0 && column < t.firstColumn)
        ScrollColumns(window, column);
    // The value in the old cell is not committed. OpenEdit discards the old control and starts on
    // the new cell.
    OpenEdit(window, column, row);
}

void Paint(HWND window)
{
    TableState& t = Table();
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    ObjDesc* o = TableObject();
    DataSetDesc* set = TableSet(o);
    RECT client{};
    GetClientRect(window, &client);
    if (set)
    {
        int width = 0, precision = 0;
        Format(o, &width, &precision);
        const int members = Members(set);
        const int rowNumber = RowNumberWidth();
        // A curve's member columns are all headed plain Y. A group with several members numbers
        // them Y1, Y2 and so on.
        const bool curve = o->type == PK_TYPE_CURVE;
        // Header row.
        RECT header{0, 0, client.right, t.rowHeight};
        HBRUSH back = CreateSolidBrush(WGGetRGBColor(1));
        FillRect(dc, &header, back);
        DeleteObject(back);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, WGGetRGBColor(15));
        RECT r{0, 0, rowNumber, t.rowHeight};
        DrawText(dc, "#", 1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        r = {rowNumber, 0, rowNumber + t.columnWidth, t.rowHeight};
        DrawText(dc, "X", 1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        int lastColumn = 0;
        // Member headers are drawn until a column would start past the right edge. lastColumn then
        // bounds the cell loop below.
        for (int m = t.firstColumn; m <= members; ++m)
        {
            const int left = rowNumber + (m - t.firstColumn + 1) * t.columnWidth;
            if (left >= client.right)
                break;
            lastColumn = m;
            char name[16];
            if (curve || members == 1)
                std::snprintf(name, sizeof name, "Y");
            else
                std::snprintf(name, sizeof name, "Y%d", m);
            r = {left, 0, left + t.columnWidth, t.rowHeight};
            DrawText(dc, name, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        }
        SetTextColor(dc, RGB(0, 0, 0));
        // Rows.
        const int lastPoint = std::min(set->count, t.firstRow - 1 + VisibleRows(window) + 1);
        int y = t.rowHeight;
        for (int p = t.firstRow - 1; p < lastPoint; ++p, y += t.rowHeight)
        {
            MoveToEx(dc, 0, y, nullptr);
            LineTo(dc, client.right, y);
            char number[24];
            // Rows are labelled with the 0-based point index.
            std::snprintf(number, sizeof number, "%5ld", static_cast<long>(p));
            r = {0, y, rowNumber - t.charWidth / 2, y + t.rowHeight};
            DrawText(dc, number, -1, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
            for (int column = 0; column <= lastColumn; ++column)
            {
                if (column > 0 && column < t.firstColumn)
                    continue;
                RECT cell{};
                if (!CellRect(column, p, &cell))
                    continue;
                // Each cell's right edge is pulled in by half a character, so right-aligned text
                // clears the grid line.
                cell.right -= t.charWidth / 2;
                const std::string text = Cell(ValueAt(set, column, p), width, precision);
                DrawText(dc, text.c_str(), -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
            }
        }
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
        // Column edges.
        for (int x = rowNumber; x < client.right; x += t.columnWidth)
        {
            MoveToEx(dc, x, 0, nullptr);
            LineTo(dc, x, y);
        }
    }
    EndPaint(window, &ps);
}

std::string CopyText(ObjDesc* o, const DataSetDesc* set)
{
    int width = 0, precision = 0;
    Format(o, &width, &precision);
    std::string text;
    char field[64];
    // Every point goes on one line: X first, then each member, tab separated and right aligned to
    // the format width.
    for (int p = 0; p < set->count; ++p)
    {
        std::string line;
        for (int column = 0; column <= Members(set); ++column)
        {
            if (column > 0)
                line += '\t';
            // For example, with width 9 and three members, a line is four 9-character fields plus
            // three tabs, 39 characters in all.
            std::snprintf(field, sizeof field, "%*s", width, Cell(ValueAt(set, column, p), width, precision).c_str());
            line += field;
        }
        if (line.size() > kCopyLineMax)
            line.resize(kCopyLineMax);
        text += line;
        text += "\r\n";
    }
    return text;
}

void Copy(HWND window)
{
    ObjDesc* o = TableObject();
    DataSetDesc* set = TableSet(o);
    if (set == nullptr)
        return;
    // The block is sized from the text itself: lines differ in length when values do.
    const std::string text = CopyText(o, set);
    // One extra byte is allocated for the terminating null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block == nullptr)
    {
        ErrHdlr(53, 0, nullptr);
        return;
    }
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(window))
    {
        GlobalFree(block);
        ErrHdlr(2, 0, nullptr);
        return;
    }
    EmptyClipboard();
    // When SetClipboardData succeeds, the clipboard owns the block. The block is freed here only
    // when that call fails.
    if (SetClipboardData(CF_TEXT, block) == nullptr)
        GlobalFree(block);
    CloseClipboard();
}

// Places the new table beside the graph window where the screen has most room.
void Place(HWND window, HWND graphWindow)
{
    TableState& t = Table();
    DataSetDesc* set = TableSet(TableObject());
    RECT g{};
    GetWindowRect(graphWindow, &g);
    const DevDesc* dev = GetDevDesc();
    // The device description's screen size is preferred when it has one; otherwise the system
    // metrics are used.
    const int screenW = dev && dev->screenWidth > 0 ? dev->screenWidth : GetSystemMetrics(SM_CXSCREEN);
    const int screenH = dev && dev->screenHeight > 0 ? dev->screenHeight : GetSystemMetrics(SM_CYSCREEN);
    const int fx = GetSystemMetrics(SM_CXFRAME);
    const int fy = GetSystemMetrics(SM_CYFRAME);
    // The width fits the row numbers, the X column, every member column, a vertical scroll bar and
    // one spare character.
    int width = (Members(set) + 1) * t.columnWidth + RowNumberWidth() + GetSystemMetrics(SM_CXVSCROLL) + t.charWidth;
    const int height = std::max<int>(g.bottom - g.top, 260);
    // The room above is reduced by four frame heights. Ties between sides go to the one tested
    // first, in the order left, right, below, above.
    const int left = g.left, right = screenW - g.right, below = screenH - g.bottom, above = g.top - 4 * fy;
    enum Side { kLeft, kRight, kBelow, kAbove } side = kLeft;
    int best = left;
    if (right > best)
        side = kRight, best = right;
    if (below > best)
        side = kBelow, best = below;
    if (above > best)
        side = kAbove;
    // When the chosen side does not fit, the table goes below the graph if there is more room
    // there, and otherwise above it, no higher than one frame from the top.
    auto fallbackY = [&] { return above < below ? g.bottom + fy : std::max<int>(g.top - height, fy); };
    // The table lines up with the graph's left edge when the space to the right is wider than
    // that. Otherwise its right edge is aligned with the graph's.
    auto belowX = [&] { return g.left < right ? g.left : std::max<int>(g.right - width, fx); };
    int x = 0, y = 0;
    switch (side)
    {
    case kBelow:
        x = belowX();
        y = g.bottom + fy;
        // A table placed below is pulled up until its bottom edge is inside the screen.
        if (y + height > screenH - fy)
            y = screenH - fy - height;
        break;
    case kLeft:
        x = g.left - width;
        if (x < 0)
        {
            x = fx;
            y = fallbackY();
        }
        else
            y = g.top;
        break;
    case kRight:
        x = g.right + fx;
        if (x + width <= screenW)
            y = g.top;
        else
        {
            x = std::max(screenW - width - fx, fx);
            y = fallbackY();
        }
        break;
    case kAbove:
        x = belowX();
        y = g.top - height;
        if (y < 0)
            y = 2 * fy;
        break;
    }
    // The final width is trimmed so the window ends one frame short of the screen's right edge.
    width = std::min(width, screenW - x - fx);
    MoveWindow(window, x, y, width, height, FALSE);
}

void Create(HWND window)
{
    TableState& t = Table();
    // This runs within WGShowData's CreateWindowEx, after graph and number are set, so TableObject
    // already finds the object.
    t.window = window;
    HDC dc = GetDC(window);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(window, dc);
    t.charWidth = std::max<int>(tm.tmAveCharWidth, 1);
    t.rowHeight = tm.tmHeight + tm.tmExternalLeading + 2;
    ObjDesc* o = TableObject();
    int width = 0, precision = 0;
    Format(o, &width, &precision);
    // For example, width 9 with 8-pixel characters gives 88 pixels, which matches the field's
    // default.
    t.columnWidth = (width + 2) * t.charWidth;
    t.edit = nullptr;
    t.firstRow = t.firstColumn = 1;
    if (DataSetDesc* set = TableSet(o))
        SetWindowText(window, set->name);
    // The graph window records its open table in a window word. Destroyed clears it.
    SetWindowLongPtr(t.graph->window, PK_GRAPH_WORD_TABLE, reinterpret_cast<LONG_PTR>(window));
}

void Destroyed()
{
    TableState& t = Table();
    DestroyEdit();
    // The graph word is cleared only if it still names this table, and the graph is still live.
    if (t.graph && IsLiveGraph(t.graph) && t.graph->window &&
        GetWindowLongPtr(t.graph->window, PK_GRAPH_WORD_TABLE) == reinterpret_cast<LONG_PTR>(t.window))
        SetWindowLongPtr(t.graph->window, PK_GRAPH_WORD_TABLE, 0);
    // After this reset DataTableOpen reports false, and a new table can be opened.
    t = TableState{};
}

} // namespace

bool DataTableOpen()
{
    return Table().window != nullptr;
}

bool GetDataFormat(ObjDesc* object, int* width, int* precision)
{
    PropertyValue v{};
    // The property packs the width into value and the precision into size. Any result other than 1
    // leaves both outputs untouched.
    if (ObjectProperty(nullptr, object, kPropDataFormat, 0, false, v) != 1)
        return false;
    *width = v.value;
    *precision = v.size;
    return true;
}

bool SetDataFormat(ObjDesc* object, int width, int precision)
{
    PropertyValue v{};
    v.value = width;
    v.size = precision;
    // Success is reported only when the property call returns 1.
    return ObjectProperty(nullptr, object, kPropDataFormat, 0, true, v) == 1;
}

namespace
{
// The window words a table window has room for (its state lives in the library).
constexpr int kTableExtraBytes = 40;
} // namespace

void RegisterDataTableClass()
{
    // The class's brush lives as long as the process: the layer's objects may be gone before the
    // library is unloaded at exit.
    static HBRUSH background = CreateSolidBrush(WGGetRGBColor(1));
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
    // The table's state is held in TableState, not in these window words.
    wc.cbWndExtra = kTableExtraBytes;
    wc.lpfnWndProc = DataTableProc;
    wc.hInstance = Module();
    wc.hIcon = LoadIcon(Module(), "TableIcon");
    wc.hCursor = LoadCursor(nullptr, IDC_UPARROW);
    wc.hbrBackground = background;
    wc.lpszMenuName = "DATAMENU";
    wc.lpszClassName = "DataTab";
    RegisterClass(&wc); // fails harmlessly when a previous load registered it
}

} // namespace plotkit

using namespace plotkit;

void WINAPI WGShowData(GrDesc* graph, int number)
{
    TableState& t = Table();
    // Only one table may exist. Calls are refused while a table is open or while one is being
    // created.
    if (t.window != nullptr || t.creating || !CheckGraph(graph))
        return;
    ObjDesc* o = ObjectAt(graph, number);
    // The object must be a curve or group with a resolvable data set before any state is touched.
    if (o == nullptr || (o->type != PK_TYPE_CURVE && o->type != PK_TYPE_GROUP) || TableSet(o) == nullptr)
        return;
    t.graph = graph;
    t.number = number;
    t.creating = true;
    // The initial position and size are placeholders; Place moves and sizes the window before it
    // is shown.
    HWND window = CreateWindowEx(0, "DataTab", "",
                                 WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                     WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL | WS_HSCROLL,
                                 10, 10, 100, 250, graph->window, nullptr, Module(), nullptr);
    t.creating = false;
    if (window == nullptr)
    {
        // When creation fails, the state is reset so a later call can try again.
        t = TableState{};
        ErrHdlr(50, 2, "DataTab");
        return;
    }
    Place(window, graph->window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

LRESULT CALLBACK DataTableProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TableState& t = Table();
    // WM_CREATE arrives before t.window is set, so it has to be handled ahead of the window check.
    if (message == WM_CREATE)
    {
        Create(window);
        return 0;
    }
    // Messages for any other window of this class go to the default procedure.
    if (t.window != window)
        return DefWindowProc(window, message, wParam, lParam);
    // The object is looked up on each message. Destroy messages are let through so cleanup still
    // runs once the object has gone.
    if (message != WM_DESTROY && message != WM_NCDESTROY && TableObject() == nullptr)
    {
        // Its object has gone: the table closes.
        DestroyWindow(window);
        return 0;
    }
    switch (message)
    {
    case WM_SIZE:
        DestroyEdit();
        Measure(window);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_VSCROLL:
        VerticalScroll(window, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        HorizontalScroll(window, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
        Key(window, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    {
        DestroyEdit();
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        if (x < RowNumberWidth() || y < t.rowHeight)
            return 0;
        // For example, a click at two and a half column widths right of the row numbers is slot 2.
        // With firstColumn 3, that is member 4.
        const int slot = (x - RowNumberWidth()) / t.columnWidth;
        const int row = (y - t.rowHeight) / t.rowHeight;
        const int column = slot == 0 ? 0 : t.firstColumn + slot - 1;
        OpenEdit(window, column, t.firstRow - 1 + row);
        return 0;
    }
    case kMsgCommit:
        // The edit is closed even when Commit rejects the text, so a rejected entry is simply
        // dropped.
        Commit(window);
        DestroyEdit();
        return 0;
    case kMsgCancel:
    {
        RECT cell{};
        // The cell is measured before the edit is closed, so only that cell needs repainting.
        const bool shown = CellRect(t.editColumn, t.editRow, &cell);
        DestroyEdit();
        if (shown)
            InvalidateRect(window, &cell, TRUE);
        return 0;
    }
    case kMsgMove:
        MoveEdit(window, wParam);
        return 0;
    case kMsgTab:
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_DATA_COPY)
            Copy(window);
        else if (LOWORD(wParam) == IDM_DATA_FORMAT)
        {
            DestroyEdit();
            // A result of 1 means OK. The column width and scroll ranges are then rebuilt from the
            // format now stored.
            if (DisplayDialogBoxParam(FormatDlgProc, "FORMAT", window, 0) == 1)
            {
                int width = 0, precision = 0;
                Format(TableObject(), &width, &precision);
                t.columnWidth = (width + 2) * t.charWidth;
                Measure(window);
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    case WM_DESTROY:
        Destroyed();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TableState& t = Table();
    WNDPROC own = t.editProc;
    HWND table = GetParent(window);
    // Only keys for the current edit control are intercepted; a control being torn down passes
    // straight through.
    if (message == WM_KEYDOWN && table && window == t.edit)
    {
        switch (wParam)
        {
        case VK_RETURN:
            SendMessage(table, kMsgCommit, 0, 0);
            return 0;
        case VK_ESCAPE:
            SendMessage(table, kMsgCancel, 0, 0);
            return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
            SendMessage(table, kMsgMove, wParam, 0);
            return 0;
        case VK_TAB:
            SendMessage(table, kMsgTab, 0, 0);
            return 0;
        default:
            // Other keys reach the table's key handling first. Scrolling there can close this
            // control, for example when its row leaves the view.
            SendMessage(table, WM_KEYDOWN, wParam, lParam);
            if (t.edit != window)
                return 0; // the table closed the edit control
            break;
        }
    }
    // All keys are claimed, so dialog navigation does not take Tab, Enter or arrows away from the
    // edit.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    return own ? CallWindowProc(own, window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK FormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
    {
        ObjDesc* o = TableObject();
        if (o == nullptr)
        {
            // When the table's object has gone, the dialog ends at once with 2, and nothing is
            // changed.
            EndDialog(dialog, 2);
            return TRUE;
        }
        int width = 0, precision = 0;
        Format(o, &width, &precision);
        // Each field takes up to three digits. Values are clamped to 1 through the cap when OK is
        // pressed.
        SendDlgItemMessage(dialog, IDC_FORMAT_WIDTH, EM_LIMITTEXT, 3, 0);
        SendDlgItemMessage(dialog, IDC_FORMAT_PRECISION, EM_LIMITTEXT, 3, 0);
        SetDlgItemInt(dialog, IDC_FORMAT_WIDTH, static_cast<UINT>(width), FALSE);
        SetDlgItemInt(dialog, IDC_FORMAT_PRECISION, static_cast<UINT>(precision), FALSE);
        WGSetOKCursor(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            ObjDesc* o = TableObject();
            int width = 0, precision = 0;
            // The current format is read first, so a field that does not parse as a number keeps
            // its present value.
            Format(o, &width, &precision);
            BOOL ok = FALSE;
            const UINT w = GetDlgItemInt(dialog, IDC_FORMAT_WIDTH, &ok, FALSE);
            if (ok)
                width = std::clamp(static_cast<int>(w), 1, kFormatMax);
            const UINT p = GetDlgItemInt(dialog, IDC_FORMAT_PRECISION, &ok, FALSE);
            if (ok)
                precision = std::clamp(static_cast<int>(p), 1, kFormatMax);
            if (o)
                SetDataFormat(o, width, precision);
            // 1 tells the table to remeasure, even when the object had gone by the time OK was
            // pressed.
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
