// What the metafile fuzz targets share: a picture is played into a bitmap of the window system's
// own drawing backend (texts laid out in real fonts, glyphs rasterised), into a pixel DC through the
// test kit's recording device (so every drawing call reaches a device and is rasterized) and recorded
// by both recorders while it plays. Each recording must be one its own player takes back, and when
// the picture played whole into a recorder, its recording must play whole too: what a recorder
// writes, its player plays.
#pragma once

#include "testkit/Canvas.h"
#include "testkit/RecordingDevice.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32qt/QtBackend.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz
{

// The backend started once, offscreen, so that new memory DCs draw with its painter.
inline void StartDrawingBackend()
{
    static const bool started = []
    {
        char platform[64];
        if (GetEnvironmentVariable("QT_QPA_PLATFORM", platform, sizeof platform) == 0)
            SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
        if (!kel::qt::StartUi())
            return false;
        // Down again in order before the process's own objects go.
        std::atexit(
            []
            {
                kel::qt::StopUi();
                kel::qt::EndQt();
            });
        return true;
    }();
    if (!started)
        std::abort();
}

// play(dc, area) draws the picture onto area of dc, true when every record played.
template <class Play> void PlayEverywhere(Play play)
{
    StartDrawingBackend();
    {
        kel::testkit::Canvas painter(32, 24);
        play(painter.Dc(), RECT{0, 0, 32, 24});
    }
    // Pixel DCs draw with the core's rasterizer too, so what a picture costs there shows.
    kel::testkit::RecordingDevices devices(true);
    const RECT area{0, 0, 48, 32};
    {
        kel::testkit::Canvas canvas(48, 32);
        play(canvas.Dc(), area);
    }

    if (HDC wmf = CreateMetaFile(nullptr))
    {
        const bool whole = play(wmf, area);
        HMETAFILE recorded = CloseMetaFile(wmf);
        if (!recorded)
            std::abort();
        std::vector<uint8_t> bytes(GetMetaFileBitsEx(recorded, 0, nullptr));
        GetMetaFileBitsEx(recorded, static_cast<UINT>(bytes.size()), bytes.data());
        DeleteMetaFile(recorded);
        HMETAFILE again = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
        if (!again)
            std::abort(); // the recorder wrote a metafile its player refuses
        kel::testkit::Canvas canvas(48, 32);
        if (!PlayMetaFile(canvas.Dc(), again) && whole)
            std::abort(); // ... or one with a record its player refuses
        DeleteMetaFile(again);
    }

    kel::testkit::Canvas reference(1, 1);
    if (HDC emf = CreateEnhMetaFile(reference.Dc(), nullptr, nullptr, nullptr))
    {
        const bool whole = play(emf, area);
        HENHMETAFILE recorded = CloseEnhMetaFile(emf);
        if (!recorded)
            std::abort();
        std::vector<uint8_t> bytes(GetEnhMetaFileBits(recorded, 0, nullptr));
        GetEnhMetaFileBits(recorded, static_cast<UINT>(bytes.size()), bytes.data());
        DeleteEnhMetaFile(recorded);
        HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        if (!again)
            std::abort();
        kel::testkit::Canvas canvas(48, 32);
        if (!PlayEnhMetaFile(canvas.Dc(), again, &area) && whole)
            std::abort();
        DeleteEnhMetaFile(again);
    }
}

} // namespace fuzz
