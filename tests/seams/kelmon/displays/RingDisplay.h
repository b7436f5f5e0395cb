// A plain record passes; a struct with functions and data, a class's function pointer and its
// public fields after an inline body do not.
#pragma once

struct RingSpan
{
    double low = 0;
    double high = 1;
};

struct RingCursor
{
    void Move(int by);
    int at = 0;
};

class CRingDisplay : public CDisplay
{
public:
    int Count() const
    {
        return m_count;
    }
    void (*m_onChange)(int);
    std::vector<std::pair<int, int>> m_marks;
    int m_bits : 4;

private:
    int m_count = 0;
};

namespace
{
class CLocal
{
public:
    int m_free = 0;
};
} // namespace
