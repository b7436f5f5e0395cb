// A float field of a stored record: written on store, read on load.
#pragma once

#include <afx.h>

void SerializeFloat(CArchive& ar, float& value);
