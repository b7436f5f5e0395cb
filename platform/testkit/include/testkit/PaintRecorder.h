// A look at what a paint put where, with the real fonts: while it lives, every DC on pixels draws
// through the installed backend's devices exactly as before, and each call is noted with the
// pixels it covered on its target. Text runs keep their text and box; every other call (lines,
// fills, shapes, pictures) is a mark of the pixels its bounds cover within the clip. A test reads
// the marks drawn on one window to see where each text landed, whether its clip cut it and what
// was drawn over it afterwards.
#pragma once

#include "win32/gdidevice.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace kel::testkit
{

struct PaintMark
{
    bool isText = false;
    std::string text; // cp1252; empty for other calls
    // Text: the run's box (the bounding box of a turned one). Others: their bounds within the
    // clip. Pixels of the target, right and bottom exclusive.
    RECT box{};
    // A text only part of which the clip let through.
    bool clipped = false;
    const kel::gdi::Pixmap* target = nullptr;
};

class PaintRecorder : public kel::gdi::DeviceFactory
{
public:
    PaintRecorder();
    ~PaintRecorder() override;
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    // Everything is the installed factory's; its pixel devices are wrapped to note their calls.
    std::unique_ptr<kel::gdi::Device> CreatePixelDevice() override;
    std::vector<std::string> PrinterNames() override;
    std::string DefaultPrinterName() override;
    bool SetPdfPrinterOnly(bool only) override;
    bool PrinterDefaults(const std::string& name, kel::gdi::PrinterSetup& setup) override;
    std::unique_ptr<kel::gdi::Device> CreatePrinter(const std::string& name, const std::string& port,
                                                    const kel::gdi::PrinterSetup& setup, bool info) override;
    kel::gdi::FontMetrics Metrics(const kel::gdi::Font& font) override;
    int TextWidth(const kel::gdi::Font& font, std::u16string_view text) override;
    std::u16string ElideRight(const kel::gdi::Font& font, std::u16string_view text, int width) override;
    std::vector<kel::gdi::FaceInfo> Faces() override;
    bool DecodePng(const uint8_t* data, size_t size, kel::gdi::Pixmap& out) override;

    // The marks drawn on the window's backing image since the last Clear, in drawing order.
    std::vector<PaintMark> On(HWND window) const;
    void Clear() { marks_->clear(); }

private:
    std::shared_ptr<std::vector<PaintMark>> marks_;
    kel::gdi::DeviceFactory* previous_;
};

} // namespace kel::testkit
