#include "doc/SplitLayouts.h"

#include "res/resource.h"

namespace
{

using L = SplitLayout;

// The rows of the split layouts, the partners each kind takes in a split display: command, the
// mode in force, then the layout (upper and lower mode, their settings, the split scan's pairing
// and the table's coupling).
struct LayoutRow
{
    unsigned command;
    int fromMode;
    SplitLayout layout;
};

// clang-format off
const LayoutRow kLayouts[] = {
    {ID_SPLIT_ANALOG,    kModeAnalog,    {kModeAnalog,    kModeAnalog,    {L::kFirstAnalog,    L::kSecondAnalog},     0, L::kNoCoupling}},
    {ID_SPLIT_ANALOG,    kModeTable,     {kModeAnalog,    kModeTable,     {L::kFirstAnalog,    L::kTableSettings},    1, L::kFlagCoupling}},
    {ID_SPLIT_ANALOG,    kModePvsT,      {kModeAnalog,    kModePvsT,      {L::kFirstAnalog,    L::kTableSettings},    1, L::kFullCoupling}},
    {ID_SPLIT_HISTOGRAM, kModeHistogram, {kModeHistogram, kModeHistogram, {L::kHistogram,      L::kSecondHistogram},  0, L::kNoCoupling}},
    {ID_SPLIT_HISTOGRAM, kModeTable,     {kModeHistogram, kModeTable,     {L::kHistogram,      L::kTableSettings},    2, L::kFlagCoupling}},
    {ID_SPLIT_HISTOGRAM, kModePvsT,      {kModeHistogram, kModePvsT,      {L::kHistogram,      L::kTableSettings},    2, L::kFullCoupling}},
    {ID_SPLIT_TABLE,     kModeAnalog,    {kModeAnalog,    kModeTable,     {L::kFirstAnalog,    L::kTableSettings},    1, L::kFlagCoupling}},
    {ID_SPLIT_TABLE,     kModeHistogram, {kModeHistogram, kModeTable,     {L::kHistogram,      L::kTableSettings},    2, L::kFlagCoupling}},
    {ID_SPLIT_TABLE,     kModePvsT,      {kModePvsT,      kModeTable,     {L::kTableSettings,  L::kTableSettings},    3, L::kNoCoupling}},
    {ID_SPLIT_PVST,      kModeAnalog,    {kModeAnalog,    kModePvsT,      {L::kFirstAnalog,    L::kTableSettings},    1, L::kFullCoupling}},
    {ID_SPLIT_PVST,      kModeHistogram, {kModeHistogram, kModePvsT,      {L::kHistogram,      L::kTableSettings},    2, L::kFullCoupling}},
    {ID_SPLIT_PVST,      kModeTable,     {kModePvsT,      kModeTable,     {L::kTableSettings,  L::kTableSettings},    3, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   kModeAnalog,    {kModeAnalog,    kModeLibrary,   {L::kFirstAnalog,    L::kLibrarySettings}, -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   kModeHistogram, {kModeHistogram, kModeLibrary,   {L::kHistogram,      L::kLibrarySettings}, -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   kModePvsT,      {kModePvsT,      kModeLibrary,   {L::kTableSettings,  L::kLibrarySettings}, -1, L::kNoCoupling}},
    {ID_SPLIT_LIBRARY,   kModeTable,     {kModeTable,     kModeLibrary,   {L::kTableSettings,  L::kLibrarySettings}, -1, L::kNoCoupling}},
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
