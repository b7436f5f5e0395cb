// The fields of a stored record as the document file keeps them: floats, 32-bit words, and the
// texts of fixed-size char fields.
#pragma once

#include "win32/textfield.h"

#include <afx.h>

#include <cstdint>
#include <cstring>

// Written on store, read on load.
void SerializeFloat(CArchive& ar, float& value);
// A 32-bit word, kept as a LONG.
void SerializeWord(CArchive& ar, int32_t& word);

// A char field goes into the archive as a string (up to its first zero, at most its width).
template <size_t N> void StoreText(CArchive& ar, const char (&field)[N])
{
    ar << CString(field, static_cast<int>(strnlen(field, N)));
}

// The field comes back cut to its width: a longer string comes only from a file written elsewhere,
// and the field keeps what fits.
template <size_t N> void LoadText(CArchive& ar, char (&field)[N])
{
    CString text;
    ar >> text;
    kel::CopyToField(field, kel::FieldText(text), kel::Overlong::Cut);
}

template <size_t N> void SerializeText(CArchive& ar, char (&field)[N])
{
    if (ar.IsStoring())
        StoreText(ar, field);
    else
        LoadText(ar, field);
}
