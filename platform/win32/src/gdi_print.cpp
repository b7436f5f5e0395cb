// Printing: DEVMODE/DEVNAMES blocks, PrintDlg, printer DCs on the backend's printers, print jobs
// and the escapes the code uses.
#include "gdi_internal.h"

#include "win32/memory.h"
#include "win32/prompt.h"
#include "win32/user.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kel::gdi
{

namespace
{

// The driver name written into every DEVNAMES block; ReadDevNames never reads it back.
constexpr const char* kDriver = "spool";
constexpr const char* kFilePort = "FILE:";
// The port of every printer except the PDF printer. PortIsPath treats this and "FILE:" as special
// ports, never as a file name.
constexpr const char* kQueuePort = "CUPS:";

bool IsPdfPrinter(const std::string& name)
{
    return name == KEL_PDF_PRINTER_NAME;
}

// Where a printer's output goes when nothing else is said: the PDF printer asks for a file.
std::string DefaultPort(const std::string& device)
{
    return IsPdfPrinter(device) ? kFilePort : kQueuePort;
}

// A port that names a file to write (not "FILE:", not a queue).
bool PortIsPath(const std::string& port)
{
    return !port.empty() && port != kFilePort && port != kQueuePort;
}

// Whether the backend knows the printer.
bool PrinterExists(const std::string& name)
{
    // Existence is judged only by whether the backend can supply defaults for the name; the setup
    // it fills is thrown away.
    PrinterSetup ignored;
    return GetDeviceFactory().PrinterDefaults(name, ignored);
}

// ---- DEVMODE and DEVNAMES blocks

HGLOBAL MakeDevNames(const std::string& device, const std::string& port, bool isDefault)
{
    const std::string driver = kDriver;
    const size_t header = sizeof(DEVNAMES);
    // The header, then driver, device and port, each with its terminating NUL. For example, device
    // "Office" with port "CUPS:" needs header + 6 + 7 + 6 bytes. Offsets are stored as WORDs, so a
    // block over 0xFFFF bytes is refused with null.
    const size_t size = header + driver.size() + 1 + device.size() + 1 + port.size() + 1;
    if (size > 0xFFFF)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    if (!names)
        return nullptr;
    char* base = reinterpret_cast<char*>(names);
    size_t at = header;
    // Copies one string and its NUL at the running position, returns where it starts, and moves
    // the position past it. The order of the three calls below fixes the layout: driver, then
    // device, then port.
    auto put = [&](const std::string& s) -> WORD
    {
        std::memcpy(base + at, s.c_str(), s.size() + 1);
        const WORD offset = static_cast<WORD>(at);
        at += s.size() + 1;
        return offset;
    };
    names->wDriverOffset = put(driver);
    names->wDeviceOffset = put(device);
    names->wOutputOffset = put(port);
    names->wDefault = isDefault ? DN_DEFAULTPRN : 0;
    GlobalUnlock(block);
    return block;
}

// The names in a DEVNAMES block; false for a bad handle or offsets outside the block.
bool ReadDevNames(HGLOBAL block, std::string& device, std::string& port)
{
    const SIZE_T size = GlobalSize(block);
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(block));
    if (!names)
        return false;
    // A block smaller than the header fails at once: get then rejects every offset.
    bool ok = size >= sizeof(DEVNAMES);
    const char* base = reinterpret_cast<const char*>(names);
    auto get = [&](WORD offset, std::string& out)
    {
        // An offset must point past the header and inside the block. memchr searches only up to
        // the block's end, so a string with no NUL fails instead of running past the block.
        if (!ok || offset < sizeof(DEVNAMES) || offset >= size)
        {
            ok = false;
            return;
        }
        const void* end = std::memchr(base + offset, 0, size - offset);
        if (!end)
            ok = false;
        else
            out.assign(base + offset, static_cast<const char*>(end));
    };
    get(names->wDeviceOffset, device);
    get(names->wOutputOffset, port);
    GlobalUnlock(block);
    return ok;
}

DEVMODE DevModeOf(const std::string& device, const PrinterSetup& setup)
{
    // Zero-initialised, so every field not set below is zero.
    DEVMODE dm{};
    // As on Windows, the device name is cut to 31 characters here; DEVNAMES keeps the whole name.
    kel::CopyToField(reinterpret_cast<char*>(dm.dmDeviceName), sizeof dm.dmDeviceName, device, kel::Overlong::Cut);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODE);
    // Only these five fields are marked. ApplyDevMode reads back just orientation, paper size and
    // copies of them.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR;
    dm.dmOrientation = static_cast<SHORT>(setup.orientation);
    dm.dmPaperSize = static_cast<SHORT>(setup.paperSize);
    dm.dmScale = 100;
    dm.dmCopies = static_cast<SHORT>(setup.copies);
    // Both resolutions take the PDF printer's DPI, whatever the device.
    dm.dmPrintQuality = kPdfPrinterDpi;
    dm.dmYResolution = kPdfPrinterDpi;
    dm.dmColor = DMCOLOR_COLOR;
    return dm;
}

HGLOBAL MakeDevMode(const DEVMODE& dm)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODE));
    if (void* p = GlobalLock(block))
    {
        std::memcpy(p, &dm, sizeof dm);
        GlobalUnlock(block);
    }
    return block;
}

// The set-up a DEVMODE asks for, over `setup` (fields not marked in dmFields stay).
void ApplyDevMode(const DEVMODE& dm, PrinterSetup& setup)
{
    // Orientation is taken only when it is portrait or landscape. Paper size and copies are taken
    // only when positive, so zero or a negative value leaves the setup's own value.
    if ((dm.dmFields & DM_ORIENTATION) &&
        (dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE))
        setup.orientation = dm.dmOrientation;
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0)
        setup.paperSize = dm.dmPaperSize;
    if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 0)
        setup.copies = dm.dmCopies;
}

// A DEVMODE from a block; false for a bad handle or a block too small to be one.
bool ReadDevMode(HGLOBAL block, DEVMODE& dm)
{
    const SIZE_T size = GlobalSize(block);
    const void* p = GlobalLock(block);
    if (!p)
        return false;
    // The block must reach at least to dmFormName. A longer block is copied only up to
    // sizeof(DEVMODE); a shorter one leaves the remaining fields zero from the reset below.
    const bool ok = size >= offsetof(DEVMODE, dmFormName);
    dm = DEVMODE{};
    if (ok)
        std::memcpy(&dm, p, std::min<SIZE_T>(size, sizeof dm));
    GlobalUnlock(block);
    return ok;
}

} // namespace

// While CapturePrintedPages runs on this thread: where the pages of its jobs go.
thread_local std::vector<kel::PreviewPage>* t_previewPages = nullptr;

HDC CreatePrinterDc(LPCSTR device, LPCSTR port, const void* devmode, bool info)
{
    // A null or empty device name yields no DC.
    if (!device || !*device)
        return nullptr;
    // Starts from PrinterSetup's defaults, with any DEVMODE fields laid over them.
    PrinterSetup setup;
    if (devmode)
        ApplyDevMode(*static_cast<const DEVMODE*>(devmode), setup);
    // A null or empty port falls back to the device's default: "FILE:" for the PDF printer, the
    // queue port otherwise.
    const std::string portName = port && *port ? port : DefaultPort(device);
    std::vector<kel::PreviewPage>* kept = t_previewPages;
    // Inside CapturePrintedPages, any DC except an information context becomes a preview printer.
    // Its pages go into the vector captured here, and the port is not used. Such a DC should
    // finish its pages while print() runs, since the callback holds that vector's address.
    std::unique_ptr<Device> printer =
        kept != nullptr && !info
            ? GetDeviceFactory().CreatePreviewPrinter(
                  device, setup, [kept](kel::PreviewPage page) { kept->push_back(std::move(page)); })
            : GetDeviceFactory().CreatePrinter(device, portName, setup, info);
    if (!printer)
        return nullptr;
    return AddDc(std::move(printer), nullptr, nullptr, false);
}

} // namespace kel::gdi

namespace kel
{

std::vector<std::string> PrinterNames()
{
    return gdi::GetDeviceFactory().PrinterNames();
}

std::string DefaultPrinterName()
{
    return gdi::GetDeviceFactory().DefaultPrinterName();
}

bool SetPdfPrinterOnly(bool only)
{
    return gdi::GetDeviceFactory().SetPdfPrinterOnly(only);
}

// The previous capture target is saved and restored by Restore's destructor, even if print throws.
// Nested captures therefore each get only the pages of DCs created while they are innermost.
std::vector<PreviewPage> CapturePrintedPages(const std::function<void()>& print)
{
    std::vector<PreviewPage> pages;
    std::vector<PreviewPage>* outer = gdi::t_previewPages;
    gdi::t_previewPages = &pages;
    struct Restore
    {
        std::vector<PreviewPage>* outer;
        ~Restore() { gdi::t_previewPages = outer; }
    } restore{outer};
    print();
    return pages;
}

} // namespace kel

using namespace kel::gdi;

// ---- PrintDlg

BOOL PrintDlg(LPPRINTDLG pd)
{
    if (!pd)
        return FALSE;
    // With PD_RETURNDEFAULT no dialog is shown: the default printer's settings are returned, and
    // the caller must pass no blocks.
    const bool returnDefault = (pd->Flags & PD_RETURNDEFAULT) != 0;
    const std::string defaultName = kel::DefaultPrinterName();

    std::string device, port;
    DEVMODE dm{};
    if (returnDefault)
    {
        if (pd->hDevMode || pd->hDevNames)
            return FALSE; // as Windows: the caller must hand in no blocks
        device = defaultName;
    }
    else if (!pd->hDevNames || !ReadDevNames(pd->hDevNames, device, port) || !PrinterExists(device))
    {
        device = defaultName; // no choice yet, or the chosen printer is gone
        port.clear();
    }
    PrinterSetup setup;
    // Fails when even the default printer is unknown to the backend.
    if (!GetDeviceFactory().PrinterDefaults(device, setup))
        return FALSE;
    // An incoming DEVMODE overrides the printer's defaults, but never in the PD_RETURNDEFAULT
    // case.
    if (!returnDefault && pd->hDevMode && ReadDevMode(pd->hDevMode, dm))
        ApplyDevMode(dm, setup);

    kel::PromptPrint chosen;
    chosen.printer = device;
    chosen.flags = pd->Flags;
    chosen.fromPage = pd->nFromPage;
    chosen.toPage = pd->nToPage;
    chosen.minPage = pd->nMinPage;
    chosen.maxPage = pd->nMaxPage;
    // With PD_USEDEVMODECOPIES the count comes from the DEVMODE; otherwise it comes from nCopies,
    // raised to at least 1 (0 becomes 1).
    chosen.copies = (pd->Flags & PD_USEDEVMODECOPIES) ? setup.copies : std::max<int>(1, pd->nCopies);
    chosen.orientation = setup.orientation;
    chosen.paperSize = setup.paperSize;
    // Only the PDF printer with a real file path as its port offers that path as the output file.
    if (IsPdfPrinter(device) && PortIsPath(port))
        chosen.outputFile = port;
    // A preview takes the current choice: it prints nowhere.
    if (!returnDefault && (t_previewPages == nullptr || (pd->Flags & PD_PRINTSETUP)))
    {
        kel::PromptRequest request;
        request.kind = (pd->Flags & PD_PRINTSETUP) ? kel::PromptKind::PrintSetup : kel::PromptKind::Print;
        request.owner = pd->hwndOwner;
        request.caption = (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
        request.flags = pd->Flags;
        request.print = chosen;
        kel::PromptReply reply = kel::Prompt(request);
        // Any answer other than IDOK leaves pd untouched.
        if (reply.result != IDOK)
            return FALSE;
        if (reply.print)
            chosen = *reply.print;
    }

    // A file name, or the print-to-file flag, redirects output to the PDF printer. Without a name
    // the port is "FILE:".
    if (!chosen.outputFile.empty() || (chosen.flags & PD_PRINTTOFILE))
    {
        // Output to a file: the PDF printer, with the file as its port ("FILE:" asks at StartDoc).
        device = KEL_PDF_PRINTER_NAME;
        port = chosen.outputFile.empty() ? kFilePort : chosen.outputFile;
    }
    else
    {
        device = chosen.printer;
        port = DefaultPort(device);
    }
    // The chosen printer is checked again, since the dialog may have named one the backend does
    // not know.
    if (!PrinterExists(device))
        return FALSE;

    setup.orientation = chosen.orientation;
    setup.paperSize = chosen.paperSize;
    // Copies go into the DEVMODE only with PD_USEDEVMODECOPIES; otherwise the DEVMODE says 1 and
    // nCopies carries the count. For example, with the flag clear and 3 chosen: dmCopies is 1 and
    // nCopies is 3.
    setup.copies = (pd->Flags & PD_USEDEVMODECOPIES) ? std::max(1, chosen.copies) : 1;
    DEVMODE out = DevModeOf(device, setup);
    HGLOBAL names = MakeDevNames(device, port, device == defaultName);
    HGLOBAL mode = MakeDevMode(out);
    // Both new blocks are built before the caller's are freed, so a failure here leaves the
    // caller's blocks in place.
    if (!names || !mode)
    {
        GlobalFree(names);
        GlobalFree(mode);
        return FALSE;
    }
    if (pd->hDevNames)
        GlobalFree(pd->hDevNames);
    if (pd->hDevMode)
        GlobalFree(pd->hDevMode);
    pd->hDevNames = names;
    pd->hDevMode = mode;

    if (!returnDefault)
    {
        // Only the selection, page-range and print-to-file bits come from the dialog; every other
        // flag stays as the caller set it.
        constexpr DWORD chosenBits = PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE;
        pd->Flags = (pd->Flags & ~chosenBits) | (chosen.flags & chosenBits);
        if (chosen.flags & PD_PAGENUMS)
        {
            pd->nFromPage = static_cast<WORD>(chosen.fromPage);
            pd->nToPage = static_cast<WORD>(chosen.toPage);
        }
        pd->nCopies = (pd->Flags & PD_USEDEVMODECOPIES) ? 1 : static_cast<WORD>(std::max(1, chosen.copies));
    }
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC))
    {
        // PD_RETURNIC without PD_RETURNDC asks for an information context. If creation fails,
        // FALSE is returned, but pd already holds the new blocks.
        pd->hDC = CreatePrinterDc(device.c_str(), port.c_str(), &out, !(pd->Flags & PD_RETURNDC));
        if (!pd->hDC)
            return FALSE;
    }
    return TRUE;
}

// ---- Jobs

// Looks up a printer DC and its job under the table lock for the rest of the call.
#define KEL_PRINTER(hdc, fail)                                                                               \
    std::unique_lock lock(TableLock());                                                                      \
    DeviceContext* dc = LookupDc(hdc);                                                                       \
    PrintJob* printer = dc ? dc->device->Job() : nullptr;                                                    \
    if (!printer)                                                                                            \
        return fail;

int StartDoc(HDC hdc, const DOCINFO* lpdi)
{
    KEL_PRINTER(hdc, SP_ERROR);
    DOCINFO none{};
    none.cbSize = sizeof none;
    dc->ReleaseDevice();
    return printer->StartDoc(lpdi ? *lpdi : none);
}

int StartPage(HDC hdc)
{
    KEL_PRINTER(hdc, SP_ERROR);
    return printer->StartPage();
}

int EndPage(HDC hdc)
{
    KEL_PRINTER(hdc, SP_ERROR);
    dc->ReleaseDevice();
    // The abort procedure runs only after a successful EndPage, and only when one is set.
    int result = printer->EndPage();
    ABORTPROC proc = dc->abortProc;
    if (result <= 0 || !proc)
        return result;
    // The procedure pumps messages and may draw or delete windows: it runs without the table lock.
    lock.unlock();
    if (proc(hdc, 0))
        return result;
    lock.lock();
    if (DeviceContext* again = LookupDc(hdc); again && again->device->Job())
        again->device->Job()->Abort();
    return SP_APPABORT;
}

int EndDoc(HDC hdc)
{
    KEL_PRINTER(hdc, SP_ERROR);
    dc->ReleaseDevice();
    return printer->EndDoc();
}

int AbortDoc(HDC hdc)
{
    KEL_PRINTER(hdc, SP_ERROR);
    dc->ReleaseDevice();
    return printer->Abort();
}

int SetAbortProc(HDC hdc, ABORTPROC proc)
{
    KEL_PRINTER(hdc, SP_ERROR);
    // The stored procedure is called by EndPage after each page.
    dc->abortProc = proc;
    return 1;
}

int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut)
{
    switch (iEscape)
    {
    case NEWFRAME:
    {
        // NEWFRAME ends the page and starts the next. A failed EndPage result, SP_APPABORT
        // included, is returned as it is.
        const int ended = EndPage(hdc);
        return ended > 0 ? StartPage(hdc) : ended;
    }
    case ABORTDOC:
        return AbortDoc(hdc);
    case SETABORTPROC:
        // For this escape, pvIn carries the procedure's address.
        return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(pvIn)));
    case STARTDOC:
    {
        DOCINFO di{};
        di.cbSize = sizeof di;
        // pvIn is the document name. A successful start also opens the first page.
        di.lpszDocName = pvIn;
        const int job = StartDoc(hdc, &di);
        return job > 0 ? StartPage(hdc) : job;
    }
    case ENDDOC:
        return EndDoc(hdc);
    default:
        break;
    }

    // The escapes below need a printer DC; for any other DC they report 0 (not supported) rather
    // than SP_ERROR.
    KEL_PRINTER(hdc, 0);
    POINT* point = static_cast<POINT*>(pvOut);
    switch (iEscape)
    {
    case QUERYESCSUPPORT:
    {
        // The escape number is read with memcpy, so pvIn needs no alignment, but it must hold at
        // least an int.
        if (!pvIn || cjIn < static_cast<int>(sizeof(int)))
            return 0;
        int asked = 0;
        std::memcpy(&asked, pvIn, sizeof asked);
        // Exactly the escapes this function handles.
        static constexpr int supported[] = {NEWFRAME,          ABORTDOC,         SETABORTPROC,
                                            STARTDOC,          ENDDOC,           GETPHYSPAGESIZE,
                                            GETPRINTINGOFFSET, GETSCALINGFACTOR, QUERYESCSUPPORT};
        for (int s : supported)
            if (s == asked)
                return 1;
        return 0;
    }
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
    {
        if (!point)
            return SP_ERROR;
        const SIZE page = dc->device->PhysicalSize();
        *point = iEscape == GETPRINTINGOFFSET ? dc->device->PhysicalOffset() : POINT{page.cx, page.cy};
        return 1;
    }
    case GETSCALINGFACTOR:
        if (!point)
            return SP_ERROR;
        *point = POINT{0, 0}; // the printer takes the DC's pixels as they are
        return 1;
    default:
        // Any other escape reports 0, meaning not supported.
        return 0;
    }
}
