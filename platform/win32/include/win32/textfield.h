// Copying text into the fixed character fields of records, dialogs and wire blocks. A text that
// does not fit is never cut by accident: the caller says whether it is refused (the field is left
// as it was and the caller reports it) or shortened on purpose where the field's owner does so.
#pragma once

#include <cstddef>
#include <string_view>

namespace kel
{

enum class Overlong
{
    Refuse, // the field keeps what it held; the copy reports false
    Cut,    // the field keeps the first characters that fit; the copy reports false
};

// Copies `text` into a field of `size` bytes that always ends in a terminator, so it holds at most
// size - 1 characters; the rest of the field is zeroed (records are written whole). A NUL inside
// the text would end it early, so that part counts as not fitting. True when all of it is there.
bool CopyToField(char* field, size_t size, std::string_view text, Overlong rule = Overlong::Refuse);
// Appends `text` to the terminated text already in the field, by the same rules.
bool AppendToField(char* field, size_t size, std::string_view text, Overlong rule = Overlong::Refuse);
// Copies `text` into a fixed-length field of a wire or file block, which it may fill to the last
// byte (then without a terminator); the rest is zeroed. A longer text is refused.
bool CopyToFullField(char* field, size_t size, std::string_view text);

// A null text is an empty one.
inline std::string_view FieldText(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

template <size_t N>
bool CopyToField(char (&field)[N], std::string_view text, Overlong rule = Overlong::Refuse)
{
    return CopyToField(field, N, text, rule);
}

template <size_t N>
bool AppendToField(char (&field)[N], std::string_view text, Overlong rule = Overlong::Refuse)
{
    return AppendToField(field, N, text, rule);
}

template <size_t N>
bool CopyToFullField(char (&field)[N], std::string_view text)
{
    return CopyToFullField(field, N, text);
}

} // namespace kel
