// A display of a trend: samples drawn over a time axis by a trendkit trace, each sample kept by the
// display for the run it belongs to. What every trend does alike lives here: the live window that
// moves on by half a window as the trace reaches its end, zoom and pan of the time axis inside the
// run, the history view (frozen at the trace's newest screenful and moved in samples; before the
// trace has filled its screen it holds the trace still, and Resume draws the samples taken
// meanwhile) and the live window given back on resume. Each kind says through the hooks below where
// its run, its samples and its settings are, and how it sets its time axis.
#pragma once

#include "displays/PageDisplay.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CTrendDisplay : public CPageDisplay
{
    DECLARE_DYNAMIC(CTrendDisplay)
public:
    int FullScale() override;
    // Factor below 1 halves the time window around its centre, above 1 doubles it inside the run.
    int Zoom(float factor) override;
    int PanLeft(float fraction) override;
    int PanRight(float fraction) override;
    // Moves by points samples (negative: back); the first call freezes the newest screenful.
    int ShowHistory(int points, int unused) override;
    int IsHistoryShown() override { return m_nHistoryShown; }
    int GetHistoryPointsBack() override { return m_nHistoryShown && !m_bHolding ? m_nHistoryNewest : -1; }
    int ResumeScrolling() override;
    int CanChangeHistoryLength(int direction, int* current) override;
    // The cursor read again where it stands (after the axes changed).
    void MoveCursor() override;

protected:
    CTrendDisplay() = default;
    using CPageDisplay::CPageDisplay;

    // ---- What each kind tells the trend.
    // The run's first and last second on the time axis (its settings' span), and a later end.
    virtual float RunStart() const = 0;
    virtual float RunEnd() const = 0;
    virtual void SetRunEnd(float end) = 0;
    // Sets the time window from..to with the kind's ticks; FALSE when nothing was changed.
    virtual BOOL ShowTimeWindow(float from, float to) = 0;
    // The value axes crossing the time axis where the live window moved on to.
    virtual void CrossValueAxes(float start, float end) = 0;
    // The times of the run's samples, oldest first, one per sample the kind keeps.
    virtual const std::vector<float>& SampleTimes() const = 0;
    // The times the trace's history holds now, oldest first.
    virtual std::vector<float> HistoryTimes() = 0;
    // Seconds per sample on the trace's screen and the samples that screen shows.
    virtual float SecondsPerSample() const = 0;
    virtual int ScreenSamples() const = 0;
    // The screen length the user sets (points per screen) and the shortest and longest it may take
    // through the history length buttons.
    virtual int ScreenLength() const = 0;
    virtual int ShortestScreen() const = 0;
    virtual int LongestScreen() const = 0;
    virtual uint16_t TimeAxis() const = 0;
    virtual uint16_t TraceObject() const = 0;
    // The samples from list entry from on, taken while the view was held, to the trace.
    virtual void FeedHeldSamples(size_t from) = 0;
    // What ShowHistory answers for a move of samplesMoved samples (secondsUsed on the trace): the
    // kinds' callers read it differently, a number of samples back or the seconds moved.
    virtual int HistoryAnswer(float secondsUsed, int samplesMoved, bool first) const = 0;

    // ---- For the kinds.
    // Sample index of SampleTimes as the live time axis takes it: half a window on when it reaches
    // the axis's end, the run's end kept, the cursor read anew when the sample reached it.
    void MoveLiveWindow(size_t index);
    // The history view left, the live window back (a clear, a reset of the history).
    void LeaveHistoryView();
    // A sample appended to the lists (count of them now): whether it waits for the resume.
    bool HoldsNewSamples(size_t count);
    // The width of the ten digits in the time labels' font (the kind selects it), normalised.
    float TimeDigitsWidth();
    // The samples whose times lie in start..end (found by bisection): from first up to last.
    void SamplesWithin(float start, float end, size_t* first, size_t* last) const;
    // The time window as last set, in whole seconds.
    void KeepShownRange(float from, float to);
    // A log value axis's range: a bottom at or below zero goes to 1e-12 and is at least 1e-20, a
    // negative top goes to savedTop; a range still empty becomes 1e-12 to savedTop.
    static void FitLogRange(float& bottom, float& top, float savedTop);
    // The value step over range: a tenth of it when automatic or unset, a twentieth when tick would
    // make more than 20 steps, a tenth when it would not make one.
    static float ValueTickFor(float range, float tick, bool automatic);
    // "Time:hh:mm:ss" of the whole seconds (none below zero), as the cursor reads them.
    static void FormatCursorTime(char* text, size_t size, float seconds);

    float m_plotArea[4] = {}; // left, right, bottom, top (normalised)
    float m_fCursorTime = 0.0f;
    int m_nShownStart = 0;
    int m_nShownEnd = 0;
    int m_nHistoryShown = 0; // non-zero while the history view is shown
    // A history view asked for before the trace filled its screen: every sample is on it, so the
    // view holds still and the samples from list entry m_nHeldFrom on reach the trace at the resume.
    bool m_bHolding = false;
    size_t m_nHeldFrom = 0;

private:
    // Selects the time labels' font into the chart's measuring context.
    virtual void SelectTimeLabelFont() = 0;
    // The time axis panned down (direction < 0) or up, kept inside the run.
    int PanTimeAxis(int direction, float fraction);
    // The history view's screenful in whole seconds; false when it has none.
    bool HistoryWindow(float* from, float* to) const;
    // The same for the screenful whose newest sample lies newest back of the newest held.
    bool HistoryWindowAt(int newest, float* from, float* to) const;
    // The time axis spans the samples the frozen trace shows.
    void ShowHistoryWindow();
    void RestoreLiveWindow();

    int m_nHistoryNewest = 0;          // back index of the newest sample the history view shows
    std::vector<float> m_historyTimes; // times the history held at the freeze, oldest first
    float m_liveRange[2] = {};         // the live time axis when the history view began
};
