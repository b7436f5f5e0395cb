// What sits below a wave-out device: a sink that plays the samples. The device (waveout.cpp) owns
// the queue, the timing and the callbacks; a sink only takes samples in order. The backend installs
// a factory that plays through the sound card; tests install one that records. Not for the system's
// own code.
#pragma once

#include "win32/waveout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace kel
{

class WaveSink
{
public:
    static constexpr int64_t kIdleSinceOpen = INT64_MAX;

    virtual ~WaveSink() = default;
    // Takes one buffer's samples, to be played after those taken before, once the device has had
    // nothing to play for `idleNs` (layer time: 0 for a buffer that follows the one before at once;
    // kIdleSinceOpen for the first after the device opened or was reset). A sink whose output
    // runs on while it waits plays that much silence first. Called in queue order (under the
    // device's lock, so keep it short: hand the bytes on, never wait for playing).
    virtual void Play(const BYTE* data, size_t bytes, int64_t idleNs) = 0;
    // Drops what was taken but not yet played (waveOutReset).
    virtual void Reset() = 0;
};

// Makes the sink of a device being opened with format; nullptr: the device plays silently.
using WaveSinkFactory = std::function<std::unique_ptr<WaveSink>(const WAVEFORMATEX& format)>;
// Installs the factory for devices opened from now on (empty: silent) and returns the previous one.
// Thread-safe.
WaveSinkFactory SetWaveSinkFactory(WaveSinkFactory factory);

} // namespace kel
