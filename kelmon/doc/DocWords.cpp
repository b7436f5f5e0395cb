/*
 * Writes and reads the document's three word sections through an MFC archive, each integer as a
 * 32-bit LONG and each float as written by the archive. Every Read takes its fields in exactly the
 * order the matching Store writes them, so a change to one must be made to the other too. Only the
 * tail's cursor words are checked on reading; every other word is kept as the file has it.
 */
#include "doc/DocWords.h"

namespace
{

int32_t ReadInt(CArchive& ar)
{
    // Starts at 0, so the value returned is defined even if the archive extraction does not assign
    // it.
    LONG v = 0;
    ar >> v;
    return v;
}

void StoreInts(CArchive& ar, const int32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        ar << static_cast<LONG>(words[i]);
}

void ReadInts(CArchive& ar, int32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        words[i] = ReadInt(ar);
}

// A cursor word outside lowest..highest becomes 0.
int32_t InRange(int32_t word, int32_t lowest, int32_t highest)
{
    // Example: a colour word of 25 checked against 0..19 gives 0, and so does -1; 7 stays 7.
    return word >= lowest && word <= highest ? word : 0;
}

} // namespace

void ModeWords::Store(CArchive& ar) const
{
    // Navigation first, then the mode and the second mode, then the twelve gas flags: fifteen
    // LONGs in all.
    ar << static_cast<LONG>(itemNavigation) << static_cast<LONG>(mode) << static_cast<LONG>(secondMode);
    StoreInts(ar, analysisGas, kAnalysisGases);
}

void ModeWords::Read(CArchive& ar)
{
    itemNavigation = ReadInt(ar);
    mode = ReadInt(ar);
    secondMode = ReadInt(ar);
    ReadInts(ar, analysisGas, kAnalysisGases);
}

// Three reserved words and the printing style, then the two print positions as floats, then the
// printing flags.
void PageWords::Store(CArchive& ar) const
{
    StoreInts(ar, reserved, kReserved);
    // The top position is written before the left one; Read takes them in the same order.
    ar << static_cast<LONG>(printingStyle) << printTop << printLeft;
    StoreInts(ar, printFlags, kPrintFlags);
}

void PageWords::Read(CArchive& ar)
{
    ReadInts(ar, reserved, kReserved);
    printingStyle = ReadInt(ar);
    ar >> printTop >> printLeft;
    ReadInts(ar, printFlags, kPrintFlags);
}

void TailWords::Store(CArchive& ar) const
{
    // The cursor goes as colour, width, style, the order Read checks them in.
    ar << static_cast<LONG>(tuningMass) << static_cast<LONG>(cursor.colour) << static_cast<LONG>(cursor.width)
       << static_cast<LONG>(cursor.style);
    StoreInts(ar, reservedWords, kReservedWords);
    // The reserved strings follow the seven reserved words, in array order.
    for (const CString& text : reservedStrings)
        ar << text;
}

void TailWords::Read(CArchive& ar)
{
    tuningMass = ReadInt(ar);
    // Colour must lie in 0..19, width and style in 0..4; a word outside its range is read as 0.
    cursor.colour = InRange(ReadInt(ar), 0, 19);
    cursor.width = InRange(ReadInt(ar), 0, 4);
    cursor.style = InRange(ReadInt(ar), 0, 4);
    ReadInts(ar, reservedWords, kReservedWords);
    for (CString& text : reservedStrings)
        ar >> text;
}
