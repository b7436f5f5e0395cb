// A kind's own display: it may compare its codes. One public data member (m_exposed).
#pragma once

#include "model/Kinds.h"

#include <functional>

class CDotDisplay : public CDisplay
{
    DECLARE_DYNCREATE(CDotDisplay)
public:
    static constexpr int kRows = 3;
    static const char* const kName;
    CDotDisplay() : m_hidden(0) {}
    bool IsDot() const { return GetKind() == kDotKind; }
    std::function<void(int)> MakeHandler(int (*pick)(int), const char (*names)[48]);
    CDotDisplay& operator=(const CDotDisplay&) = delete;
    int m_exposed = kRows; // the fault
    enum Side
    {
        kLeft,
        kRight
    };
    using Handler = void (*)(int);

protected:
    int m_shared = 0;

private:
    int m_hidden;
    struct Cell
    {
        int row;
    } m_cell{};
};
