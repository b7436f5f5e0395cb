// A record shared by two kinds is no kind's own: a mode compared here is a fault, one in a comment
// (mode == kModeDot) or a text is not.
#include "model/Kinds.h"

const char* kText = "mode == kModeDot";

int Points(int mode)
{
    return mode == kModeRing ? 10 : 20;
}

bool IsRing(int kind)
{
    return kind != KindCode::kRingKind;
}
