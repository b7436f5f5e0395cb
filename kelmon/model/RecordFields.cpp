#include "model/RecordFields.h"

void SerializeFloat(CArchive& ar, float& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void SerializeWord(CArchive& ar, int32_t& word)
{
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(word);
        return;
    }
    LONG value = 0;
    ar >> value;
    word = value;
}
