#include "displays/TrendDisplay.h"

#include "displays/DisplaySupport.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_DYNAMIC(CTrendDisplay, CPageDisplay)

namespace
{
constexpr float kLogFloor = 1e-12f;
constexpr float kLogLeast = 1e-20f;

int WholePart(float v)
{
    return static_cast<int>(v);
}
} // namespace

// =============================================================================================
// The time window

void CTrendDisplay::KeepShownRange(float from, float to)
{
    m_nShownStart = WholePart(from);
    m_nShownEnd = WholePart(to);
}

void CTrendDisplay::FormatCursorTime(char* text, size_t size, float seconds)
{
    const int whole = std::max(0, WholePart(seconds));
    std::snprintf(text, size, "Time:%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
}

// =============================================================================================
// The value axis

void CTrendDisplay::FitLogRange(float& bottom, float& top, float savedTop)
{
    if (bottom <= 0.0f)
        bottom = kLogFloor;
    if (top < 0.0f)
        top = savedTop;
    if (bottom < kLogLeast)
        bottom = kLogLeast;
    if (!(bottom < top))
    {
        top = savedTop;
        bottom = kLogFloor;
    }
}

float CTrendDisplay::ValueTickFor(float range, float tick, bool automatic)
{
    if (automatic || !(tick > 0.0f))
        return range * 0.1f;
    if (range / tick > 20.0f)
        return range * 0.05f;
    if (range / tick < 1.0f)
        return range * 0.1f;
    return tick;
}

float CTrendDisplay::TimeDigitsWidth()
{
    float width = 0.0f, height = 0.0f;
    GrDesc* graph = GetGraph();
    if (graph == nullptr)
        return width;
    HWND window = WGGetGraphWindow(graph);
    HDC dc = GetDC(window);
    SelectTimeLabelFont();
    WGGetTextSizeNorm(graph, dc, TRUE, "0123456789", 10, &width, &height);
    ReleaseDC(window, dc);
    return width;
}

void CTrendDisplay::SamplesWithin(float start, float end, size_t* first, size_t* last) const
{
    const std::vector<float>& times = SampleTimes();
    *first = static_cast<size_t>(std::lower_bound(times.begin(), times.end(), start) - times.begin());
    *last = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), end) - times.begin());
}

int CTrendDisplay::FullScale()
{
    return ShowTimeWindow(RunStart(), RunEnd());
}

int CTrendDisplay::Zoom(float factor)
{
    GrDesc* graph = GetGraph();
    if (graph == nullptr)
        return 0;
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(graph, TimeAxis(), &lo, &hi, &intercept);
    const float range = hi - lo;
    if (factor < 1.0f)
    {
        // Narrower than a second is refused; a second's window rounds back to itself, applied again.
        if (range < 1.0f)
            return 0;
        lo += range / 4.0f;
        hi -= range / 4.0f;
    }
    else if (factor > 1.0f)
    {
        lo = std::max(lo - range / 2.0f, RunStart());
        hi = std::min(hi + range / 2.0f, RunEnd());
    }
    return ShowTimeWindow(lo, hi);
}

int CTrendDisplay::PanLeft(float fraction)
{
    return PanTimeAxis(-1, fraction);
}

int CTrendDisplay::PanRight(float fraction)
{
    return PanTimeAxis(1, fraction);
}

int CTrendDisplay::PanTimeAxis(int direction, float fraction)
{
    if (GetGraph() == nullptr)
        return 0;
    float lo = 0.0f, hi = 0.0f;
    PannedAxisRange(GetGraph(), TimeAxis(), direction, fraction, RunStart(), RunEnd(), &lo, &hi);
    return ShowTimeWindow(lo, hi);
}

void CTrendDisplay::MoveCursor()
{
    if (IsCursorShown())
        TrackMouseCursor(GetGraph(), 0, 0);
}

// =============================================================================================
// The live window

void CTrendDisplay::MoveLiveWindow(size_t index)
{
    const std::vector<float>& times = SampleTimes();
    GrDesc* graph = GetGraph();
    if (graph == nullptr || index >= times.size())
        return;
    // The time axis moves on by half a window when the trace reaches its end; while the history is
    // shown the axis is the history's, and resuming moves the live window on.
    const float time = times[index];
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    WGGetAxisRange(graph, TimeAxis(), &start, &end, &intercept);
    if (!m_nHistoryShown && index >= 1 && time >= end && times[index - 1] < end)
    {
        // A window that shows the run from its start and is wider than a screen (Full Scale) goes
        // on showing the whole run: it keeps its start and grows by half its width.
        const float screen = SecondsPerSample() * static_cast<float>(ScreenSamples());
        const bool wholeRun = start <= RunStart() && end - start > screen + 1.0f;
        float newStart = wholeRun ? start : static_cast<float>(WholePart(start + end) / 2);
        float newEnd = static_cast<float>(WholePart(end + (end - start) * 0.5f));
        // A sample further on than that (samples further apart than half a window, or a one-second
        // window, whose half rounds back to itself) would leave the trace behind for good: the
        // window goes on to it, half a window (a second at least) past it.
        if (time >= newEnd)
        {
            const float width = newEnd - newStart;
            newEnd = std::floor(time + std::max(1.0f, width * 0.5f));
            if (!wholeRun)
                newStart = newEnd - width;
        }
        WGChangeAxisRange(graph, TimeAxis(), newStart, newEnd, TRUE);
        CrossValueAxes(newStart, newEnd);
        SetRunEnd(newEnd);
        KeepShownRange(newStart, newEnd);
    }
    if (time > RunEnd())
        SetRunEnd(time);

    if (IsCursorShown() && index >= 1 && times[index - 1] <= m_fCursorTime && m_fCursorTime <= time)
        TrackMouseCursor(graph, 0, 0);
}

bool CTrendDisplay::HoldsNewSamples(size_t count)
{
    if (m_bHolding && count > 0 && m_nHeldFrom > count - 1)
        m_nHeldFrom = count - 1; // a new run restarted the lists
    return m_bHolding;
}

// =============================================================================================
// History

int CTrendDisplay::ShowHistory(int points, int /*unused*/)
{
    if (!OnPageThread())
        return OnPageThreadOf(GetPage(), [&] { return ShowHistory(points, 0); });
    GrDesc* graph = GetGraph();
    const float step = SecondsPerSample();
    const int screen = ScreenSamples();
    if (graph == nullptr || !(step > 0.0f) || screen < 1)
        return 0;
    float used = 0.0f;
    if (!m_nHistoryShown)
    {
        float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
        WGGetAxisRange(graph, TimeAxis(), &lo, &hi, &intercept);
        m_liveRange[0] = lo;
        m_liveRange[1] = hi;
        if (GetHistoryCount() < screen)
        {
            // The trace has not filled its screen yet (the chart shows history only from then on):
            // every sample is on the screen, which holds still until the resume.
            m_nHistoryShown = 1;
            m_bHolding = true;
            m_nHeldFrom = SampleTimes().size();
            return 0;
        }
        // From the newest screenful: a move back of n samples is n samples' seconds back. The
        // trace's screen is given the same seconds per sample, so that the history view counts in
        // samples, as the run and the scan bar do.
        const float seconds = static_cast<float>(points) * step;
        m_nHistoryShown =
            WRShowHist(graph, TraceObject(), -seconds, step * static_cast<float>(screen), &used);
        if (!m_nHistoryShown)
            return 0;
        m_historyTimes = HistoryTimes();
        const int held = static_cast<int>(m_historyTimes.size());
        m_nHistoryNewest =
            std::clamp(static_cast<int>(std::lround(used / step)), 0, std::max(held - screen, 0));
        ShowHistoryWindow();
        return HistoryAnswer(used, -m_nHistoryNewest, true);
    }
    if (m_bHolding)
        return 0; // one screen holds every sample: nothing lies before or after it
    // A move past the oldest screenful stops there, and one past the newest stops at the newest as
    // long as the oldest sample it would show is still one or more back; a move further than that
    // is refused, nothing changes.
    const int held = static_cast<int>(m_historyTimes.size());
    const long long wanted = static_cast<long long>(m_nHistoryNewest) - points;
    if (wanted + screen - 1 < 1)
        return 0;
    int target = static_cast<int>(std::clamp<long long>(wanted, 0, std::max(held - screen, 0)));
    if (target == m_nHistoryNewest)
        return 0;
    // The window spans whole seconds: where samples come faster than that, a move goes on in its
    // direction until the window it shows changes, so that every step is seen.
    float from = 0.0f, to = 0.0f, nextFrom = 0.0f, nextTo = 0.0f;
    if (HistoryWindowAt(m_nHistoryNewest, &from, &to))
    {
        const int way = target > m_nHistoryNewest ? 1 : -1;
        const int last = way > 0 ? std::max(held - screen, 0) : 0;
        while (target != last && HistoryWindowAt(target, &nextFrom, &nextTo) && nextFrom == from &&
               nextTo == to)
            target += way;
    }
    // A wider window (Full Scale, a zoom) goes back to the screenful first: the move starts there.
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(graph, TimeAxis(), &lo, &hi, &intercept);
    if (HistoryWindow(&from, &to) && (lo != from || hi != to))
        ShowTimeWindow(from, to);
    WRMoveHistScroll(graph, TraceObject(), static_cast<float>(m_nHistoryNewest - target) * step, &used);
    // The view stands where it was asked to: the trace follows the time axis of that screenful, with
    // the samples at its whole-second ends that a screen of the trace alone would leave out.
    const int moved = m_nHistoryNewest - target;
    m_nHistoryNewest = target;
    ShowHistoryWindow();
    return HistoryAnswer(static_cast<float>(moved) * step, moved, false);
}

bool CTrendDisplay::HistoryWindow(float* from, float* to) const
{
    return HistoryWindowAt(m_nHistoryNewest, from, to);
}

bool CTrendDisplay::HistoryWindowAt(int newest, float* from, float* to) const
{
    const int held = static_cast<int>(m_historyTimes.size());
    if (newest < 0 || newest >= held)
        return false;
    const int oldest = std::min(newest + ScreenSamples() - 1, held - 1);
    *from = std::floor(m_historyTimes[static_cast<size_t>(held - 1 - oldest)]);
    *to = std::max(std::ceil(m_historyTimes[static_cast<size_t>(held - 1 - newest)]), *from + 1.0f);
    return true;
}

void CTrendDisplay::ShowHistoryWindow()
{
    // The frozen trace is drawn against the time axis: it spans the samples shown, in whole seconds.
    float from = 0.0f, to = 0.0f;
    if (HistoryWindow(&from, &to))
        ShowTimeWindow(from, to);
}

void CTrendDisplay::RestoreLiveWindow()
{
    m_historyTimes.clear();
    const std::vector<float>& times = SampleTimes();
    float lo = 0.0f, hi = 0.0f;
    if (!LiveWindowBack(m_liveRange, times.empty() ? nullptr : &times.back(), lo, hi))
        return;
    if (hi > RunEnd())
        SetRunEnd(hi);
    ShowTimeWindow(lo, hi);
}

void CTrendDisplay::LeaveHistoryView()
{
    if (m_nHistoryShown)
        RestoreLiveWindow();
    m_nHistoryShown = 0;
    m_bHolding = false;
}

int CTrendDisplay::ResumeScrolling()
{
    if (!OnPageThread())
        return OnPageThreadOf(GetPage(), [this] { return ResumeScrolling(); });
    if (m_bHolding)
    {
        // The axis is still the live one: the samples taken meanwhile move it on as they come.
        const size_t from = m_nHeldFrom;
        m_bHolding = false;
        m_nHistoryShown = 0;
        m_nHeldFrom = 0;
        FeedHeldSamples(from);
        return 1;
    }
    if (GetGraph() != nullptr)
        WRResumeScroll(GetGraph(), TraceObject());
    if (m_nHistoryShown)
        RestoreLiveWindow();
    m_nHistoryShown = 0;
    return 1;
}

int CTrendDisplay::CanChangeHistoryLength(int direction, int* current)
{
    const int length = ScreenLength();
    if (current != nullptr)
        *current = length;
    if (direction == 0)
        return length >= ShortestScreen() ? 1 : 0;
    if (direction == 1)
        return length < LongestScreen() && length <= GetHistoryCount() ? 1 : 0;
    return 1;
}
