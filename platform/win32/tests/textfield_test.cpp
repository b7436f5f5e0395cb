// Checked copies into fixed character fields: what fits goes in whole and zero-filled, what does not
// is refused (the field unchanged) or cut on purpose.
#include "win32/textfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace
{

using kel::Overlong;
using namespace std::string_literals;

// The 6-byte field after a call, as all its bytes ('#' marks bytes the call left untouched).
std::string Bytes(const char (&field)[6])
{
    return std::string(field, sizeof field);
}

struct FieldCase
{
    const char* what;
    std::string text;
    bool whole;
    std::string refused; // the field after a refusing copy
    std::string cut;     // the field after a cutting copy
    std::string full;    // the field after CopyToFullField (which needs no terminator)
    bool fullWhole;
};

TEST(TextField, CopiesFitRefuseOrCutAsAsked)
{
    const FieldCase cases[] = {
        {"fits", "ab", true, "ab\0\0\0\0"s, "ab\0\0\0\0"s, "ab\0\0\0\0"s, true},
        {"exactly fits", "abcde", true, "abcde\0"s, "abcde\0"s, "abcde\0"s, true},
        {"one over", "abcdef", false, "######", "abcde\0"s, "abcdef", true},
        {"two over", "abcdefg", false, "######", "abcde\0"s, "######", false},
        {"empty", "", true, "\0\0\0\0\0\0"s, "\0\0\0\0\0\0"s, "\0\0\0\0\0\0"s, true},
        {"NUL inside", "ab\0cd"s, false, "######", "ab\0\0\0\0"s, "######", false},
    };
    for (const FieldCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        char field[6];
        std::fill(std::begin(field), std::end(field), '#');
        EXPECT_EQ(kel::CopyToField(field, c.text), c.whole);
        EXPECT_EQ(Bytes(field), c.refused);

        std::fill(std::begin(field), std::end(field), '#');
        EXPECT_EQ(kel::CopyToField(field, c.text, Overlong::Cut), c.whole);
        EXPECT_EQ(Bytes(field), c.cut);

        std::fill(std::begin(field), std::end(field), '#');
        EXPECT_EQ(kel::CopyToFullField(field, c.text), c.fullWhole);
        EXPECT_EQ(Bytes(field), c.full);
    }
}

TEST(TextField, AppendsBehindTheTextAlreadyThere)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool whole;
        std::string refused;
        std::string cut;
    };
    const Case cases[] = {
        {"fits", "c", true, "abc\0\0\0"s, "abc\0\0\0"s},
        {"exactly fits", "cde", true, "abcde\0"s, "abcde\0"s},
        {"one over", "cdef", false, "ab\0###"s, "abcde\0"s},
        {"empty", "", true, "ab\0\0\0\0"s, "ab\0\0\0\0"s},
        {"NUL inside", "c\0d"s, false, "ab\0###"s, "abc\0\0\0"s},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        char field[6] = {'a', 'b', '\0', '#', '#', '#'};
        EXPECT_EQ(kel::AppendToField(field, c.text), c.whole);
        EXPECT_EQ(Bytes(field), c.refused);
        char cut[6] = {'a', 'b', '\0', '#', '#', '#'};
        EXPECT_EQ(kel::AppendToField(cut, c.text, Overlong::Cut), c.whole);
        EXPECT_EQ(Bytes(cut), c.cut);
    }
    // A full field without a terminator takes nothing more.
    char full[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_FALSE(kel::AppendToField(full, "", Overlong::Cut));
    EXPECT_EQ(Bytes(full), "abcdef");
}

TEST(TextField, ANullTextIsEmptyAndAFieldWithoutRoomTakesNothing)
{
    char field[6] = "abc";
    EXPECT_TRUE(kel::CopyToField(field, kel::FieldText(nullptr)));
    EXPECT_EQ(Bytes(field), "\0\0\0\0\0\0"s);
    char none[1] = {'x'};
    EXPECT_TRUE(kel::CopyToField(none, ""));
    EXPECT_EQ(none[0], '\0');
    EXPECT_FALSE(kel::CopyToField(none, "a", Overlong::Cut));
    EXPECT_FALSE(kel::CopyToField(nullptr, 4, "a"));
}

} // namespace
