// The stored form the panel and table displays share.
#pragma once

#include <afx.h>

#include <cstddef>

class CDisplay;

// The display's record in the document file: a reference to the table it shows (the document's,
// read before the display), count floats (its channels' values as last shown), then the display
// base's record. A load takes nothing over until all of it is read and refuses a record without a
// table.
void SerializeTableDisplay(CArchive& ar, CDisplay& display, float* values, size_t count);
