// The document compares codes: two faults (a case label and a code on the left).
#include "model/Kinds.h"

int Slots(int kind, int second)
{
    switch (kind)
    {
    case kRingKind:
        return 2;
    default:
        break;
    }
    return kNoSplit != second ? 2 : 1;
}
