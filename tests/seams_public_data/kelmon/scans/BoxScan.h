// The box display's scan. Planted, after the comment that names it: a union with a member function
// and a class template whose text hides its head. A record defined in the source file passes.
#pragma once

#include <cstdint>

// A union with a member function.
union BoxWord
{
    std::uint32_t Value() const;
    std::uint8_t bytes[4];
};

// A class template with a computed default argument.
template <typename T, int N = (sizeof(T) > 4 ? 2 : 4)> class CBoxQueue
{
public:
    void Push(T value);
    T m_items[N] = {};
};

class CBoxScan
{
public:
    void Step();

private:
    int m_steps = 0;
};
