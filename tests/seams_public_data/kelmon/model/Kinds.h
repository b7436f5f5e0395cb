// A made-up program's one kind.
#pragma once

enum KindCode : int
{
    kBoxKind = 1,
};
