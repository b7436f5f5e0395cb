// A display whose public data hides from a reading of the text in the forms below, each one after
// the comment that names it; the static constants, the protected part and the private part pass.
#pragma once

#include "model/Tally.h"

#include <cstdint>
#include <functional>

#define KEL_FIELD(type, name) type name;

class CBoxDisplay : public CDisplay, public Tally // a data struct inherited publicly
{
public:
    static constexpr int kRows = 3;
    static const char* const kTitle;
    void Redraw();

    // An aligned field.
    alignas(8) std::int64_t m_stamp = 0;
    // An array sized by a sizeof.
    char m_label[sizeof(std::int64_t)] = {};
    // A pointer to a member function.
    void (CBoxDisplay::*m_onPick)(int) = nullptr;
    // An array of function pointers.
    void (*m_hooks[2])(int) = {};
    // A protected field of the base, made public.
    using CDisplay::m_kind;
    // A field with a lambda for its first value.
    std::function<void()> m_onDone = [] {};
    // A field whose type is a decltype.
    decltype(Tally::sum) m_mean = 0;
    // An anonymous union.
    union
    {
        int m_whole;
        float m_part;
    };
    // A field made by a macro.
    KEL_FIELD(int, m_made)
    // A static member that is no constant.
    static const char* s_lastTitle;
// A private part that the preprocessor leaves out.
#ifdef KEL_NEVER_DEFINED
private:
#endif
    int m_width = 0;

protected:
    int m_shared = 0;

private:
    struct Cell
    {
        void Clear();
        int row = 0;
    };
    union
    {
        int m_rawWhole;
        float m_rawPart;
    };
    int m_hidden = 0;
};
