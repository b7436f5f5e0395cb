// The printer device: printer DCs draw through a QPrinter (vector output) between StartPage and
// EndPage, and run their jobs on it.
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtPrintSupport/QPrinter>

#include "GdiPrint.h"
#include "PainterDevice.h"
#include "QtGdi.h"

#include "win32/codepage.h"
#include "win32/memory.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "win32/wholefile.h"

#include <atomic>
#include <functional>
#include <memory>
#include <cstring>
#include <strings.h>

namespace kel::qt
{

namespace
{

std::atomic<int> g_nextJob{1};

constexpr const char* kFilePort = "FILE:";
constexpr const char* kQueuePort = "CUPS:";

QString Utf8Of(const std::string& cp1252)
{
    return QString::fromStdString(kel::Cp1252ToUtf8(cp1252));
}

// A port that names a file to write (not "FILE:", not a queue).
bool PortIsPath(const std::string& port)
{
    return !port.empty() && port != kFilePort && port != kQueuePort;
}

// The printer behind a printer DC and the job running on it.
class PrinterDevice : public LivePainterDevice, public kel::gdi::PrintJob
{
public:
    PrinterDevice(std::unique_ptr<QPrinter> printer, std::string device, std::string port, bool info)
        : printer_(std::move(printer)), device_(std::move(device)), port_(std::move(port)), info_(info)
    {
    }
    ~PrinterDevice() override
    {
        Release();
        if (painter_.isActive())
            Abort(); // a DC deleted mid-job prints nothing
    }

    int Technology() const override { return DT_RASPRINTER; }
    int DpiX() const override { return printer_->resolution(); }
    int DpiY() const override { return printer_->resolution(); }
    SIZE PixelSize() const override
    {
        return SizeOf(printer_->pageLayout().paintRectPixels(printer_->resolution()).size());
    }
    SIZE PhysicalSize() const override
    {
        return SizeOf(printer_->pageLayout().fullRectPixels(printer_->resolution()).size());
    }
    POINT PhysicalOffset() const override
    {
        const QPageLayout layout = printer_->pageLayout();
        const int dpi = printer_->resolution();
        const QPoint offset = layout.paintRectPixels(dpi).topLeft() - layout.fullRectPixels(dpi).topLeft();
        return POINT{offset.x(), offset.y()};
    }
    kel::gdi::PrintJob* Job() override { return this; }

    int StartDoc(const DOCINFO& di) override
    {
        if (info_ || painter_.isActive())
            return SP_ERROR;
        std::string output = di.lpszOutput ? di.lpszOutput : "";
        if (output == kFilePort || (output.empty() && IsPdfPrinter(device_)))
        {
            if (output.empty() && PortIsPath(port_))
                output = port_;
            else if (!AskOutputFile(output))
                return SP_USERABORT;
        }
        printer_->setDocName(Utf8Of(di.lpszDocName ? di.lpszDocName : ""));
        if (!output.empty())
        {
            // The file is saved whole where the path leads, as every file the programs write; the
            // printer writes the temporary file, which takes the file's place when the job ends.
            if (!save_.Open(output.c_str()))
            {
                TellOutputRefused(output, GetLastError());
                return SP_USERABORT;
            }
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(Utf8Of(save_.TemporaryPath()));
            if (printer_->resolution() != kel::gdi::kPdfPrinterDpi && IsPdfPrinter(device_))
                printer_->setResolution(kel::gdi::kPdfPrinterDpi);
        }
        if (!painter_.begin(printer_.get()))
        {
            save_.Abort();
            return SP_ERROR;
        }
        pages_ = 0;
        pageOpen_ = false;
        return g_nextJob.fetch_add(1);
    }
    int StartPage() override
    {
        if (!painter_.isActive())
            return SP_ERROR;
        if (pageOpen_)
            return 1;
        if (pages_ > 0 && !printer_->newPage())
            return SP_ERROR;
        ++pages_;
        pageOpen_ = true;
        return 1;
    }
    int EndPage() override
    {
        if (!painter_.isActive())
            return SP_ERROR;
        pageOpen_ = false;
        return 1;
    }
    int EndDoc() override
    {
        if (!painter_.isActive())
            return SP_ERROR;
        pageOpen_ = false;
        bool ok = painter_.end();
        if (save_.IsOpen())
        {
            if (ok)
                ok = save_.Commit();
            else
                save_.Abort();
        }
        return ok ? 1 : SP_ERROR;
    }
    int Abort() override
    {
        if (!painter_.isActive())
            return SP_ERROR;
        pageOpen_ = false;
        printer_->abort();
        painter_.end();
        save_.Abort(); // the file stays as it was
        return 1;
    }

protected:
    // Drawing reaches the page only between StartPage and EndPage.
    QPainter* Live() override { return painter_.isActive() && pageOpen_ ? &painter_ : nullptr; }

private:
    static SIZE SizeOf(QSize size) { return SIZE{size.width(), size.height()}; }

    // The file a PDF job goes to, asked for as Windows does when printing to "FILE:".
    bool AskOutputFile(std::string& path)
    {
        PromptRequest request;
        request.kind = PromptKind::FileSave;
        request.text = "Save Print Output As";
        request.filter = "PDF files (*.pdf)|*.pdf||";
        request.defaultExt = "pdf";
        request.flags = kPromptOverwritePrompt;
        PromptReply reply = kel::Prompt(request);
        if (reply.result != IDOK || reply.paths.empty())
            return false;
        path = reply.paths.front();
        return true;
    }

    // A file the job may not write (a folder, a device, a read-only file): the user is told why.
    static void TellOutputRefused(const std::string& path, DWORD error)
    {
        PromptRequest request;
        request.kind = PromptKind::MessageBox;
        request.text = "Cannot print to \"" + path + "\": " + kel::SaveFailureText(error) + ".";
        request.caption = "Print";
        request.flags = MB_OK | MB_ICONEXCLAMATION;
        kel::Prompt(request);
    }

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::string device_;
    std::string port_;
    bool info_;
    kel::WholeFile save_;
    int pages_ = 0;
    bool pageOpen_ = false;
};

// A printer whose jobs keep their pages as pictures for a preview: it measures as the printer
// does, and each page ended goes to the keeper, drawn on demand at any size.
class PreviewPrinterDevice : public LivePainterDevice, public kel::gdi::PrintJob
{
public:
    PreviewPrinterDevice(std::unique_ptr<QPrinter> printer, std::function<void(kel::PreviewPage)> keep)
        : printer_(std::move(printer)), keep_(std::move(keep))
    {
    }
    ~PreviewPrinterDevice() override
    {
        Release();
        if (painter_.isActive())
            painter_.end();
    }

    int Technology() const override { return DT_RASPRINTER; }
    int DpiX() const override { return printer_->resolution(); }
    int DpiY() const override { return printer_->resolution(); }
    SIZE PixelSize() const override { return SizeOf(PaintRect().size()); }
    SIZE PhysicalSize() const override { return SizeOf(FullRect().size()); }
    POINT PhysicalOffset() const override
    {
        const QPoint offset = PaintRect().topLeft() - FullRect().topLeft();
        return POINT{offset.x(), offset.y()};
    }
    kel::gdi::PrintJob* Job() override { return this; }

    int StartDoc(const DOCINFO&) override
    {
        if (started_)
            return SP_ERROR;
        started_ = true;
        return g_nextJob.fetch_add(1);
    }
    int StartPage() override
    {
        if (!started_)
            return SP_ERROR;
        if (!painter_.isActive())
        {
            page_ = std::make_shared<QPicture>();
            if (!painter_.begin(page_.get()))
                return SP_ERROR;
        }
        return 1;
    }
    int EndPage() override
    {
        if (!started_)
            return SP_ERROR;
        KeepPage();
        return 1;
    }
    int EndDoc() override
    {
        if (!started_)
            return SP_ERROR;
        KeepPage();
        started_ = false;
        return 1;
    }
    int Abort() override
    {
        if (!started_)
            return SP_ERROR;
        if (painter_.isActive())
            painter_.end();
        started_ = false;
        return 1;
    }

protected:
    QPainter* Live() override { return painter_.isActive() ? &painter_ : nullptr; }

private:
    static SIZE SizeOf(QSize size) { return SIZE{size.width(), size.height()}; }
    QRect PaintRect() const { return printer_->pageLayout().paintRectPixels(printer_->resolution()); }
    QRect FullRect() const { return printer_->pageLayout().fullRectPixels(printer_->resolution()); }

    void KeepPage()
    {
        if (!painter_.isActive())
            return;
        Release();
        painter_.end();
        kel::PreviewPage page;
        page.sheet = PhysicalSize();
        const POINT at = PhysicalOffset();
        const QSize sheet(page.sheet.cx, page.sheet.cy);
        page.render = [picture = page_, sheet, at](SIZE size) -> HBITMAP
        {
            if (size.cx <= 0 || size.cy <= 0 || sheet.isEmpty())
                return nullptr;
            QImage image(size.cx, size.cy, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.scale(static_cast<double>(size.cx) / sheet.width(),
                          static_cast<double>(size.cy) / sheet.height());
            painter.translate(at.x, at.y);
            painter.drawPicture(0, 0, *picture);
            painter.end();
            return BitmapFromImage(image);
        };
        page_.reset();
        keep_(std::move(page));
    }

    std::unique_ptr<QPrinter> printer_;
    std::function<void(kel::PreviewPage)> keep_;
    std::shared_ptr<QPicture> page_;
    QPainter painter_;
    bool started_ = false;
};

} // namespace

std::unique_ptr<kel::gdi::Device> CreatePreviewPrinterDevice(const std::string& name,
                                                             const kel::gdi::PrinterSetup& setup,
                                                             std::function<void(kel::PreviewPage)> keep)
{
    std::unique_ptr<QPrinter> printer = MakePrinter(name, setup);
    if (!printer)
        return nullptr;
    return std::make_unique<PreviewPrinterDevice>(std::move(printer), std::move(keep));
}

std::unique_ptr<kel::gdi::Device> CreatePrinterDevice(const std::string& name, const std::string& port,
                                                      const kel::gdi::PrinterSetup& setup, bool info)
{
    std::unique_ptr<QPrinter> printer = MakePrinter(name, setup);
    if (!printer)
        return nullptr;
    return std::make_unique<PrinterDevice>(std::move(printer), name, port, info);
}

} // namespace kel::qt
