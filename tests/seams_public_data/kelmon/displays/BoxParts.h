// The box display's parts. Planted, each after the comment that names it: records whose public
// data hides from a reading of the text. The rest pass: plain records of data alone, types that
// are not reached from outside, a data struct inherited privately, a class the preprocessor leaves
// out.
#pragma once

#include "model/Tally.h"

#include <cstdint>

#define KEL_OPEN public:
#define KEL_RESETTABLE void Reset();

// A struct with an inline member function.
struct BoxCursor
{
    void Move(int by) { at += by; }
    int at = 0;
};

// An access label made by a macro.
class CBoxCaption
{
    KEL_OPEN
    int m_caption = 0;
};

// A struct whose member function a macro declares.
struct BoxSpan
{
    KEL_RESETTABLE
    double low = 0;
};

// A class declared aligned.
class alignas(16) CBoxBuffer
{
public:
    float m_samples[4] = {};
};

// A struct made by a macro from elsewhere.
KEL_COUNTER(BoxHits)

// A data struct inherited publicly through an alias.
using BoxTally = Tally;
class CBoxCounter : public BoxTally
{
public:
    void Count();
};

// An instance of a data struct template inherited publicly.
template <typename T> struct BoxPair
{
    T first;
    T second;
};
class CBoxRange : public BoxPair<double>
{
public:
    double Width() const;
};

struct BoxSize
{
    int width = 0;
    int height = 0;
};

struct BoxArea : BoxSize
{
    int depth = 0;
};

union BoxBits
{
    std::uint32_t word;
    std::uint8_t bytes[4];
};

class CBoxFrame : Tally
{
public:
    int Count() const;
};

class CBoxHolder
{
public:
    void Hold();

protected:
    struct Slot
    {
        void Fill();
        int level = 0;
    };
};

namespace
{
class CBoxLocal
{
public:
    int m_free = 0;
};
} // namespace

inline auto MakeBoxTally()
{
    struct Local
    {
        void Add();
        int n = 0;
    };
    return Local{};
}

#if 0
class CBoxOld
{
public:
    int m_old = 0;
};
#endif
