// Fuzz target: the text of a DDE item as a server sends it, read into a data set's values the way
// the real-time library's DDE client does (the text cut to its buffer and terminated, at most one
// value per slot of a sample). Whatever the bytes, the read stays within its values, a shorter
// read gives the same first values, and finite values written out again read back the same.
#include "TrendkitInternal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The client's buffer: 1024 bytes, the last one the terminator.
    char text[1024];
    const size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = '\0';

    constexpr int kGuard = 4;
    float values[RT_MAX_VALUES + kGuard];
    for (float& v : values)
        v = -12345.0f;
    const int count = trendkit::ParseDdeValues(text, values, RT_MAX_VALUES);
    if (count < 0 || count > RT_MAX_VALUES)
        std::abort();
    for (int i = RT_MAX_VALUES; i < RT_MAX_VALUES + kGuard; ++i)
        if (values[i] != -12345.0f)
            std::abort(); // written past the sample

    if (count > 0)
    {
        float first[RT_MAX_VALUES];
        const int shorter = trendkit::ParseDdeValues(text, first, count - 1 > 0 ? count - 1 : 1);
        for (int i = 0; i < shorter; ++i)
            if (std::memcmp(&first[i], &values[i], sizeof(float)) != 0)
                std::abort();
    }

    std::string again;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return 0;
        char number[32];
        std::snprintf(number, sizeof number, "%.9g ", static_cast<double>(values[i]));
        again += number;
    }
    float read[RT_MAX_VALUES];
    if (trendkit::ParseDdeValues(again.c_str(), read, RT_MAX_VALUES) != count)
        std::abort();
    for (int i = 0; i < count; ++i)
        if (read[i] != values[i])
            std::abort();
    return 0;
}
