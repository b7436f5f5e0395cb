// Windows' backing images, the DCs the window manager asks for (GetDC, BeginPaint, erasing), and
// the backend's device factory with what it stands for when there is none.
#include "gdi_internal.h"

#include "win32/user.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

namespace kel::gdi
{

namespace
{

std::atomic<DeviceFactory*> g_factory{nullptr};

// The most pixels a window's backing image holds (1 GiB): far beyond any set of screens, and what
// a window stretched further would cost in memory and in time to fill.
constexpr int64_t kMaxBackedPixels = int64_t(1) << 28;

// The first window refused a backing image, for the user (TakeBackingNotice); told once a process.
std::mutex g_noticeMutex;
std::string g_notice;
bool g_noticeGiven = false;

void TellRefused(HWND hwnd, int width, int height)
{
    char windowClass[128] = "";
    GetClassName(hwnd, windowClass, sizeof windowClass);
    std::fprintf(stderr,
                 "kel: a window of class \"%s\" of %d x %d pixels is too large to draw; it stays blank\n",
                 windowClass, width, height);
    std::lock_guard guard(g_noticeMutex);
    if (std::exchange(g_noticeGiven, true))
        return;
    g_notice = "There is not enough memory to draw a window of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels; it stays blank. Make it smaller or close it.";
}

// The window manager's seam: DCs on windows' backing images.
HDC SeamGetDC(HWND hwnd, kel::ui::DcKind kind, const Region* clip)
{
    if (!hwnd)
        return AddDc(nullptr, nullptr, nullptr, false);
    if (!BackingFor(hwnd))
        return nullptr;
    std::lock_guard lock(TableLock());
    HDC hdc = AddDc(GetDeviceFactory().CreatePixelDevice(), hwnd, nullptr, true);
    if (kind == kel::ui::DcKind::Paint && clip)
    {
        LookupDc(hdc)->SetSystemClip(*clip);
    }
    return hdc;
}

int SeamReleaseDC(HWND hwnd, HDC hdc)
{
    std::lock_guard lock(TableLock());
    DeviceContext* dc = LookupDc(hdc);
    if (!dc || dc->hwnd != hwnd || dc->memoryDc)
        return 0;
    dc->ReleaseDevice();
    // A paint has drawn its whole update region: the screen takes exactly that. Other DCs told the
    // screen as they drew.
    auto* store = static_cast<BackingStore*>(kel::ui::GetWindowSurfaceData(hwnd));
    if (store && dc->hasSystemClip)
    {
        const Region shown =
            dc->systemClip & Region(RECT{0, 0, store->pixels.Width(), store->pixels.Height()});
        if (!shown.IsEmpty())
        {
            const bool first = IsEmpty(store->drawn) && !store->HasDirty();
            store->AddDirty(shown);
            store->painted |= shown;
            if (first)
                kel::ui::GetDriver().BackingImageChanged(hwnd);
        }
    }
    DestroyDc(hdc);
    return 1;
}

bool SeamRegionOf(HRGN hrgn, Region* out)
{
    std::lock_guard lock(TableLock());
    auto* rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn)
        return false;
    *out = rgn->region;
    return true;
}

bool SeamSetRegion(HRGN hrgn, const Region& region)
{
    std::lock_guard lock(TableLock());
    auto* rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn)
        return false;
    rgn->region = region;
    return true;
}

HWND SeamWindowFromDC(HDC hdc)
{
    std::lock_guard lock(TableLock());
    DeviceContext* dc = LookupDc(hdc);
    return dc ? dc->hwnd : nullptr;
}

} // namespace

BackingStore::~BackingStore()
{
    ReleasePixmap(&pixels);
}

void BackingStore::Changed()
{
    static std::atomic<uint64_t> last{0};
    changes.store(last.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void BackingStore::AddDirty(const Region& painted)
{
    if (painted.IsEmpty())
        return;
    Changed();
    // A paint within what is there already (a repaint after a full one) adds nothing; a rectangle
    // over all of it (a full repaint) takes its place.
    const auto covers = [](const RECT& outer, const RECT& inner)
    {
        return IsEmpty(inner) || (outer.left <= inner.left && outer.top <= inner.top &&
                                  outer.right >= inner.right && outer.bottom >= inner.bottom);
    };
    const RECT box = painted.Bounds();
    if (dirty_.RectCount() == 1 && covers(dirty_.Bounds(), box))
        return;
    if (painted.RectCount() == 1 && covers(box, United(dirty_.Bounds(), pendingBounds_)))
    {
        dirty_ = painted;
        pending_.clear();
        pendingRects_ = 0;
        pendingBounds_ = RECT{};
        return;
    }
    pending_.push_back(painted);
    pendingRects_ += painted.RectCount();
    pendingBounds_ = United(pendingBounds_, box);
    // Between frames that do not come, what is kept stays bounded: united once the paints hold as many
    // pieces as the union before them, so each union costs about what the paints it takes in add.
    if (pendingRects_ > std::max<size_t>(4096, dirty_.RectCount()))
        Unite();
}

Region BackingStore::TakeDirty()
{
    Unite();
    return std::exchange(dirty_, Region());
}

void BackingStore::ClipDirty(const RECT& inside)
{
    Unite();
    dirty_ &= Region(inside);
}

void BackingStore::Unite()
{
    if (pending_.empty())
        return;
    pending_.push_back(std::move(dirty_));
    while (pending_.size() > 1)
    {
        size_t n = 0;
        for (size_t i = 0; i < pending_.size(); i += 2)
            pending_[n++] = i + 1 < pending_.size() ? pending_[i] | pending_[i + 1] : std::move(pending_[i]);
        pending_.resize(n);
    }
    dirty_ = std::move(pending_.front());
    pending_.clear();
    pendingRects_ = 0;
    pendingBounds_ = RECT{};
}

BackingStore* BackingFor(HWND hwnd)
{
    RECT client{};
    if (!hwnd || !GetClientRect(hwnd, &client))
        return nullptr;
    auto* store = static_cast<BackingStore*>(kel::ui::GetWindowSurfaceData(hwnd));
    if (!store)
    {
        auto created = std::make_unique<BackingStore>();
        store = created.get();
        if (!kel::ui::SetWindowSurfaceData(hwnd, std::move(created)))
            return nullptr;
        store->Changed();
    }
    const int width = std::max(0, int(client.right - client.left));
    const int height = std::max(0, int(client.bottom - client.top));
    if (store->pixels.Width() != width || store->pixels.Height() != height)
    {
        if (store->refused.cx == width && store->refused.cy == height)
            return nullptr;
        Pixmap pixels;
        try
        {
            if (int64_t(width) * height > kMaxBackedPixels)
                throw std::bad_alloc();
            // Keep what was drawn; a grown part starts in the window colour until the window repaints it.
            pixels = Pixmap(width, height, PixelFormat::Rgb32, ArgbOf(GetSysColor(COLOR_WINDOW)));
        }
        catch (const std::bad_alloc&)
        {
            store->refused = SIZE{width, height};
            TellRefused(hwnd, width, height);
            return nullptr;
        }
        store->refused = SIZE{};
        ReleasePixmap(&store->pixels);
        const int keepWidth = std::min(width, store->pixels.Width());
        for (int y = 0; y < std::min(height, store->pixels.Height()); ++y)
            std::copy(store->pixels.Row(y), store->pixels.Row(y) + keepWidth, pixels.Row(y));
        store->pixels = std::move(pixels);
        store->Changed();
        const RECT inside{0, 0, width, height};
        store->painted &= Region(inside);
        store->ClipDirty(inside);
        store->drawn = Intersected(store->drawn, inside);
    }
    return store;
}

std::string TakeBackingNotice()
{
    std::lock_guard guard(g_noticeMutex);
    return std::exchange(g_notice, std::string());
}

bool WithBackingImage(HWND hwnd, const std::function<void(const Pixmap&)>& use)
{
    std::lock_guard lock(TableLock());
    auto* store = static_cast<BackingStore*>(kel::ui::GetWindowSurfaceData(hwnd));
    if (!store || store->pixels.IsNull())
        return false;
    use(store->pixels);
    return true;
}

Region TakeUnshown(HWND hwnd)
{
    std::lock_guard lock(TableLock());
    auto* store = static_cast<BackingStore*>(kel::ui::GetWindowSurfaceData(hwnd));
    if (!store)
        return Region();
    // Drawing may have reached past the image: only the image's pixels are shown.
    const RECT image = store->pixels.Rect();
    Region unshown = store->TakeDirty();
    if (!IsEmpty(store->drawn))
        unshown |= Region(Intersected(store->drawn, image));
    store->drawn = RECT{};
    unshown &= Region(image);
    store->painted |= unshown;
    return unshown;
}

void SetDeviceFactory(DeviceFactory* factory)
{
    g_factory = factory;
    kel::ui::DcFactory seam;
    seam.getDC = SeamGetDC;
    seam.releaseDC = SeamReleaseDC;
    seam.fillRect = ::FillRect;
    seam.windowFromDC = SeamWindowFromDC;
    seam.sysColorBrush = ::GetSysColorBrush;
    seam.regionOf = SeamRegionOf;
    seam.setRegion = SeamSetRegion;
    kel::ui::SetDcFactory(seam);
}

DeviceFactory& GetDeviceFactory()
{
    static DeviceFactory none;
    DeviceFactory* factory = g_factory;
    return factory ? *factory : none;
}

// ---- Text without a backend

FontMetrics DeviceFactory::Metrics(const Font& font)
{
    const int height = Saturate(font.log.lfHeight, kMaxSide);
    FontMetrics m;
    m.pixelSize = height < 0 ? -height : (height > 0 ? height : 13);
    m.height = m.pixelSize;
    m.descent = m.pixelSize / 5;
    m.ascent = m.height - m.descent;
    m.averageCharWidth = std::max(1, m.pixelSize / 2);
    m.maxCharWidth = m.pixelSize;
    m.fixedPitch = (font.log.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    return m;
}

int DeviceFactory::TextWidth(const Font& font, std::u16string_view text)
{
    return Saturate(int64_t(text.size()) * Metrics(font).averageCharWidth);
}

std::u16string DeviceFactory::ElideRight(const Font& font, std::u16string_view text, int width)
{
    if (TextWidth(font, text) <= width)
        return std::u16string(text);
    for (size_t n = text.size(); n-- > 0;)
    {
        const std::u16string shown = std::u16string(text.substr(0, n)) + u'\u2026';
        if (n == 0 || TextWidth(font, shown) <= width)
            return shown;
    }
    return std::u16string();
}

} // namespace kel::gdi
