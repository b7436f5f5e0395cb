// How the schedule dialogs show a period kept in seconds as whole minutes, and take it back. Each
// dialog has its own way of showing minutes (taken upward, or truncated). A period whose minutes
// the user left as shown keeps its seconds on Apply, so 90 s stays 90 s and only a value the user
// typed becomes whole minutes.
#pragma once

namespace kel::period
{

// Whole minutes for seconds, taken upward (90 s: 2).
constexpr int MinutesUp(int seconds)
{
    return seconds <= 0 ? 0 : (seconds + 59) / 60;
}

// Whole minutes for seconds, truncated (90 s: 1).
constexpr int MinutesDown(int seconds)
{
    return seconds < 0 ? 0 : seconds / 60;
}

// Whole minutes for seconds, to the nearest (90 s: 2).
constexpr int MinutesNearest(int seconds)
{
    return seconds < 0 ? 0 : (seconds + 30) / 60;
}

// At least one minute.
constexpr int AtLeastOneMinute(int minutes)
{
    return minutes < 1 ? 1 : minutes;
}

// The least whole minutes that cover seconds (at least 1).
constexpr int MinutesCovering(int seconds)
{
    return AtLeastOneMinute(MinutesUp(seconds));
}

// The seconds an Apply writes for minutes in the field: the loaded seconds when minutes is still
// what the dialog showed for them at load, else minutes x 60.
constexpr int MinutesToSeconds(int minutes, int shownAtLoad, int loadedSeconds)
{
    return minutes == shownAtLoad ? loadedSeconds : minutes * 60;
}

} // namespace kel::period
