// Dynamic data sets: definition and its limits, the history ring and its readers, the bit word,
// block updates, the fan-out to bound objects and the use counts.
#include "TrendkitFixture.h"

#include <cstring>

namespace trendkit::test
{
namespace
{

// A stand-in for the scroll-type graphs (type 103): records every update it gets and the value it saw.
struct Seen
{
    // Object number inside the graph, found by RecordUpdate's scan over the numbers 1..capacity.
    WORD number;
    // The first current value of the object's set at the moment of the update, or 0 when the
    // object has no set; it shows which sample of a block an update carried.
    float value;
};
// Shared by every test of the file. SetUp empties it, and RecordUpdate appends in the order the
// updates arrive, so indexes follow the fan-out order.
std::vector<Seen> seen;

// Gets the object's number by comparing each slot's descriptor with the object's own head, and
// pushes one entry per match; an object not found in the graph records nothing.
void RecordUpdate(GrDesc* graph, RtObjDesc* object)
{
    for (int n = 1; n <= graph->capacity; ++n)
        if (GetObjDesc(graph, n, nullptr) == &object->head)
            seen.push_back({static_cast<WORD>(n), object->dataSet ? object->dataSet->current[0] : 0});
}

class DataSetsTest : public TrendkitTest
{
protected:
    // The scroll type must be registered after the base SetUp and before AddBound allocates any
    // RT_TYPE_SCROLL object. The record log is cleared here because it outlives each test.
    void SetUp() override
    {
        TrendkitTest::SetUp();
        RtObjectType scroll;
        scroll.type = RT_TYPE_SCROLL;
        scroll.size = sizeof(RtRangedDesc);
        RegisterRtType(scroll);
        seen.clear();
    }

    // A bound object of `type` as a creator makes it: counted, flagged, holding the set.
    static WORD AddBound(GrDesc* graph, int type, int subtype, int slot)
    {
        RtObjDesc* object = AllocRTObject(graph, type, static_cast<WORD>(subtype));
        // Replacing the hook routes every update the library sends to this object into seen.
        object->update = RecordUpdate;
        object->dataSet = GetDynDataSet(slot);
        const WORD number = CommitRTObject(graph);
        // These three steps do by hand what a creating call does. The use count is what
        // WRFreeDynDataSet checks: a set whose count is 1 is refused.
        ++graph->realTimeCount;
        graph->page->hasRealTimeObjects = 1;
        ++object->dataSet->useCount;
        return number;
    }
};

TEST_F(DataSetsTest, DefinitionNamesUnitsAndLabels)
{
    // Labels come in fields of 16 characters with trailing blanks trimmed: "Nitrogen" plus eight
    // blanks, "Water vapour" plus four, and a shorter last field "CO2   ".
    const char labels[] = "Nitrogen        Water vapour    CO2   ";
    // A null name and a history length of 0 give the set a numbered default name and no ring.
    const int slot = WRDefineDynDataSet(nullptr, 3, "mbar (abs.) long", labels, 0);
    ASSERT_EQ(slot, 1);
    DynDataSetDesc* set = GetDynDataSet(slot);
    EXPECT_STREQ(set->name, "Dynamic Data Set # 1");
    // Units keep only their first 10 characters, so "mbar (abs.) long" becomes "mbar (abs.".
    EXPECT_STREQ(set->units, "mbar (abs.");
    EXPECT_STREQ(set->labels[0], "Nitrogen");
    EXPECT_STREQ(set->labels[1], "Water vapour");
    EXPECT_STREQ(set->labels[2], "CO2");
    EXPECT_EQ(set->ring, nullptr);

    const std::string longName(60, 'n');
    const int second = WRDefineDynDataSet(longName.c_str(), 1, "", "", 4);
    // A 60-character name is cut to its first 41 characters, and a history length of 4 gives a
    // ring.
    EXPECT_EQ(std::string(GetDynDataSet(second)->name), longName.substr(0, 41));
    EXPECT_NE(GetDynDataSet(second)->ring, nullptr);

    // Value counts outside 1..32 are refused.
    kel::testkit::ScriptedPrompts prompts;
    // Each refusal raises this prompt once, and answering IDYES lets the call return 0.
    prompts.Expect("Illegal parameter for  - WRDefineDynDataSet").Reply(IDYES).Times(2);
    EXPECT_EQ(WRDefineDynDataSet("a", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(WRDefineDynDataSet("a", 33, nullptr, nullptr, 0), 0);
}

TEST_F(DataSetsTest, SlotsRunOutAtOneHundredNinetyNine)
{
    // Defines hand out slots 1..RT_MAX_DATASETS in order. Once all are taken the next define
    // returns 0, and freeing slot 50 makes 50 the next slot handed out.
    for (int i = 1; i <= RT_MAX_DATASETS; ++i)
        ASSERT_EQ(DefineSet(1), i);
    EXPECT_EQ(DefineSet(1), 0);
    EXPECT_EQ(WRFreeDynDataSet(50), 1);
    EXPECT_EQ(DefineSet(1), 50);
    // Handles 0 and 200 lie outside the slot range, so freeing them returns 0.
    EXPECT_EQ(WRFreeDynDataSet(0), 0);
    EXPECT_EQ(WRFreeDynDataSet(200), 0);
}

TEST_F(DataSetsTest, ARingThatCannotBeMadeLeavesTheSlotFree)
{
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Cannot allocate global memory").Reply(IDYES);
    // 32 values times 0xFFFFFFF0 samples cannot be allocated. The define returns 0 after the
    // prompt and slot 1 stays empty, so the next define still gets 1.
    EXPECT_EQ(WRDefineDynDataSet("huge", 32, nullptr, nullptr, 0xFFFFFFF0u), 0);
    EXPECT_EQ(GetDynDataSet(1), nullptr);
    EXPECT_EQ(DefineSet(1, 5), 1);
}

TEST_F(DataSetsTest, TheRingWrapsAndTheReadersFollowIt)
{
    const int slot = DefineSet(1, 5);
    // Seven writes go into a ring of five. Samples 1 and 2 are overwritten, the ring holds 3..7,
    // wrapped is set, and writeIndex is 7 mod 5 = 2.
    for (float v = 1; v <= 7; ++v)
        WRUpdateData(slot, &v, nullptr);
    const DynDataSetDesc* set = GetDynDataSet(slot);
    EXPECT_EQ(set->wrapped, 1u);
    EXPECT_EQ(set->writeIndex, 2u);
    float current = 0, previous = 0;
    WRGetLastData(slot, &current, &previous);
    EXPECT_EQ(current, 7);
    // The two latest samples, 7 and 6, come back as the current and previous values.
    EXPECT_EQ(previous, 6);

    struct Case
    {
        // How many samples to reach back from the newest; count is the size of the output array.
        UINT back;
        int count;
        std::vector<float> out; // -1: left as it was
    } cases[] = {
        {5, 5, {3, 4, 5, 6, 7}},
        {2, 5, {6, 7, -1, -1, -1}},
        {1, 1, {7}},
        {0, 3, {-1, -1, -1}},
        // More asked than the ring holds: the samples end at the array's end.
        {9, 7, {-1, -1, 3, 4, 5, 6, 7}},
    };
    // For back 2 and count 5, the two newest samples fill the array from its start. For back 9 and
    // count 7, only the ring's five samples exist, and they fill the last five places, leaving
    // out[0] and out[1] untouched.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.back);
        std::vector<float> out(static_cast<size_t>(c.count), -1.0f);
        const int n = WRGetHistData(slot, 0, out.data(), c.back, c.count);
        // The expected count is the smallest of back, the ring's five samples and count. For back
        // 9 and count 7 that is min(min(9, 5), 7) = 5.
        EXPECT_EQ(n, static_cast<int>(std::min<UINT>(std::min<UINT>(c.back, 5), static_cast<UINT>(c.count))));
        EXPECT_EQ(out, c.out);
    }

    // An unwrapped ring gives what it has.
    const int fresh = DefineSet(1, 10);
    for (float v = 1; v <= 3; ++v)
        WRUpdateData(fresh, &v, nullptr);
    std::vector<float> out(10, -1.0f);
    // A ring of 10 that got 3 samples returns just those 3, oldest first, even when 10 are asked
    // for.
    EXPECT_EQ(WRGetHistData(fresh, 0, out.data(), 10, 10), 3);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{1, 2, 3}));

    // Reset empties the ring and keeps the values.
    EXPECT_EQ(WRResetHistBuffer(slot), 1);
    // After the reset the ring yields no samples, while the last values survive.
    EXPECT_EQ(WRGetHistData(slot, 0, out.data(), 5, 5), 0);
    WRGetLastData(slot, &current, nullptr);
    EXPECT_EQ(current, 7);
}

TEST_F(DataSetsTest, ReadersReportFreeSlotsMissingRingsAndBadIndexes)
{
    const int noRing = DefineSet(2);
    const int ring = DefineSet(2, 4);
    float out[4]{}, lo = 0, hi = 0;
    kel::testkit::ScriptedPrompts prompts;
    // Prompts are counted per message. Slot 99 is free (two calls) and noRing has no history (two
    // calls). The ring with no sample yet answers a min/max request through the same no-history
    // message, which is the third. Value 2 of a two-value set and value -1 are illegal for
    // WRGetHistData.
    prompts.Expect("Bad data set handle").Reply(IDYES).Times(2);
    prompts.Expect("No history collection for data set ").Reply(IDYES).Times(3);
    prompts.Expect("Illegal parameter for  - WRGetHistData").Reply(IDYES).Times(2);
    EXPECT_EQ(WRGetHistData(99, 0, out, 1, 1), 0);
    EXPECT_EQ(WRGetMinMaxValues(99, 0, &lo, &hi), 0);
    EXPECT_EQ(WRGetHistData(noRing, 0, out, 1, 1), 0);
    EXPECT_EQ(WRGetMinMaxValues(noRing, 0, &lo, &hi), 0);
    EXPECT_EQ(WRGetMinMaxValues(ring, -1, &lo, &hi), 0); // no sample yet
    EXPECT_EQ(WRGetHistData(ring, 2, out, 1, 1), 0);
    EXPECT_EQ(WRGetHistData(ring, -1, out, 1, 1), 0);
}

TEST_F(DataSetsTest, MinimumAndMaximumOverOneOrAllValues)
{
    const int slot = DefineSet(2, 4);
    const float a[] = {1, 5}, b[] = {-2, 3};
    WRUpdateData(slot, a, nullptr);
    WRUpdateData(slot, b, nullptr);
    float lo = 0, hi = 0;
    // Value -1 takes every value of every sample: from 1, 5, -2 and 3 the minimum is -2 and the
    // maximum 5.
    EXPECT_EQ(WRGetMinMaxValues(slot, -1, &lo, &hi), 1);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 5);
    // Value 1 alone takes 5 and 3, giving 3 and 5.
    EXPECT_EQ(WRGetMinMaxValues(slot, 1, &lo, &hi), 1);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 5);
}

TEST_F(DataSetsTest, TheBitWordKeepsSixteenBits)
{
    const int slot = DefineSet(1);
    WRSetBit(slot, 3, 1, nullptr);
    WRSetBit(slot, 15, 1, nullptr);
    // Bits 3 and 15 together give 0x8008.
    EXPECT_EQ(WRGetBinData(slot), (1u << 15) | (1u << 3));
    // Bit 20 is in range 0..31 but lies past the 16-bit word, so the word does not change.
    WRSetBit(slot, 20, 1, nullptr);
    EXPECT_EQ(WRGetBinData(slot), (1u << 15) | (1u << 3)) << "bit 20 lies beyond the word";
    WRSetBit(slot, 15, 0, nullptr);
    EXPECT_EQ(WRGetBinData(slot), 1u << 3);
    // The exclusive form clears every other bit and stores the word it replaced, here 1 << 3, in
    // previousBits.
    WRSetBitExclusive(slot, 9, nullptr);
    EXPECT_EQ(WRGetBinData(slot), 1u << 9);
    EXPECT_EQ(GetDynDataSet(slot)->previousBits, 1u << 3);
    // Bit 31 is accepted, so the word is cleared, yet the bit itself is not kept, which leaves 0.
    WRSetBitExclusive(slot, 31, nullptr);
    EXPECT_EQ(WRGetBinData(slot), 0u) << "no bit of the word chosen";
    WRSetBitExclusive(slot, 9, nullptr);
    WRSetBit(slot, 32, 1, nullptr);
    WRSetBit(slot, -1, 1, nullptr);
    // Bits 32, -1 and 40 are rejected before any change, so even the exclusive call leaves bit 9
    // standing.
    WRSetBitExclusive(slot, 40, nullptr);
    EXPECT_EQ(WRGetBinData(slot), 1u << 9) << "bits outside 0..31 are ignored";
    WRUpdateBinaryData(slot, 0xFFFF, nullptr);
    EXPECT_EQ(WRGetBinData(slot), 0xFFFFu);
    // Slot 77 was never defined and reads as 0.
    EXPECT_EQ(WRGetBinData(77), 0u);
}

TEST_F(DataSetsTest, UpdatesReachTheBoundObjectsOfEveryPage)
{
    const int a = DefineSet(1), b = DefineSet(1);
    // Object 3 on the first graph is bound to a. On the second graph, b's object takes number 3,
    // so a's object there is number 4.
    GrDesc* first = RangedGraph([&](GrDesc* g) { AddBound(g, RT_TYPE_SCROLL, 1, a); });
    GrDesc* second = RangedGraph(
        [&](GrDesc* g)
        {
            AddBound(g, RT_TYPE_SCROLL, 1, b);
            AddBound(g, RT_TYPE_SCROLL, 1, a);
        });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const float v = 4;
    // With no graph given, the update reaches a's objects on both graphs, the first graph's before
    // the second's.
    WRUpdateData(a, &v, nullptr);
    ASSERT_EQ(seen.size(), 2u); // object 3 of each graph (1 and 2 are the axes)
    EXPECT_EQ(seen[0].number, 3);
    EXPECT_EQ(seen[1].number, 4);
    seen.clear();
    // Naming a graph confines the update to that graph.
    WRUpdateData(a, &v, first);
    EXPECT_EQ(seen.size(), 1u);

    // A hidden object is left alone.
    seen.clear();
    // Object 4 of the second graph is a's, so hiding it leaves only the first graph's update.
    GetObjDesc(second, 4, nullptr)->visible = 0;
    WRUpdateData(a, &v, nullptr);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DataSetsTest, BitWordsAdvanceOnlyTheLogicGraphsOfTheirSet)
{
    const int a = DefineSet(1), b = DefineSet(1);
    RangedGraph(
        [&](GrDesc* g)
        {
            EXPECT_EQ(AddBound(g, RT_TYPE_SCROLL, 4, a), 3);
            EXPECT_EQ(AddBound(g, RT_TYPE_SCROLL, 4, b), 4);
            EXPECT_EQ(AddBound(g, RT_TYPE_SCROLL, 1, a), 5); // not a logic graph
        });
    // A bit change on a reaches only object 3: object 4 shows b, and object 5 is of subtype 1.
    WRSetBit(a, 2, 1, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, 3);
}

TEST_F(DataSetsTest, ABlockFeedsEverySampleAndLeavesTheSetOnItsLast)
{
    const int slot = DefineSet(1, 8);
    WRSetAlarmProc(RecordAlarm);
    WRSetAlarm(slot, RT_ALARM_HIGH, 10, "High");
    RangedGraph([&](GrDesc* g) { AddBound(g, RT_TYPE_SCROLL, 1, slot); });
    const float block[] = {1, 2, 11};
    // Each of the three samples is handed to the bound object in turn, so seen gets three entries,
    // the last carrying 11.
    WRUpdateBlockData(slot, block, 3, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].value, 11);
    float current = 0, previous = 0;
    WRGetLastData(slot, &current, &previous);
    EXPECT_EQ(current, 11);
    // The set ends on the block's last sample, with the one before it, 2, as previous.
    EXPECT_EQ(previous, 2);
    // The alarm check judged the block's last sample.
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{slot, 0, RT_ALARM_HIGH, 11, 1}}));
    std::vector<float> out(3);
    EXPECT_EQ(WRGetHistData(slot, 0, out.data(), 3, 3), 3);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 11}));

    // Empty and negative blocks are refused.
    WRUpdateBlockData(slot, block, 0, nullptr);
    // A count of 0 or -4 writes nothing, so writeIndex stays at the 3 the block left.
    WRUpdateBlockData(slot, block, -4, nullptr);
    EXPECT_EQ(GetDynDataSet(slot)->writeIndex, 3u);

    // A set that no object shows ends on the block's last sample too, and is judged on it.
    const int unbound = DefineSet(1, 8);
    WRSetAlarm(unbound, RT_ALARM_HIGH, 10, "High");
    AlarmCalls().clear();
    const float alone[] = {12, 3, 14};
    // 12 is also above the limit of 10, yet the only alarm call is for 14. The check runs on the
    // last sample alone, even with no bound object.
    WRUpdateBlockData(unbound, alone, 3, nullptr);
    WRGetLastData(unbound, &current, &previous);
    EXPECT_EQ(current, 14);
    EXPECT_EQ(previous, 3);
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{unbound, 0, RT_ALARM_HIGH, 14, 1}}));
}

TEST_F(DataSetsTest, BlocksOfPairsNeverRunPastTheSetsValues)
{
    // Twenty values as (x, y) pairs need 40 floats per sample, while samples in the block lie 20
    // floats apart.
    const int slot = DefineSet(20, 4);
    DynDataSetDesc* set = GetDynDataSet(slot);
    set->xyPairs = 1;
    RangedGraph([&](GrDesc* g) { AddBound(g, RT_TYPE_SCROLL, 1, slot); });
    // Three samples of 20 (x, y) pairs, read with a stride of 20 floats: 80 floats in all.
    std::vector<float> samples(80);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    // The last sample starts at float 40, and its 40 floats run to 79, the end of the 80. Hence
    // current[0] = 40 and current[31] = 40 + 31 = 71.
    WRUpdateBlockData(slot, samples.data(), 3, nullptr);
    EXPECT_EQ(set->current[0], 40);
    EXPECT_EQ(set->current[31], 71);
    // The previous values hold sample 1, not the overhang of the current ones.
    EXPECT_EQ(set->previous[0], 20);
    EXPECT_EQ(set->previous[31], 51);
}

TEST_F(DataSetsTest, UseCountsFollowBindingReconnectingAndDeleting)
{
    const int a = DefineSet(1), b = DefineSet(1);
    WORD lines = 0;
    GrDesc* graph = RangedGraph([&](GrDesc* g)
                                { lines = WRSetAlarmLines(g, a, 0, 1, nullptr, nullptr, nullptr, nullptr); });
    ASSERT_NE(lines, 0);
    EXPECT_EQ(GetDynDataSet(a)->useCount, 1);
    EXPECT_EQ(WRFreeDynDataSet(a), 0);

    // Reconnecting moves the binding: a's count drops to 0 and b's rises to 1, after which a can
    // be freed.
    WRReconnectDynDataSet(graph, lines, b);
    EXPECT_EQ(GetDynDataSet(a)->useCount, 0);
    EXPECT_EQ(GetDynDataSet(b)->useCount, 1);
    WRReconnectDynDataSet(graph, lines, b); // the same set: nothing changes
    EXPECT_EQ(GetDynDataSet(b)->useCount, 1);
    EXPECT_EQ(WRFreeDynDataSet(a), 1);

    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Bad data set handle - WRReconnectDynDataSet").Reply(IDYES);
    prompts.Expect("Bad object handle - WRReconnectDynDataSet").Reply(IDYES);
    prompts.Expect("Illegal editing function for  - WRReconnectDynDataSet").Reply(IDYES);
    // By now a is freed, so its handle is bad. Object 9 does not exist, and object 1 is an axis,
    // which cannot be reconnected.
    WRReconnectDynDataSet(graph, lines, a);
    WRReconnectDynDataSet(graph, 9, b);
    WRReconnectDynDataSet(graph, 1, b); // an axis

    // Deleting the object releases its set, which lets b be freed.
    WRDeleteRTObject(graph, lines);
    EXPECT_EQ(GetDynDataSet(b)->useCount, 0);
    EXPECT_EQ(WRFreeDynDataSet(b), 1);
}

} // namespace
} // namespace trendkit::test
