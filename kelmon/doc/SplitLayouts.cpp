#include "doc/SplitLayouts.h"

#include "res/resource.h"

namespace
{

using L = SplitLayout;

// The rows of the split layouts: command, the mode in force, then the layout.
struct LayoutRow
{
    unsigned command;
    int fromMode;
    SplitLayout layout;
};

// clang-format off
const LayoutRow kLayouts[] = {
    {ID_SPLIT_ANALOG,    0, {0, 0, {L::kFirstAnalog, L::kSecondAnalog},       0, L::kNoCoupling}},
    {ID_SPLIT_ANALOG,    2, {0, 2, {L::kFirstAnalog, L::kTableSettings},      1, L::kFlagCoupling}},
    {ID_SPLIT_ANALOG,    3, {0, 3, {L::kFirstAnalog, L::kTableSettings},      1, L::kFullCoupling}},
    {ID_SPLIT_HISTOGRAM, 1, {1, 1, {L::kHistogram, L::kSecondHistogram},      0, L::kNoCoupling}},
    {ID_SPLIT_HISTOGRAM, 2, {1, 2, {L::kHistogram, L::kTableSettings},        2, L::kFlagCoupling}},
    {ID_SPLIT_HISTOGRAM, 3, {1, 3, {L::kHistogram, L::kTableSettings},        2, L::kFullCoupling}},
    {ID_SPLIT_TABLE,     0, {0, 2, {L::kFirstAnalog, L::kTableSettings},      1, L::kFlagCoupling}},
    {ID_SPLIT_TABLE,     1, {1, 2, {L::kHistogram, L::kTableSettings},        2, L::kFlagCoupling}},
    {ID_SPLIT_TABLE,     3, {3, 2, {L::kTableSettings, L::kTableSettings},    3, L::kNoCoupling}},
    {ID_SPLIT_PVST,      0, {0, 3, {L::kFirstAnalog, L::kTableSettings},      1, L::kFullCoupling}},
    {ID_SPLIT_PVST,      1, {1, 3, {L::kHistogram, L::kTableSettings},        2, L::kFullCoupling}},
    {ID_SPLIT_PVST,      2, {3, 2, {L::kTableSettings, L::kTableSettings},    3, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   0, {0, 7, {L::kFirstAnalog, L::kLibrarySettings},   -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   1, {1, 7, {L::kHistogram, L::kLibrarySettings},     -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   3, {3, 7, {L::kTableSettings, L::kLibrarySettings}, -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   2, {2, 7, {L::kTableSettings, L::kLibrarySettings}, -1, L::kNoCoupling}},
};
// clang-format on

} // namespace

bool FindSplitLayout(unsigned command, int fromMode, SplitLayout& layout)
{
    for (const LayoutRow& row : kLayouts)
        if (row.command == command && row.fromMode == fromMode)
        {
            layout = row.layout;
            return true;
        }
    return false;
}
