// The Qt backend's device factory: devices on pixmaps, the printers, fonts and their metrics, PNG
// pictures. Installed with the driver.
#include <QtCore/QByteArray>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QTextLayout>
#include <QtPrintSupport/QPrinter>

#include "GdiPrint.h"
#include "PainterDevice.h"
#include "QtGdi.h"

#include "win32/codepage.h"
#include "win32qt/QtBackend.h"

#include <algorithm>

using namespace kel::gdi;

namespace kel::qt
{

namespace
{

// The largest character or cell height a font is made at, in pixels: a glyph is rasterised whole
// before it is clipped, so a height of the device's size (16384) costs a gigabyte a glyph. Twice a
// 72-point title printed at 1200 dpi.
constexpr int kMaxFontPixels = 2400;

QString QStringOf(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class QtDeviceFactory : public DeviceFactory
{
public:
    std::unique_ptr<Device> CreatePixelDevice() override { return std::make_unique<ImageDevice>(); }

    std::vector<std::string> PrinterNames() override { return kel::qt::PrinterNames(); }
    std::string DefaultPrinterName() override { return kel::qt::DefaultPrinterName(); }
    bool SetPdfPrinterOnly(bool only) override { return kel::qt::SetPdfPrinterOnly(only); }
    bool PrinterDefaults(const std::string& name, PrinterSetup& setup) override
    {
        std::unique_ptr<QPrinter> printer = MakePrinter(name, PrinterSetup{});
        if (!printer)
            return false;
        setup = SetupOf(*printer);
        return true;
    }
    std::unique_ptr<Device> CreatePrinter(const std::string& name, const std::string& port,
                                          const PrinterSetup& setup, bool info) override
    {
        return CreatePrinterDevice(name, port, setup, info);
    }
    std::unique_ptr<Device> CreatePreviewPrinter(const std::string& name, const PrinterSetup& setup,
                                                 std::function<void(kel::PreviewPage)> keep) override
    {
        return CreatePreviewPrinterDevice(name, setup, std::move(keep));
    }

    FontMetrics Metrics(const Font& font) override { return Realized(font).gdiMetrics; }
    int TextWidth(const Font& font, std::u16string_view text) override
    {
        return Realized(font).Width(text);
    }
    std::u16string ElideRight(const Font& font, std::u16string_view text, int width) override
    {
        const QString shown = Realized(font).metrics.elidedText(QStringOf(text), Qt::ElideRight, width);
        return std::u16string(reinterpret_cast<const char16_t*>(shown.utf16()),
                              static_cast<size_t>(shown.size()));
    }
    std::vector<FaceInfo> Faces() override
    {
        std::vector<FaceInfo> faces;
        for (const QString& family : QFontDatabase::families())
            faces.push_back(
                FaceInfo{kel::Utf8ToCp1252(family.toStdString()), QFontDatabase::isFixedPitch(family)});
        return faces;
    }

    bool DecodePng(const uint8_t* data, size_t size, Pixmap& out) override
    {
        const QImage image = QImage::fromData(data, static_cast<int>(size), "PNG");
        if (image.isNull())
            return false;
        out = PixmapOf(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return true;
    }
};

} // namespace

QFont FontFromLog(const LOGFONT& lf)
{
    QFont font(QString::fromStdString(kel::Cp1252ToUtf8(FamilyOf(lf))));
    font.setStyleHint((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH ? QFont::TypeWriter : QFont::AnyStyle);
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : (lf.lfWeight > 1000 ? 1000 : lf.lfWeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    // Negative: character height (em); positive: cell height (ascent + descent); 0: a default size.
    // Larger heights are saturated (kMaxFontPixels).
    const int height = std::clamp<int>(lf.lfHeight, -kMaxFontPixels, kMaxFontPixels);
    if (height < 0)
        font.setPixelSize(-height);
    else if (height > 0)
    {
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        if (cell > height)
            font.setPixelSize(std::max(1, height * height / cell));
    }
    else
        font.setPixelSize(13);
    return font;
}

QtFont::QtFont(const LOGFONT& lf) : log(lf), font(FontFromLog(lf)), metrics(font)
{
    gdiMetrics.height = metrics.height();
    gdiMetrics.ascent = metrics.ascent();
    gdiMetrics.descent = metrics.descent();
    gdiMetrics.leading = metrics.leading();
    gdiMetrics.averageCharWidth = metrics.averageCharWidth();
    gdiMetrics.maxCharWidth = metrics.maxWidth();
    gdiMetrics.pixelSize = font.pixelSize();
    gdiMetrics.fixedPitch = QFontInfo(font).fixedPitch();
}

int QtFont::Width(std::u16string_view text) const
{
    return TextMemos::Get().Width(*this, text);
}

QList<QGlyphRun> QtFont::Glyphs(std::u16string_view text) const
{
    return TextMemos::Get().Glyphs(*this, text);
}

TextMemos& TextMemos::Get()
{
    static TextMemos memos;
    return memos;
}

TextMemos::Memo& TextMemos::Of(const QtFont& font, std::u16string_view text)
{
    probe_.assign(reinterpret_cast<const char*>(&font.log), sizeof font.log);
    probe_.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    if (auto it = index_.find(probe_); it != index_.end())
    {
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->memo;
    }
    entries_.push_front(Entry{probe_, Memo{}, 0});
    index_.emplace(entries_.front().key, entries_.begin());
    Recount();
    return entries_.front().memo;
}

size_t TextMemos::BytesOf(const Entry& entry)
{
    // The entry with its list and index nodes, its key, and what the memo holds.
    size_t bytes = sizeof(Entry) + 64 + entry.key.capacity();
    for (const QGlyphRun& run : entry.memo.glyphs)
        bytes += sizeof(QGlyphRun) + 64 + size_t(run.glyphIndexes().size()) * sizeof(quint32) +
                 size_t(run.positions().size()) * sizeof(QPointF);
    for (const auto& kept : entry.memo.stamps)
        bytes += sizeof kept + sizeof(TextStamp) + 32 + kept.second->pixels.capacity() * sizeof(uint32_t);
    return bytes;
}

void TextMemos::Recount()
{
    Entry& front = entries_.front();
    bytes_ -= front.bytes;
    front.bytes = BytesOf(front);
    bytes_ += front.bytes;
    while (bytes_ > budget_ && entries_.size() > 1)
    {
        bytes_ -= entries_.back().bytes;
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

int TextMemos::Width(const QtFont& font, std::u16string_view text)
{
    std::lock_guard lock(lock_);
    Memo& memo = Of(font, text);
    if (memo.width < 0)
        memo.width = font.metrics.horizontalAdvance(QStringOf(text));
    return memo.width;
}

QList<QGlyphRun> TextMemos::Glyphs(const QtFont& font, std::u16string_view text)
{
    std::lock_guard lock(lock_);
    Memo& memo = Of(font, text);
    if (memo.laidOut)
        return memo.glyphs;
    QTextLayout layout(QStringOf(text), font.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid())
    {
        line.setPosition(QPointF(0, 0));
        // Glyph positions come relative to the line's top: moved up by its ascent onto the baseline.
        for (QGlyphRun run : line.glyphRuns())
        {
            QList<QPointF> positions = run.positions();
            for (QPointF& at : positions)
                at.ry() -= line.ascent();
            run.setPositions(positions);
            memo.glyphs.push_back(run);
        }
    }
    memo.laidOut = true;
    QList<QGlyphRun> glyphs = memo.glyphs;
    Recount();
    return glyphs;
}

TextMemos::Kept TextMemos::Find(const QtFont& font, std::u16string_view text)
{
    std::lock_guard lock(lock_);
    const Memo& memo = Of(font, text);
    Kept kept;
    kept.ink = memo.ink;
    std::copy_n(memo.stamps.begin(), std::min(memo.stamps.size(), kStampsPerText), kept.stamps.begin());
    return kept;
}

void TextMemos::SetInkBox(const QtFont& font, std::u16string_view text, QRect box)
{
    std::lock_guard lock(lock_);
    Of(font, text).ink = box;
}

std::shared_ptr<const TextStamp> TextMemos::Kept::Stamp(uint32_t color, uint32_t background) const
{
    const uint64_t key = uint64_t(color) << 32 | background;
    for (const auto& [colours, stamp] : stamps)
        if (stamp && colours == key)
            return stamp;
    return nullptr;
}

void TextMemos::Keep(const QtFont& font, std::u16string_view text, uint32_t color, uint32_t background,
                     std::shared_ptr<const TextStamp> stamp)
{
    if (!stamp || stamp->pixels.size() * sizeof(uint32_t) > budget_ / 16)
        return;
    std::lock_guard lock(lock_);
    auto& stamps = Of(font, text).stamps;
    if (stamps.size() >= kStampsPerText)
        stamps.erase(stamps.begin());
    stamps.emplace_back(uint64_t(color) << 32 | background, std::move(stamp));
    Recount();
}

size_t TextMemos::Bytes() const
{
    std::lock_guard lock(lock_);
    return bytes_;
}

size_t TextMemos::Count() const
{
    std::lock_guard lock(lock_);
    return entries_.size();
}

const QtFont& Realized(const Font& font)
{
    if (auto* made = dynamic_cast<const QtFont*>(font.realized.get()))
        return *made;
    auto made = std::make_unique<QtFont>(font.log);
    const QtFont& realized = *made;
    font.realized = std::move(made);
    return realized;
}

void InstallDrawing()
{
    static QtDeviceFactory factory;
    kel::gdi::SetDeviceFactory(&factory);
}

} // namespace kel::qt
