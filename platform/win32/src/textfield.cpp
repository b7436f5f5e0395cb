// Checked copies into fixed character fields.
#include "win32/textfield.h"

#include <algorithm>
#include <cstring>

namespace kel
{

namespace
{
// Writes `text` (cut to `room` characters when the rule allows) at `at`, zeroing the field up to
// `end`. False when the text did not go in whole.
bool Put(char* at, char* end, size_t room, std::string_view text, Overlong rule)
{
    const size_t nul = text.find('\0');
    const size_t length = nul == std::string_view::npos ? text.size() : nul;
    const bool whole = length == text.size() && length <= room;
    if (!whole && rule == Overlong::Refuse)
        return false;
    const size_t n = std::min(length, room);
    if (n > 0) // an empty view may have no data at all
        std::memcpy(at, text.data(), n);
    std::memset(at + n, 0, static_cast<size_t>(end - at) - n);
    return whole;
}
} // namespace

bool CopyToField(char* field, size_t size, std::string_view text, Overlong rule)
{
    if (field == nullptr || size == 0)
        return false;
    return Put(field, field + size, size - 1, text, rule);
}

bool AppendToField(char* field, size_t size, std::string_view text, Overlong rule)
{
    if (field == nullptr || size == 0)
        return false;
    const size_t used = strnlen(field, size);
    if (used == size) // no terminator: nothing can be added behind it
        return false;
    return Put(field + used, field + size, size - 1 - used, text, rule);
}

bool CopyToFullField(char* field, size_t size, std::string_view text)
{
    if (field == nullptr)
        return false;
    return Put(field, field + size, size, text, Overlong::Refuse);
}

} // namespace kel
