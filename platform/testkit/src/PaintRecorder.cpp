#include "testkit/PaintRecorder.h"

#include "win32/codepage.h"
#include "win32/gdibackend.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace kel::gdi;

namespace kel::testkit
{

namespace
{

RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{};
    return r;
}

RECT BoundsOf(const POINT* points, size_t count, int grow)
{
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (size_t i = 0; i < count; ++i)
    {
        r.left = std::min<LONG>(r.left, points[i].x - grow);
        r.top = std::min<LONG>(r.top, points[i].y - grow);
        r.right = std::max<LONG>(r.right, points[i].x + grow + 1);
        r.bottom = std::max<LONG>(r.bottom, points[i].y + grow + 1);
    }
    return count == 0 ? RECT{} : r;
}

// The run's box, turned about its pivot when it has an escapement.
RECT BoxOf(const TextRun& run)
{
    const double x0 = run.offset.x, y0 = run.offset.y;
    const double x1 = x0 + run.width, y1 = y0 + run.height;
    if (run.escapement == 0)
        return RECT{run.pivot.x + static_cast<LONG>(x0), run.pivot.y + static_cast<LONG>(y0),
                    run.pivot.x + static_cast<LONG>(x1), run.pivot.y + static_cast<LONG>(y1)};
    // Counter-clockwise on the screen, whose y runs down.
    const double a = run.escapement * 3.14159265358979323846 / 1800.0;
    const double c = std::cos(a), s = std::sin(a);
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
    {
        const double tx = x * c + y * s, ty = -x * s + y * c;
        left = std::min(left, tx), right = std::max(right, tx);
        top = std::min(top, ty), bottom = std::max(bottom, ty);
    }
    return RECT{run.pivot.x + static_cast<LONG>(std::floor(left)),
                run.pivot.y + static_cast<LONG>(std::floor(top)),
                run.pivot.x + static_cast<LONG>(std::ceil(right)),
                run.pivot.y + static_cast<LONG>(std::ceil(bottom))};
}

class NotingDevice : public Device
{
public:
    NotingDevice(std::unique_ptr<Device> inner, std::shared_ptr<std::vector<PaintMark>> marks)
        : inner_(std::move(inner)), marks_(std::move(marks))
    {
    }

    int Technology() const override { return inner_->Technology(); }
    int DpiX() const override { return inner_->DpiX(); }
    int DpiY() const override { return inner_->DpiY(); }
    SIZE PixelSize() const override { return inner_->PixelSize(); }
    SIZE PhysicalSize() const override { return inner_->PhysicalSize(); }
    POINT PhysicalOffset() const override { return inner_->PhysicalOffset(); }
    PrintJob* Job() override { return inner_->Job(); }
    bool Ready(Pixmap* target) override { return inner_->Ready(target); }
    void Release() override { inner_->Release(); }

    // Lines are noted segment by segment, and an outline without a fill as its edges: a frame
    // around texts covers none of them.
    void Polyline(const DrawContext& context, const POINT* points, size_t count) override
    {
        NoteSegments(context, points, count, false);
        inner_->Polyline(context, points, count);
    }
    void Polygons(const DrawContext& context, const POINT* points, const int* counts,
                  size_t polygons) override
    {
        const POINT* first = points;
        for (size_t i = 0; i < polygons; ++i)
        {
            const size_t n = static_cast<size_t>(std::max(counts[i], 0));
            if (context.brush.kind == DeviceBrush::Kind::None)
                NoteSegments(context, first, n, true);
            else
                NoteShape(context, BoundsOf(first, n, context.pen.width / 2));
            first += n;
        }
        inner_->Polygons(context, points, counts, polygons);
    }
    void DrawShape(const DrawContext& context, const Shape& shape) override
    {
        if (context.brush.kind == DeviceBrush::Kind::None && shape.kind == Shape::Kind::Rectangle)
        {
            const RECT& b = shape.box;
            const POINT corners[4] = {
                {b.left, b.top}, {b.right - 1, b.top}, {b.right - 1, b.bottom - 1}, {b.left, b.bottom - 1}};
            NoteSegments(context, corners, 4, true);
        }
        else
            NoteShape(context, shape.box);
        inner_->DrawShape(context, shape);
    }
    void FillRect(const DrawContext& context, const RECT& rect, const DeviceBrush& brush) override
    {
        NoteShape(context, rect);
        inner_->FillRect(context, rect, brush);
    }
    void Points(const DrawContext& context, const POINT* points, size_t count, COLORREF color) override
    {
        NoteShape(context, BoundsOf(points, count, 0));
        inner_->Points(context, points, count, color);
    }
    void DrawPixmap(const DrawContext& context, const RECT& target, const Pixmap& image) override
    {
        NoteShape(context, target);
        inner_->DrawPixmap(context, target, image);
    }
    void Text(const DrawContext& context, const TextRun& run) override
    {
        PaintMark mark;
        mark.isText = true;
        for (char16_t u : run.text)
        {
            const int byte = kel::CodePointToCp1252(u);
            mark.text.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        }
        mark.box = BoxOf(run);
        mark.target = context.target;
        Region shown(mark.box);
        if (context.clip != nullptr)
            shown &= *context.clip;
        if (run.clipTo != nullptr)
            shown &= Region(*run.clipTo);
        mark.clipped = shown != Region(mark.box);
        marks_->push_back(std::move(mark));
        inner_->Text(context, run);
    }

private:
    void NoteSegments(const DrawContext& context, const POINT* points, size_t count, bool closed)
    {
        const int grow = std::max(context.pen.width, 1) / 2;
        for (size_t i = 0; i + 1 < count + (closed && count > 2 ? 1 : 0); ++i)
        {
            const POINT ends[2] = {points[i], points[(i + 1) % count]};
            NoteShape(context, BoundsOf(ends, 2, grow));
        }
        if (count == 1)
            NoteShape(context, BoundsOf(points, 1, grow));
    }
    void NoteShape(const DrawContext& context, RECT bounds)
    {
        if (context.clip != nullptr)
            bounds = Intersection(bounds, context.clip->Bounds());
        if (bounds.left >= bounds.right || bounds.top >= bounds.bottom)
            return;
        PaintMark mark;
        mark.box = bounds;
        mark.target = context.target;
        marks_->push_back(std::move(mark));
    }

    std::unique_ptr<Device> inner_;
    std::shared_ptr<std::vector<PaintMark>> marks_;
};

} // namespace

PaintRecorder::PaintRecorder()
    : marks_(std::make_shared<std::vector<PaintMark>>()), previous_(&kel::gdi::GetDeviceFactory())
{
    kel::gdi::SetDeviceFactory(this);
}

PaintRecorder::~PaintRecorder()
{
    kel::gdi::SetDeviceFactory(previous_);
}

std::unique_ptr<Device> PaintRecorder::CreatePixelDevice()
{
    std::unique_ptr<Device> inner = previous_->CreatePixelDevice();
    if (!inner)
        return inner;
    return std::make_unique<NotingDevice>(std::move(inner), marks_);
}

std::vector<std::string> PaintRecorder::PrinterNames()
{
    return previous_->PrinterNames();
}

std::string PaintRecorder::DefaultPrinterName()
{
    return previous_->DefaultPrinterName();
}

bool PaintRecorder::SetPdfPrinterOnly(bool only)
{
    return previous_->SetPdfPrinterOnly(only);
}

bool PaintRecorder::PrinterDefaults(const std::string& name, PrinterSetup& setup)
{
    return previous_->PrinterDefaults(name, setup);
}

std::unique_ptr<Device> PaintRecorder::CreatePrinter(const std::string& name, const std::string& port,
                                                     const PrinterSetup& setup, bool info)
{
    return previous_->CreatePrinter(name, port, setup, info);
}

FontMetrics PaintRecorder::Metrics(const Font& font)
{
    return previous_->Metrics(font);
}

int PaintRecorder::TextWidth(const Font& font, std::u16string_view text)
{
    return previous_->TextWidth(font, text);
}

std::u16string PaintRecorder::ElideRight(const Font& font, std::u16string_view text, int width)
{
    return previous_->ElideRight(font, text, width);
}

std::vector<FaceInfo> PaintRecorder::Faces()
{
    return previous_->Faces();
}

bool PaintRecorder::DecodePng(const uint8_t* data, size_t size, Pixmap& out)
{
    return previous_->DecodePng(data, size, out);
}

std::vector<PaintMark> PaintRecorder::On(HWND window) const
{
    std::vector<PaintMark> marks;
    const BackingStore* store = BackingFor(window);
    if (store == nullptr)
        return marks;
    for (const PaintMark& mark : *marks_)
        if (mark.target == &store->pixels)
            marks.push_back(mark);
    return marks;
}

} // namespace kel::testkit
