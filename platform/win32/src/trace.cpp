// The trace switches and the trace output.
#include "win32/trace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kel
{
namespace
{

// Listed in the order of TraceArea: an area's index here is its bit in the area mask, and the
// static_assert keeps the count in step.
constexpr const char* kAreaNames[] = {"head", "serial", "messages", "drawing", "framework"};
static_assert(std::size(kAreaNames) == static_cast<size_t>(TraceArea::Count));

// One bit per area: with five areas, (1 << 5) - 1 = 31.
constexpr unsigned kAllAreas = (1u << static_cast<unsigned>(TraceArea::Count)) - 1;
constexpr unsigned kMessagesBit = 1u << static_cast<unsigned>(TraceArea::Messages);

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The bits item names: an area, "all"; 0 for a name nobody knows.
unsigned AreasNamed(const std::string& name)
{
    if (name == "all")
        return kAllAreas;
    for (size_t i = 0; i < std::size(kAreaNames); ++i)
        if (name == kAreaNames[i])
            return 1u << i;
    return 0;
}

} // namespace

const char* TraceAreaName(TraceArea area)
{
    const auto index = static_cast<size_t>(area);
    return index < std::size(kAreaNames) ? kAreaNames[index] : "?";
}

// Items are comma-separated and applied left to right, so a later item overrides an earlier one:
// "all,-drawing" leaves every area but drawing. "1" replaces everything before it with every area
// but messages, and "0" clears all. Names match without regard to case after the "-" is removed,
// and an unknown item is kept as it was written.
TraceList ParseTraceList(std::string_view text)
{
    TraceList list;
    while (!text.empty())
    {
        const size_t comma = text.find(',');
        const std::string_view raw = Trim(text.substr(0, comma));
        // Without a comma this is the last item, and emptying the text ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (raw.empty())
            continue;
        if (raw == "1")
        {
            list.areas = kAllAreas & ~kMessagesBit;
            continue;
        }
        if (raw == "0")
        {
            list.areas = 0;
            continue;
        }
        const bool off = raw.front() == '-';
        // The text after "-" is trimmed again, so "- serial" turns serial off.
        const unsigned bits = AreasNamed(Lower(Trim(off ? raw.substr(1) : raw)));
        if (bits == 0)
            list.unknown.emplace_back(raw);
        else if (off)
            list.areas &= ~bits;
        else
            list.areas |= bits;
    }
    return list;
}

namespace detail
{
std::atomic<unsigned> g_traceAreas{kTraceUnread};

// The mutex lets one thread at a time read KEL_TRACE and report unknown names. The flag is checked
// again under the lock because another thread may have stored the areas while this one waited.
unsigned ReadTraceAreas()
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    unsigned areas = g_traceAreas.load(std::memory_order_relaxed);
    if (!(areas & kTraceUnread))
        return areas;
    const char* value = std::getenv("KEL_TRACE");
    const TraceList list = ParseTraceList(value ? value : "");
    if (!list.unknown.empty())
    {
        std::string names, known = "all";
        for (const std::string& name : list.unknown)
            names += " \"" + name + "\"";
        for (const char* area : kAreaNames)
            known += std::string(", ") + area;
        std::fprintf(stderr, "KEL_TRACE: ignoring%s (areas: %s)\n", names.c_str(), known.c_str());
    }
    g_traceAreas.store(list.areas, std::memory_order_relaxed);
    return list.areas;
}
} // namespace detail

void TraceOutV(TraceArea area, const char* format, va_list args)
{
    if (!TraceOn(area))
        return;
    va_list copy;
    va_copy(copy, args);
    // A null buffer only measures the text. The copy is used because a va_list can be consumed
    // only once.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    // The extra byte takes the terminator that vsnprintf writes, and the resize then drops it.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    // Lines end in "\n", "\r\n" or "\n\r" (the last line's ending is optional): each becomes a line of
    // its own without its carriage returns.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::string prefix = std::string("[") + TraceAreaName(area) + "] ";
    std::string out;
    // Every line gets the area prefix: "a\r\nb\n" in serial becomes "[serial] a\n[serial] b\n". An
    // empty message still writes one bare prefix line.
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        std::string_view line(text);
        line = line.substr(start, end == std::string::npos ? std::string_view::npos : end - start);
        while (!line.empty() && line.front() == '\r')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out += prefix;
        out += line;
        out += '\n';
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The whole message goes to stderr in a single write call.
    std::fwrite(out.data(), 1, out.size(), stderr);
}

void TraceOut(TraceArea area, const char* format, ...)
{
    // Checked before va_start so that a switched-off area costs nothing; TraceOutV checks again
    // for callers that reach it directly.
    if (!TraceOn(area))
        return;
    va_list args;
    va_start(args, format);
    TraceOutV(area, format, args);
    va_end(args);
}

void TraceReread()
{
    // Puts back the unread flag, so the next check reads KEL_TRACE again.
    detail::g_traceAreas.store(detail::kTraceUnread, std::memory_order_relaxed);
}

} // namespace kel
