// Trace switches by area, read once from the environment variable KEL_TRACE:
//
//     KEL_TRACE=head,serial      the head traffic and the serial line under it
//     KEL_TRACE=all,-messages    everything but window messages
//     KEL_TRACE=1                the same (what the variable meant before it took areas)
//
// Items are separated by commas (spaces around them do not count, case does not matter) and read
// from left to right: an area turns it on, "all" turns every area on, "-area" or "-all" turns off
// again, "1" turns every area but messages on and "0" every area off. An unset or empty variable
// turns nothing on; unknown items are ignored with one warning line on stderr.
//
// A trace line goes to stderr as "[area] text". A disabled area costs one test of a cached word,
// so a call site that builds its text first asks TraceOn.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace kel
{

enum class TraceArea : unsigned
{
    Head,      // the command and reply bytes of the head line
    Serial,    // the serial ports: open, close, settings, time-outs, errors, purges, waits
    Messages,  // every window message a window procedure gets
    Drawing,   // the drawing layer: failed calls, metafile recording
    Framework, // the application framework's TRACE output
    Count
};

// The area's name as KEL_TRACE spells it ("head").
const char* TraceAreaName(TraceArea area);

// A KEL_TRACE value taken apart: one bit per area (1 << area) and the items nobody knows.
struct TraceList
{
    unsigned areas = 0;
    std::vector<std::string> unknown;
};
TraceList ParseTraceList(std::string_view text);

namespace detail
{
inline constexpr unsigned kTraceUnread = 1u << 31;
extern std::atomic<unsigned> g_traceAreas;
// Reads KEL_TRACE (and warns of unknown items) unless another thread just did; returns the areas.
unsigned ReadTraceAreas();
} // namespace detail

// Whether area is traced. KEL_TRACE is read on the first call.
inline bool TraceOn(TraceArea area)
{
    unsigned areas = detail::g_traceAreas.load(std::memory_order_relaxed);
    if (areas & detail::kTraceUnread) [[unlikely]]
        areas = detail::ReadTraceAreas();
    return (areas >> static_cast<unsigned>(area)) & 1u;
}

// printf-style trace output of area: every line of the text goes to stderr prefixed "[area] ",
// in one write (lines of other threads do not cut into it). A trailing newline is optional.
// Nothing happens when the area is off.
void TraceOut(TraceArea area, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceOutV(TraceArea area, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Makes the next TraceOn read KEL_TRACE again (tests that change it).
void TraceReread();

} // namespace kel
