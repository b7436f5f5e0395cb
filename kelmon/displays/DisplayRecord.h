// What the displays' stored forms share.
#pragma once

#include <afx.h>

#include <cstddef>

class CDisplay;

// Reads the reference to the display's settings record (a record of settingsClass, the document's,
// read before the display; the document checks the reference) into settings, which fields gives its
// old value back should the load fail later. A file without one is refused.
template <class T>
void ReadSettingsReference(CArchive& ar, CArchiveFieldReads& fields, T*& settings, const CRuntimeClass* settingsClass)
{
    fields.Read(settings, settingsClass);
    if (settings == nullptr)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
}

// The record of the panel and table displays in the document file: a reference to the table it
// shows, count floats (its channels' values as last shown), then the display base's record. A load
// takes nothing over until all of it is read.
void SerializeTableDisplay(CArchive& ar, CDisplay& display, float* values, size_t count);
