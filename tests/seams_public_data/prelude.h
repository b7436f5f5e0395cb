// What the program's precompiled header would give this made-up tree's files.
#pragma once

class CDisplay
{
public:
    virtual ~CDisplay() = default;

protected:
    int m_kind = 0;
};
