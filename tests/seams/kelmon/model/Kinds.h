// A made-up program's codes of kinds and modes.
#pragma once

enum KindCode : int
{
    kNoKind = 0,
    kDotKind = 1,
    kRingKind = 2,
};

enum ModeCode : int
{
    kModeDot = 0,
    kModeRing = 1,
    kNoSplit = 8,
};
