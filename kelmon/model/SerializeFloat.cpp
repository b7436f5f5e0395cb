#include "model/SerializeFloat.h"

void SerializeFloat(CArchive& ar, float& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}
