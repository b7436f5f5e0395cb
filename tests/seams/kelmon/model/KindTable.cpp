// The table of kinds may compare codes.
#include "model/Kinds.h"

bool IsDot(int kind)
{
    return kind == kDotKind;
}
