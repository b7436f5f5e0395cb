// The Qt side of drawing: the backend's devices and factory for the drawing core
// (win32/gdidevice.h), and the conversions between the core's pixels, regions and fonts and Qt's.
//
// A pixel DC's device draws with one QPainter, opened on the first call and kept open across calls
// (a painter per primitive costs more than most primitives). Only one painter may be open on a paint
// device; the core lets one device hold a pixmap at a time and tells the others to let go
// (Device::Release), and Qt code that paints on a DC's pixels itself goes through DrawPixmapAt.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QRegion>

#include "win32/gdibackend.h"
#include "win32/gdidevice.h"

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

namespace kel::qt
{

inline QColor ColorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A QImage over a pixmap's own pixels (no copy): valid while the pixmap keeps its buffer. One to
// draw on (the pixmap forgets what it knew of its pixels) and one to read.
QImage ImageOver(kel::gdi::Pixmap& pixels);
QImage ImageReading(const kel::gdi::Pixmap& pixels);
// Copies between the core's pixels and Qt's images (Rgb32 as RGB32, premultiplied as premultiplied).
QImage ImageOf(const kel::gdi::Pixmap& pixels);
kel::gdi::Pixmap PixmapOf(const QImage& image);
QRegion RegionOf(const kel::gdi::Region& region);

// Pictures behind handles, as Qt images: a bitmap's pixels (RGB32), an icon's or cursor's
// (premultiplied; `hotspot` may be null). Null images for bad handles.
QImage ImageOfBitmap(HBITMAP bitmap);
QImage ImageOfIcon(HICON icon, QPoint* hotspot = nullptr);
// A 32-bit bitmap of an image; NULL for a null image.
HBITMAP BitmapFromImage(const QImage& image);

// The QFont a LOGFONT maps to (faces mapped to installed metric-compatible fonts).
QFont FontFromLog(const LOGFONT& lf);
// What the backend made of a core font: the QFont and its metrics, made once per font.
struct QtFont : kel::gdi::FontRealization
{
    explicit QtFont(const LOGFONT& lf);
    // The advance of a text, remembered (TextMemos).
    int Width(std::u16string_view text) const;
    // A text laid out once in glyphs, placed with its baseline at y = 0 (what drawText draws).
    QList<QGlyphRun> Glyphs(std::u16string_view text) const;
    LOGFONT log;
    QFont font;
    QFontMetrics metrics;
    kel::gdi::FontMetrics gdiMetrics;
};

// A text as drawn over a plain background: the pixels of its ink box, which lies at `box` from the
// text's top-left corner (its glyphs stand on the baseline `ascent` below that corner).
struct TextStamp
{
    QRect box;
    std::vector<uint32_t> pixels; // box.width() x box.height(), row by row
};

// What the backend remembers of the texts it measured and drew, by font (its LOGFONT) and text:
// charts measure and draw the same labels at every paint, often with a font made afresh each time.
// A live chart also draws texts that never come again (a time, a counter), so what is kept is
// bounded by its bytes: the texts used longest ago go first. Calls from any thread.
class TextMemos
{
public:
    // What the process's memos may hold: laid-out glyphs, ink boxes and stamps with their keys.
    static constexpr size_t kBudgetBytes = size_t(4) << 20;

    static TextMemos& Get();
    explicit TextMemos(size_t budgetBytes = kBudgetBytes) : budget_(budgetBytes) {}
    int Width(const QtFont& font, std::u16string_view text);
    QList<QGlyphRun> Glyphs(const QtFont& font, std::u16string_view text);
    static constexpr size_t kStampsPerText = 4;
    // What is kept of a text for drawing it again, found at one look: the box its ink may reach
    // from its top-left corner (null: not known yet) and its stamps, by colour << 32 | background.
    struct Kept
    {
        std::optional<QRect> ink;
        std::array<std::pair<uint64_t, std::shared_ptr<const TextStamp>>, kStampsPerText> stamps;
        // The text in `color` over `background` (null: not kept yet).
        std::shared_ptr<const TextStamp> Stamp(uint32_t color, uint32_t background) const;
    };
    Kept Find(const QtFont& font, std::u16string_view text);
    void SetInkBox(const QtFont& font, std::u16string_view text, QRect box);
    // Keeps a stamp; one too large for a fair share of the budget is not kept.
    void Keep(const QtFont& font, std::u16string_view text, uint32_t color, uint32_t background,
              std::shared_ptr<const TextStamp> stamp);
    // What is kept now, in bytes (as counted against the budget), and of how many texts.
    size_t Bytes() const;
    size_t Count() const;

private:
    struct Memo
    {
        int width = -1;
        bool laidOut = false;
        QList<QGlyphRun> glyphs;
        std::optional<QRect> ink;
        std::vector<std::pair<uint64_t, std::shared_ptr<const TextStamp>>> stamps; // colour << 32 | background
    };
    struct Entry
    {
        std::string key;
        Memo memo;
        size_t bytes = 0;
    };
    using Entries = std::list<Entry>; // the one used last first

    // The memo of font and text, made when new and moved to the front (under lock_).
    Memo& Of(const QtFont& font, std::u16string_view text);
    // Counts the front entry's bytes again and lets the entries used longest ago go while the
    // memos are over budget (under lock_).
    void Recount();
    static size_t BytesOf(const Entry& entry);

    const size_t budget_;
    mutable std::mutex lock_;
    Entries entries_;
    std::unordered_map<std::string_view, Entries::iterator> index_; // views of the entries' keys
    std::string probe_; // the key looked for, its buffer kept from one look to the next
    size_t bytes_ = 0;
};
const QtFont& Realized(const kel::gdi::Font& font);

// A device drawing on pixmaps, for DCs of the backend's own (owner-drawn items).
std::unique_ptr<kel::gdi::Device> CreatePixelDevice();
// A DC drawing through a painter the caller keeps open for the DC's life; `window` is the window
// it draws for (may be NULL). NULL for an inactive painter.
HDC CreatePainterDc(QPainter* painter, HWND window);

} // namespace kel::qt
