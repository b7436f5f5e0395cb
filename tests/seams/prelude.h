// What the program's precompiled header would give this made-up tree's files.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#define DECLARE_DYNCREATE(class_name)

class CDisplay
{
public:
    virtual ~CDisplay() = default;
    int GetKind() const;
};
