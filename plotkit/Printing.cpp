// Printing: the process's printer selection, print jobs with a stop dialog and an abort procedure,
// printing a graph, a page or a page into a caller's DC, the print options and their dialog, and
// the temporary graph copies through which graphs with real-time objects are printed.
#include "PlotkitInternal.h"
#include "PrintLineWidths.h"
#include "Printing.h"
#include "res/resource.h"

#include "win32/print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

// The printer selection (one per process).
struct PrinterSelection
{
    // The DEVMODE and DEVNAMES handles of the selection, owned here until FreeSelection frees them
    // or the setup dialog's handles replace them.
    PRINTDLG pd{};
    std::string device, driver, port;
    // SetupDefPrinter does nothing while known is set; it is set only when the names read from the
    // handles are complete enough to use.
    bool known = false;
    // While set, FollowDefault replaces the selection when the desktop default changes.
    bool isDefault = false;
    // Set by the stop dialog; read by the abort procedure, the page loop and EndJob.
    bool cancelled = false;
    HWND stopDialog = nullptr;
};

// A function-local static, built on first use and shared by every job, dialog and abort callback.
PrinterSelection& Printer()
{
    static PrinterSelection selection;
    return selection;
}

// Reads the string that the chosen DEVNAMES offset points to, bounded by the block's size: an
// offset at or past the end gives an empty string, and a string without a terminator stops at the
// block's end.
std::string DevNamesPart(HGLOBAL names, WORD DEVNAMES::*offset)
{
    if (names == nullptr)
        return {};
    const auto* dn = static_cast<const DEVNAMES*>(GlobalLock(names));
    const SIZE_T size = GlobalSize(names);
    std::string text;
    if (dn && dn->*offset < size)
    {
        const char* base = reinterpret_cast<const char*>(dn);
        text.assign(base + dn->*offset, strnlen(base + dn->*offset, size - dn->*offset));
    }
    GlobalUnlock(names);
    return text;
}

// True when the DEVNAMES flags mark the printer as the desktop default.
bool DevNamesDefault(HGLOBAL names)
{
    if (names == nullptr)
        return false;
    const auto* dn = static_cast<const DEVNAMES*>(GlobalLock(names));
    const bool isDefault = dn && (dn->wDefault & DN_DEFAULTPRN);
    GlobalUnlock(names);
    return isDefault;
}

// Takes the names of the kept DEVNAMES.
void TakeNames(PrinterSelection& p)
{
    // The device name is kept to at most 119 characters; driver and port are taken whole.
    p.device = DevNamesPart(p.pd.hDevNames, &DEVNAMES::wDeviceOffset).substr(0, 119);
    p.driver = DevNamesPart(p.pd.hDevNames, &DEVNAMES::wDriverOffset);
    p.port = DevNamesPart(p.pd.hDevNames, &DEVNAMES::wOutputOffset);
}

// The handles are cleared after freeing, so nothing later frees or locks them again.
void FreeSelection(PRINTDLG& pd)
{
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    pd.hDevMode = nullptr;
    pd.hDevNames = nullptr;
}

// While the selection is the default printer, follows a change of the desktop's default.
void FollowDefault(PrinterSelection& p)
{
    // A printer chosen in the setup dialog that is not the default stays as chosen.
    if (!p.isDefault)
        return;
    PRINTDLG scratch{};
    scratch.lStructSize = sizeof(scratch);
    scratch.Flags = PD_RETURNDEFAULT;
    // PD_RETURNDEFAULT fills the handles without showing a dialog; a failure leaves the selection
    // alone.
    if (!PrintDlg(&scratch))
        return;
    const std::string device = DevNamesPart(scratch.hDevNames, &DEVNAMES::wDeviceOffset);
    // An empty name on either side counts as a change; a changed default's handles replace the
    // selection's, otherwise the fresh handles are freed.
    if (device.empty() || p.device.empty() || device != p.device)
    {
        FreeSelection(p.pd);
        p.pd.hDevMode = scratch.hDevMode;
        p.pd.hDevNames = scratch.hDevNames;
        TakeNames(p);
        p.known = !p.device.empty() && !p.driver.empty() && !p.port.empty();
        return;
    }
    FreeSelection(scratch);
}

// A job on the selected printer: stop dialog shown, owner disabled, document and first page started.
struct Job
{
    // The printer DC, owned by the job until EndJob deletes it, and the window disabled while the
    // job runs.
    HDC dc = nullptr;
    HWND owner = nullptr;
};

// The pointer is cleared before the window is destroyed, so the abort procedure stops routing
// messages to it.
void CloseStopDialog()
{
    PrinterSelection& p = Printer();
    if (p.stopDialog)
    {
        HWND dialog = p.stopDialog;
        p.stopDialog = nullptr;
        DestroyWindow(dialog);
    }
}

bool StartJob(HWND owner, Job& job)
{
    PrinterSelection& p = Printer();
    // A printer is found in this order: the followed default, the desktop default when nothing is
    // selected, then the setup dialog; declining it returns false before anything is disabled.
    FollowDefault(p);
    if (p.pd.hDevNames == nullptr)
        SetupDefPrinter();
    if (p.pd.hDevNames == nullptr && !WGPrinterSetup(owner))
        return false;
    // A cancel left from an earlier job is cleared before the new one starts.
    p.cancelled = false;
    p.stopDialog = CreateDialogParam(Module(), "PRINTDLGBOX", owner, PrintStopDlgProc, 0);
    // The owner stays disabled for the whole job; each failure below goes through fail, which
    // closes the stop dialog and enables the owner again.
    if (owner)
        EnableWindow(owner, FALSE);
    auto fail = [&]
    {
        CloseStopDialog();
        if (owner)
            EnableWindow(owner, TRUE);
        return false;
    };
    // Kind 1 asks for a DC that can print rather than an information context; creating it also
    // stores the printer's size and resolution.
    HDC dc = CreatePrinterDC(1);
    if (dc == nullptr)
    {
        ErrHdlr(19, 0, nullptr);
        return fail();
    }
    // The abort procedure is set before StartDoc so it is in place for the whole spooling.
    SetAbortProc(dc, PrintAbortProc);
    DOCINFO info{sizeof(DOCINFO), "HX", nullptr, nullptr, 0};
    const int started = StartDoc(dc, &info);
    if (started <= 0)
    {
        // Out of memory, out of disk and general errors each get their own report; other failures
        // are not reported.
        if (started == SP_OUTOFMEMORY)
            ErrHdlr(21, 0, nullptr);
        else if (started == SP_OUTOFDISK)
            ErrHdlr(20, 0, nullptr);
        else if (started == SP_ERROR)
            ErrHdlr(19, 0, nullptr);
        DeleteDC(dc);
        return fail();
    }
    // A document that started but got no page is aborted before its DC is deleted.
    if (StartPage(dc) <= 0)
    {
        AbortDoc(dc);
        DeleteDC(dc);
        ErrHdlr(19, 0, nullptr);
        return fail();
    }
    TopDesc* top = Lib().top;
    // With the border option a frame is drawn in device pixels to 3 short of the right and bottom,
    // and the stored size shrinks by 6 each way: 4800 wide gives a frame to 4797 and a stored
    // width of 4794. CreatePrinterDC sets the size again for each job, so it shrinks once per job.
    if (top && top->printBorder)
    {
        DevDesc& dev = Lib().dev;
        SetMapMode(dc, MM_TEXT);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, dev.printerWidth - 3, dev.printerHeight - 3);
        SelectObject(dc, oldBrush);
        dev.printerWidth -= 6;
        dev.printerHeight -= 6;
    }
    job.dc = dc;
    job.owner = owner;
    return true;
}

// Ends the job (also a cancelled one); true when it was not cancelled.
bool EndJob(Job& job)
{
    PrinterSelection& p = Printer();
    // EndPage runs the abort procedure once more; a job cancelled there is still ended here.
    EndPage(job.dc);
    EndDoc(job.dc);
    CleanGDI(job.dc);
    DeleteDC(job.dc);
    job.dc = nullptr;
    // The flag is read and then cleared, so the next job starts uncancelled.
    const bool cancelled = p.cancelled;
    p.cancelled = false;
    CloseStopDialog();
    if (job.owner)
        EnableWindow(job.owner, TRUE);
    return !cancelled;
}

bool HasRealTimeObjects(const GrDesc* graph)
{
    // A graph counts as real-time when its counter says so or any object's type is 100 or more.
    if (graph->realTimeCount > 0)
        return true;
    for (int n = 1; n <= graph->capacity; ++n)
        if (const ObjDesc* o = ObjectAt(graph, n); o && o->type >= 100)
            return true;
    return false;
}

bool IsCopiedType(int type)
{
    // Types 103 to 110 inclusive get their own record in a temporary copy; every other record is
    // shared with the graph.
    return type >= 103 && type <= 110;
}

// Temporary graph copies: the copy's descriptor, and which table entries it owns.
struct TempGraph
{
    std::vector<bool> owned;    // the copy's own record (freed with the copy)
    std::vector<bool> released; // a record given its own buffers by its type (released first)
    std::vector<std::pair<void*, void (*)(void*)>> data; // copies of live data, with their free
};

// Keyed by the copy's descriptor address; an entry lives from HXCopyGraph to HXDestroyTempGraph,
// and IsTempGraph reads it.
std::map<const GrDesc*, TempGraph>& TempGraphs()
{
    static std::map<const GrDesc*, TempGraph> temps;
    return temps;
}

// A graph after it was drawn for the printer: its texts' sizes, extents and origins back to the
// screen's.
void BackToScreen(GrDesc* graph)
{
    // The saved sizes come back before the texts are laid out for the screen again.
    RestoreSize(graph);
    LayOutForScreen(graph);
}

// Draws one graph (or its temporary copy) for the printer job.
void PrintOneGraph(GrDesc* graph, HDC dc)
{
    // Without real-time objects the graph itself is drawn; the line widths' scope closes before
    // printCopy is cleared, so the screen widths are back first.
    if (!HasRealTimeObjects(graph))
    {
        graph->printCopy = dc;
        MapGraph(graph, dc);
        {
            const PrintLineWidths lines(graph, dc);
            ObjectInterpreter(graph, dc);
        }
        graph->printCopy = nullptr;
        return;
    }
    // Otherwise a temporary copy, with copied records and copies of their live data, is drawn
    // instead; a failed copy prints nothing for this graph.
    HGLOBAL pairs = nullptr;
    HGLOBAL temp = HXCopyGraph(graph, &pairs);
    if (temp == nullptr)
        return;
    auto* copy = static_cast<GrDesc*>(GlobalLock(temp));
    copy->printCopy = dc;
    // The copy also takes the printer DC as its build DC.
    copy->buildDc = dc;
    MapGraph(copy, dc);
    {
        // The copy may share records with the graph: their lines are given back too.
        const PrintLineWidths lines(copy, dc);
        ObjectInterpreter(copy, dc);
    }
    // The copy, its owned records, its data copies and the pair list are freed right after the
    // drawing.
    HXDestroyTempGraph(temp, pairs);
}

// Radio button ids in print-style order, so printStyle 0 to 2 indexes them directly.
constexpr int kStyleIds[3] = {IDC_PRINT_MAXSIZE, IDC_PRINT_PROPORTIONATE, IDC_PRINT_EXACT};

// The last left and top values typed into the options dialog.
float typedLeft = 0, typedTop = 0;
// Set while the options dialog is up, so a second call returns at once instead of opening another.
bool optionsOpen = false;

void ShowOffsets(HWND dialog, float left, float top)
{
    char text[48]; // "%.1f" of -FLT_MAX * 100 takes 44
    // Offsets are stored as fractions and shown as percents: 0.125 shows as 12.5.
    std::snprintf(text, sizeof(text), "%.1f", left * 100.0);
    SetDlgItemText(dialog, IDC_PRINT_LEFT, text);
    std::snprintf(text, sizeof(text), "%.1f", top * 100.0);
    SetDlgItemText(dialog, IDC_PRINT_TOP, text);
}

float ReadPercent(HWND dialog, int id)
{
    // At most 8 characters are read; text that is not a number reads as 0, and 12.5 gives 0.125.
    char text[9] = "";
    GetDlgItemText(dialog, id, text, sizeof(text));
    return static_cast<float>(std::atof(text) / 100.0);
}

} // namespace

void ResetPrinterSelection()
{
    // Closes the stop dialog, frees the handles and resets every field, so the next
    // SetupDefPrinter queries the default again.
    PrinterSelection& p = Printer();
    CloseStopDialog();
    FreeSelection(p.pd);
    p = PrinterSelection{};
}

bool IsTempGraph(const GrDesc* graph)
{
    // True only for a descriptor registered by HXCopyGraph and not yet destroyed.
    return graph && TempGraphs().count(graph) != 0;
}

} // namespace plotkit

using namespace plotkit;

void WINAPI SetupDefPrinter()
{
    PrinterSelection& p = Printer();
    // Once a printer is known this does nothing, so it can be called before every job.
    if (p.known)
        return;
    PRINTDLG pd{};
    pd.lStructSize = sizeof(pd);
    pd.Flags = PD_RETURNDEFAULT;
    if (!PrintDlg(&pd))
        return;
    // The previous handles are freed even when the new names turn out incomplete; those new
    // handles then stay while known remains false, so the next call queries again.
    FreeSelection(p.pd);
    p.pd.lStructSize = sizeof(p.pd);
    p.pd.hDevMode = pd.hDevMode;
    p.pd.hDevNames = pd.hDevNames;
    TakeNames(p);
    if (!p.device.empty() && !p.driver.empty() && !p.port.empty())
    {
        p.isDefault = true;
        p.known = true;
        Lib().dev.defaultPrinterFound = 1;
    }
}

int WINAPI WGPrinterSetup(HWND owner)
{
    PrinterSelection& p = Printer();
    // The dialog opens on the current selection, or on the default when none was known.
    if (!p.known)
        SetupDefPrinter();
    FollowDefault(p);
    // A copy of the stored struct is passed, so only the dialog's handles are taken back; on
    // cancel 0 is returned and the selection is unchanged.
    PRINTDLG pd = p.pd;
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.Flags = PD_PRINTSETUP;
    pd.hDC = nullptr;
    if (!PrintDlg(&pd))
        return 0;
    p.pd.hDevMode = pd.hDevMode;
    p.pd.hDevNames = pd.hDevNames;
    // A choice is followed as the default only when the dialog marks it as the desktop default;
    // known needs just a device name here.
    p.isDefault = DevNamesDefault(pd.hDevNames);
    TakeNames(p);
    p.known = !p.device.empty();
    return 1;
}

HDC WINAPI CreatePrinterDC(int kind)
{
    PrinterSelection& p = Printer();
    // No driver name means no printer selected; null is returned without a report.
    if (p.driver.empty())
        return nullptr;
    // The driver name goes without its extension.
    const std::string driver = p.driver.substr(0, p.driver.find('.'));
    // The DEVMODE is locked only for the creation call and unlocked before any return.
    const DEVMODE* mode = p.pd.hDevMode ? static_cast<const DEVMODE*>(GlobalLock(p.pd.hDevMode)) : nullptr;
    // Kind 0 gives an information context, enough for queries; any other kind gives a DC that
    // prints.
    HDC dc = kind ? CreateDC(driver.c_str(), p.device.c_str(), p.port.c_str(), mode)
                  : CreateIC(driver.c_str(), p.device.c_str(), p.port.c_str(), mode);
    if (p.pd.hDevMode)
        GlobalUnlock(p.pd.hDevMode);
    if (dc == nullptr)
        return nullptr;
    // COLORONCOLOR stretches bitmaps by dropping rows and columns instead of blending them.
    SetStretchBltMode(dc, COLORONCOLOR);
    DevDesc& dev = Lib().dev;
    // Each creation overwrites the printer's size and resolution in the device block, which
    // StartJob's border then reduces.
    dev.printerWidth = GetDeviceCaps(dc, HORZRES);
    dev.printerHeight = GetDeviceCaps(dc, VERTRES);
    dev.printerDpiX = GetDeviceCaps(dc, LOGPIXELSX);
    dev.printerDpiY = GetDeviceCaps(dc, LOGPIXELSY);
    POINT scaling{};
    // The escape gives exponents of two: 2 gives 4.0, plus 0.1 against rounding down, stored as 4;
    // without the escape, or with an x exponent of 0, both factors are 1.
    if (Escape(dc, GETSCALINGFACTOR, 0, nullptr, &scaling) > 0 && scaling.x != 0)
    {
        dev.printerScaleX = static_cast<SHORT>(std::ldexp(1.0, scaling.x) + 0.1);
        dev.printerScaleY = static_cast<SHORT>(std::ldexp(1.0, scaling.y) + 0.1);
    }
    else
    {
        dev.printerScaleX = 1;
        dev.printerScaleY = 1;
    }
    return dc;
}

// Called by GDI while the job spools: pumps waiting messages, stopping once a cancel is seen;
// returning FALSE tells GDI to cancel the job.
BOOL CALLBACK PrintAbortProc(HDC, int)
{
    PrinterSelection& p = Printer();
    MSG msg;
    while (!p.cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // Keyboard messages for the stop dialog, such as Tab or Enter, are handled by it instead
        // of being dispatched.
        if (p.stopDialog && IsDialogMessage(p.stopDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return p.cancelled ? FALSE : TRUE;
}

INT_PTR CALLBACK PrintStopDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
        // TRUE lets the system give the default control the focus.
        return TRUE;
    // Any command from the dialog, such as its button or Escape, cancels the job and destroys the
    // dialog.
    case WM_COMMAND:
    {
        PrinterSelection& p = Printer();
        p.cancelled = true;
        if (p.stopDialog == dialog)
            p.stopDialog = nullptr;
        DestroyWindow(dialog);
        return TRUE;
    }
    }
    return FALSE;
}

BOOL WINAPI WGPrintGraph(GrDesc* graph)
{
    if (!CheckGraph(graph))
        return FALSE;
    // The page window is disabled as well as the graph's own window, which StartJob disables as
    // the owner.
    HWND pageWindow = graph->page ? graph->page->window : nullptr;
    if (pageWindow)
        EnableWindow(pageWindow, FALSE);
    Job job;
    // When the job cannot start, both windows are enabled again and FALSE returned.
    if (!StartJob(graph->window, job))
    {
        if (pageWindow)
            EnableWindow(pageWindow, TRUE);
        EnableWindow(graph->window, TRUE);
        return FALSE;
    }
    // Read before printing; it decides whether the window is repainted afterwards.
    const bool realTime = HasRealTimeObjects(graph);
    PrintOneGraph(graph, job.dc);
    // FALSE only when the stop dialog cancelled the job; the screen layout comes back after the
    // job is closed.
    const bool printed = EndJob(job);
    BackToScreen(graph);
    if (pageWindow)
        EnableWindow(pageWindow, TRUE);
    // A graph with real-time objects is invalidated without erasing, so its window repaints after
    // the print.
    if (realTime)
        InvalidateRect(graph->window, nullptr, FALSE);
    return printed ? TRUE : FALSE;
}

BOOL WINAPI WGPrintPage(PgDesc* page)
{
    if (!IsLivePage(page))
        return FALSE;
    Job job;
    if (!StartJob(page->window, job))
        return FALSE;
    // The page's own top block is used, else the library's; with neither, style 0 is assumed and
    // nothing is changed.
    TopDesc* top = page->top ? page->top : Lib().top;
    const SHORT style = top ? top->printStyle : 0;
    // Style 0, the first of kStyleIds, is printed as style 1 for this page and restored
    // afterwards.
    if (top && style == 0)
        top->printStyle = 1;
    // A blown-up page prints only its selected graph; otherwise every slot is tried and graphs
    // still being built are skipped.
    GrDesc* only = page->blownUp && page->selectedGraph ? GetGrDescPtr(page->selectedGraph) : nullptr;
    for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
    {
        GrDesc* graph = GetGrDescNum(page, slot);
        if (graph == nullptr || (only && graph != only) || graph->building)
            continue;
        // A cancel from the stop dialog, seen between graphs, ends the loop; the job is still
        // ended below.
        if (Printer().cancelled)
            break;
        PrintOneGraph(graph, job.dc);
        BackToScreen(graph);
    }
    if (top)
        top->printStyle = style;
    const bool printed = EndJob(job);
    for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
        if (GrDesc* graph = GetGrDescNum(page, slot); graph && HasRealTimeObjects(graph))
            InvalidateRect(graph->window, nullptr, FALSE);
    return printed ? TRUE : FALSE;
}

BOOL WINAPI WGPrintPageDC(PgDesc* page, HDC dc, float left, float top, float right, float bottom)
{
    if (!IsLivePage(page) || dc == nullptr)
        return FALSE;
    // A right of 0 means the width follows the page's aspect, so only a non-zero right is swapped
    // with left; top and bottom are always ordered.
    if (right != 0 && right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const int horz = GetDeviceCaps(dc, HORZRES), vert = GetDeviceCaps(dc, VERTRES);
    const int clientW = std::max(1, page->clientWidth), clientH = std::max(1, page->clientHeight);
    // The target lies within the printable area and is at least a pixel each way: a page drawn
    // into nothing, or beside the area, would be reported printed with nothing to show.
    auto fraction = [](float f) { return f >= 0 && f <= 1; };
    const bool inside = fraction(left) && fraction(top) && fraction(right) && fraction(bottom);
    // Vert 6000, top 0.1 and bottom 0.5 give height 2400; with right 0 and an 800 by 600 client,
    // width is 2400 × 800 / 600 = 3200, worked in 64 bits against overflow; any fraction outside
    // 0..1 makes both sizes 0.
    const int height = inside ? static_cast<int>(vert * (bottom - top)) : 0;
    const int width = !inside      ? 0
                      : right != 0 ? static_cast<int>(horz * (right - left))
                                   : static_cast<int>(static_cast<long long>(height) * clientW / clientH);
    const int originX = static_cast<int>(left * horz), originY = static_cast<int>(top * vert);
    // At the page's aspect the width follows the height and may start at the area's right edge.
    if (width <= 0 || height <= 0 || originX >= horz || originY >= vert)
    {
        ErrHdlr(30, 2, "WGPrintPageDC");
        return FALSE;
    }

    // The caller's mapping is read here and set back explicitly after the drawing.
    const int mapMode = GetMapMode(dc);
    SIZE windowExt{}, viewportExt{};
    POINT windowOrg{}, viewportOrg{};
    GetWindowExtEx(dc, &windowExt);
    GetViewportExtEx(dc, &viewportExt);
    GetWindowOrgEx(dc, &windowOrg);
    GetViewportOrgEx(dc, &viewportOrg);
    // The DC is the caller's: its pen, brush and font are set aside while the graphs draw (the
    // drawing releases what it finds selected) and come back with its colours and modes.
    const int saved = SaveDC(dc);
    for (int stock : {BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT})
        SelectObject(dc, GetStockObject(stock));
    // The page window stays disabled while its graphs draw.
    EnableWindow(page->window, FALSE);

    TopDesc* topBlock = page->top ? page->top : Lib().top;
    HRGN clip = topBlock ? topBlock->clipRegion : nullptr;
    for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
    {
        // The top block's abort flag is checked before each graph.
        if (topBlock && topBlock->abortFlag)
            break;
        GrDesc* graph = GetGrDescNum(page, slot);
        if (graph == nullptr || graph->building)
            continue;
        graph->printCopy = dc;
        // Each graph maps its logical extent onto its share of the target: devX 400 on an 800-wide
        // client, printed 3200 wide from originX 2400, starts at 2400 + 400 × 3200 / 800 = 4000;
        // extents are at least 1.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, originX + graph->devX * width / clientW,
                         originY + graph->devY * height / clientH, nullptr);
        SetWindowExtEx(dc, graph->logWidth, graph->logHeight, nullptr);
        SetViewportExtEx(dc, std::max(1, graph->devWidth * width / clientW),
                         std::max(1, graph->devHeight * height / clientH), nullptr);
        // Drawing is clipped to the top block's region and the graph's logical rectangle, as on
        // screen.
        SelectClipRgn(dc, clip);
        IntersectClipRect(dc, 0, 0, graph->logWidth, graph->logHeight);

        const bool windowBg = topBlock && topBlock->printGraphBackground;
        const bool plotBg = topBlock && topBlock->printPlotBackground;
        const RECT all{0, 0, graph->logWidth, graph->logHeight};
        // Only the print option decides the graph background here, not backgroundOn.
        if (windowBg)
        {
            if (graph->raise)
                RaisedRect(graph, dc, &all, graph->background, 1);
            else
            {
                HBRUSH brush = CreateSolidBrush(graph->background);
                FillRect(dc, &all, brush);
                DeleteObject(brush);
            }
        }
        const RECT& plot = graph->plot;
        // The plot fill runs one device pixel past the plot's right and bottom, that pixel
        // measured in logical units as the distance between device points (0, 0) and (1, 1).
        if ((windowBg || plotBg) && plot.right > plot.left && plot.bottom > plot.top)
        {
            int w = plot.right - plot.left, h = plot.bottom - plot.top;
            WGExactPixel(dc, &w, &h);
            POINT px{1, 1};
            DPtoLP(dc, &px, 1);
            POINT p0{0, 0};
            DPtoLP(dc, &p0, 1);
            const RECT area{plot.left, plot.top, plot.left + w + std::abs(px.x - p0.x),
                            plot.top + h + std::abs(px.y - p0.y)};
            // Inside this branch at least one option is on, so the plot gets its own colour when
            // the plot option is set and white when only the graph background is printed.
            HBRUSH brush = CreateSolidBrush(plotBg || !windowBg ? graph->plotBackground : RGB(255, 255, 255));
            FillRect(dc, &area, brush);
            DeleteObject(brush);
        }
        // The graph's cursor is moved to each object as it draws and restored after the loop.
        const SHORT cursor = graph->cursor;
        SettleAxes(graph);
        {
            const PrintLineWidths lines(graph, dc);
            for (int n = 1; n <= graph->capacity; ++n)
            {
                ObjDesc* o = ObjectAt(graph, n);
                if (o == nullptr)
                    continue;
                // Visible objects draw with cursor and current object pointing at them; an
                // invisible window control still gets its type's hidden hook, and other invisible
                // objects are skipped.
                if (o->visible)
                {
                    graph->cursor = static_cast<SHORT>(n - 1);
                    graph->currentObject = o;
                    if (o->draw)
                        o->draw(graph, dc);
                }
                else if (o->type == PK_TYPE_WINDOW_CONTROL)
                    if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->hidden)
                        kind->hidden(graph, o);
            }
        }
        graph->cursor = cursor;
        // The border is drawn after every object, so it lies on top.
        DrawGraphBorder(graph, dc);
        graph->printCopy = nullptr;
        BackToScreen(graph);
    }
    // CleanGDI runs before RestoreDC, which then brings back the caller's selections, colours and
    // modes.
    CleanGDI(dc);
    if (saved > 0)
        RestoreDC(dc, saved);
    EnableWindow(page->window, TRUE);
    for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
        if (GrDesc* graph = GetGrDescNum(page, slot); graph && HasRealTimeObjects(graph))
            InvalidateRect(graph->window, nullptr, FALSE);
    // Mapping mode, extents and origins are set back to the values read at the start.
    SetMapMode(dc, mapMode);
    SetWindowExtEx(dc, windowExt.cx, windowExt.cy, nullptr);
    SetViewportExtEx(dc, viewportExt.cx, viewportExt.cy, nullptr);
    SetWindowOrgEx(dc, windowOrg.x, windowOrg.y, nullptr);
    SetViewportOrgEx(dc, viewportOrg.x, viewportOrg.y, nullptr);
    SelectClipRgn(dc, clip);
    return TRUE;
}

void WINAPI WGSetPrintOptions(BOOL graphBackground, BOOL plotBackground, BOOL border, BOOL maintainAspect,
                              int style, float left, float top)
{
    if (ReportNotStarted())
        return;
    TopDesc* t = Lib().top;
    t->printGraphBackground = graphBackground;
    t->printPlotBackground = plotBackground;
    t->printBorder = border;
    t->maintainAspect = maintainAspect;
    // Stored as given: the style is not range-checked here, and the options dialog clamps it to
    // 0..2 when showing it.
    t->printStyle = static_cast<SHORT>(style);
    t->printLeftOffset = left;
    t->printTopOffset = top;
}

int WINAPI WGPrintOptionsDlg()
{
    if (ReportNotStarted())
        return 0;
    // While the dialog is already open, a second call returns 2 at once.
    if (optionsOpen)
        return 2;
    optionsOpen = true;
    const INT_PTR result =
        DialogBoxParam(Module(), "PRINTERPARAM", Lib().top->pageOwner, PrintParamDlgProc, 0);
    optionsOpen = false;
    // OK ends the dialog with 1; Cancel's 2 and a failed dialog box both come back as 0.
    return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK PrintParamDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    TopDesc* t = Lib().top;
    switch (message)
    {
    case WM_INITDIALOG:
    {
        SetFocus(GetDlgItem(dialog, IDOK));
        // A stored style outside 0 to 2 is shown clamped, so 5 checks the third button.
        const int style = t ? std::clamp<int>(t->printStyle, 0, 2) : 0;
        CheckRadioButton(dialog, IDC_PRINT_MAXSIZE, IDC_PRINT_EXACT, kStyleIds[style]);
        CheckDlgButton(dialog, IDC_PRINT_BORDER, t && t->printBorder ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PRINT_GRAPHBG, t && t->printGraphBackground ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PRINT_PLOTBG, t && t->printPlotBackground ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PRINT_ASPECT, t && t->maintainAspect ? BST_CHECKED : BST_UNCHECKED);
        // The typed values start at the stored offsets, so OK keeps those when the fields are not
        // edited.
        typedLeft = t ? t->printLeftOffset : 0;
        typedTop = t ? t->printTopOffset : 0;
        if (style == 2)
            ShowOffsets(dialog, typedLeft, typedTop);
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
    {
        const int id = LOWORD(wParam);
        switch (id)
        {
        case IDC_PRINT_BORDER:
        case IDC_PRINT_GRAPHBG:
        case IDC_PRINT_PLOTBG:
        case IDC_PRINT_ASPECT:
            // Each click flips the box's check state.
            CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
            return TRUE;
        case IDC_PRINT_MAXSIZE:
        case IDC_PRINT_PROPORTIONATE:
            CheckRadioButton(dialog, IDC_PRINT_MAXSIZE, IDC_PRINT_EXACT, id);
            return TRUE;
        case IDC_PRINT_EXACT:
            CheckRadioButton(dialog, IDC_PRINT_MAXSIZE, IDC_PRINT_EXACT, id);
            // Choosing the exact style shows the stored offsets in the fields.
            if (t)
                ShowOffsets(dialog, t->printLeftOffset, t->printTopOffset);
            return TRUE;
        case IDC_PRINT_LEFT:
        case IDC_PRINT_TOP:
            // Each edit updates the typed value, so OK uses the last text in each field.
            if (HIWORD(wParam) == EN_CHANGE)
                (id == IDC_PRINT_LEFT ? typedLeft : typedTop) = ReadPercent(dialog, id);
            return TRUE;
        case IDOK:
        {
            // The last checked style button wins; with none checked the style is 0.
            int style = 0;
            for (int s = 0; s < 3; ++s)
                if (IsDlgButtonChecked(dialog, kStyleIds[s]))
                    style = s;
            // The offsets are passed whatever style is chosen.
            WGSetPrintOptions(IsDlgButtonChecked(dialog, IDC_PRINT_GRAPHBG),
                              IsDlgButtonChecked(dialog, IDC_PRINT_PLOTBG),
                              IsDlgButtonChecked(dialog, IDC_PRINT_BORDER),
                              IsDlgButtonChecked(dialog, IDC_PRINT_ASPECT), style, typedLeft, typedTop);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

namespace
{

// The copied record at `slot` draws from a copy of its live data: one copy per original, made at
// its first use and listed in the pairs. Left on the live data when no copy can be made.
void UseDataCopy(HGLOBAL& pairs, TempGraph& temp, const PlotObjectType* kind, void** slot)
{
    if (slot == nullptr || *slot == nullptr || kind->copyLiveData == nullptr || kind->freeLiveData == nullptr)
        return;
    // A data set shared by several copied records is copied once: a matching original reuses its
    // copy.
    auto* list = static_cast<DataSetPairList*>(GlobalLock(pairs));
    for (int i = 0; i < list->count; ++i)
        if (list->pairs[i].original == *slot)
        {
            *slot = list->pairs[i].copy;
            return;
        }
    // A failed copy leaves the record on its live data.
    void* copy = kind->copyLiveData(*slot);
    if (copy == nullptr)
        return;
    if (list->count >= list->capacity)
    {
        // The list header holds one pair, so capacity c needs the header plus c - 1 more; capacity
        // 1 grows to 2, then 4.
        const auto size = [](int capacity)
        { return static_cast<UINT>(sizeof(DataSetPairList) + (capacity - 1) * sizeof(DataSetPair)); };
        void* grownList = nullptr;
        HGLOBAL grown = HXRealloc(pairs, size(list->capacity), size(2 * list->capacity), &grownList);
        // When the list cannot grow, the new copy is freed and the record keeps its live data.
        if (grown == nullptr)
        {
            kind->freeLiveData(copy);
            return;
        }
        pairs = grown;
        list = static_cast<DataSetPairList*>(grownList);
        list->capacity *= 2;
    }
    // The copy is listed for reuse and kept with its type's free function for HXDestroyTempGraph.
    list->pairs[list->count++] = DataSetPair{*slot, copy};
    temp.data.emplace_back(copy, kind->freeLiveData);
    *slot = copy;
}

} // namespace

HGLOBAL WINAPI HXCopyGraph(GrDesc* graph, HGLOBAL* pairList)
{
    // The caller's pair list is cleared first, so every failure leaves it null.
    if (pairList)
        *pairList = nullptr;
    if (!CheckGraph(graph))
        return nullptr;
    // The descriptor's whole block is copied, then its object table is replaced by the copy's own.
    HGLOBAL block = WGCopyMem(GlobalHandle(graph));
    if (block == nullptr)
        return nullptr;
    auto* copy = static_cast<GrDesc*>(GlobalLock(block));
    const int capacity = graph->capacity;
    // At least one entry, so an empty graph still gets a table.
    HGLOBAL table = GlobalAlloc(GHND, std::max(1, capacity) * sizeof(HGLOBAL));
    // The pair list grows with the data sets copied; it starts empty.
    HGLOBAL pairs = GlobalAlloc(GHND, sizeof(DataSetPairList));
    if (table == nullptr || pairs == nullptr)
    {
        GlobalFree(table);
        GlobalFree(pairs);
        GlobalFree(block);
        ErrHdlr(53, 2, " - HXCopyGraph");
        return nullptr;
    }
    // GHND zeroes the list, so its count starts at 0; capacity 1 matches the one pair in its
    // header.
    static_cast<DataSetPairList*>(GlobalLock(pairs))->capacity = 1;
    copy->objectTable = table;
    copy->objects = static_cast<HGLOBAL*>(GlobalLock(table));
    // Edit copy and current object are cleared so the copy refers to neither of the graph's.
    copy->editCopy = nullptr;
    copy->currentObject = nullptr;
    // Registered under the copy's address; IsTempGraph is true for it from here on.
    TempGraph& temp = TempGraphs()[copy];
    temp.owned.assign(capacity, false);
    temp.released.assign(capacity, false);
    for (int n = 0; n < capacity; ++n)
    {
        HGLOBAL entry = graph->objects[n];
        // Each entry first shares the graph's record; only copied types get their own.
        copy->objects[n] = entry;
        if (entry == nullptr)
            continue;
        auto* object = static_cast<ObjDesc*>(GlobalLock(entry));
        if (!IsCopiedType(object->type))
            continue;
        HGLOBAL own = WGCopyMem(entry);
        const PlotObjectType* kind = FindObjectType(object->type);
        // A type with a copy hook fills the new record itself; when the hook fails the record is
        // freed.
        if (own && kind && kind->copy && !kind->copy(copy, object, static_cast<ObjDesc*>(GlobalLock(own))))
        {
            GlobalFree(own);
            own = nullptr;
        }
        copy->objects[n] = own; // a record that cannot be copied is left out of the print
        temp.owned[n] = own != nullptr;
        // Only records filled by a copy hook go to the release hook before being freed.
        temp.released[n] = own != nullptr && kind && kind->copy;
        // A type that reports live data has its data pointer moved to a copy.
        if (own && kind && kind->liveData)
            UseDataCopy(pairs, temp, kind, kind->liveData(static_cast<ObjDesc*>(GlobalLock(own))));
    }
    // Without a place to hand it back, the pair list is freed here; the data copies stay listed in
    // TempGraphs.
    if (pairList)
        *pairList = pairs;
    else
        GlobalFree(pairs);
    return block;
}

void WINAPI HXDestroyTempGraph(HGLOBAL tempGraph, HGLOBAL pairList)
{
    // The pair list is freed first, even for a graph this does not recognise.
    if (pairList)
        GlobalFree(pairList);
    if (tempGraph == nullptr)
        return;
    auto* copy = static_cast<GrDesc*>(GlobalLock(tempGraph));
    auto it = TempGraphs().find(copy);
    if (it == TempGraphs().end())
        return; // not a copy made here: nothing of it is freed
    // Only records the copy owns are freed; entries shared with the graph are left as they are.
    for (size_t n = 0; n < it->second.owned.size(); ++n)
    {
        if (!it->second.owned[n])
            continue;
        HGLOBAL entry = copy->objects[n];
        auto* object = static_cast<ObjDesc*>(GlobalLock(entry));
        if (const PlotObjectType* kind = FindObjectType(object->type);
            kind && kind->release && it->second.released[n])
            kind->release(copy, object);
        GlobalFree(entry);
    }
    // Data copies are freed after the records that pointed to them.
    for (const auto& [data, free] : it->second.data)
        free(data);
    // The registration goes before the table and the block are freed.
    TempGraphs().erase(it);
    GlobalFree(copy->objectTable);
    GlobalFree(tempGraph);
}
