// Dynamic data sets: the slot table, definition and freeing, sample updates with their history ring
// and the fan-out to the bound objects of every page, the bit word of logic graphs and messages, and
// the history readers.
#include "ScrollGraph.h"
#include "TrendkitInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace trendkit
{
namespace
{

// Largest history ring accepted (bytes); a larger request is refused as out of memory.
constexpr uint64_t kMaxRingBytes = 0x7FFFFFFFu;

// The object types that the numeric fan-out counts toward a graph's realTimeCount and updates.
// Message objects and alarm line and mark objects are not among them, so a plain value update
// never redraws them.
bool IsFanOutType(int type)
{
    return type == RT_TYPE_SCROLL || type == RT_TYPE_XY || type == RT_TYPE_DYN_BARS ||
           type == RT_TYPE_DYN_TEXT || type == RT_TYPE_ANNUNCIATOR || type == RT_TYPE_METER;
}

// Floats moved per sample by block copies: pairs (x, y) of each value for XY-pair sets.
int SampleFloats(const DynDataSetDesc* set)
{
    // For example, 3 values with xyPairs set give 6 floats per sample, and 3 values without it
    // give 3.
    return set->valueCount << (set->xyPairs ? 1 : 0);
}

// The floats of one sample that fit the set's current or previous values.
int ValueFloats(const DynDataSetDesc* set)
{
    // The cap keeps the copies into current and previous inside their RT_MAX_VALUES floats. A set
    // of XY pairs whose doubled count would pass that limit has its tail dropped from those
    // copies.
    return std::min(SampleFloats(set), static_cast<int>(RT_MAX_VALUES));
}

// A set defined with capacity 0 has no ring, and nothing happens. The sample goes to slot
// writeIndex with a stride of valueCount floats. When writeIndex reaches capacity it goes back to
// 0 and wrapped stays set, so from then on the oldest sample sits at writeIndex. Example: with
// capacity 4, five appends leave writeIndex 1 and wrapped 1.
void AppendToRing(DynDataSetDesc* set, const float* sample, int floats)
{
    if (set->ring == nullptr)
        return;
    std::memcpy(set->ring + static_cast<size_t>(set->writeIndex) * set->valueCount, sample,
                static_cast<size_t>(floats) * sizeof(float));
    if (++set->writeIndex >= set->capacity)
    {
        set->writeIndex = 0;
        set->wrapped = 1;
    }
}

// This is the number of readable samples: capacity once the ring has wrapped, and otherwise the
// count written so far.
UINT ValidSamples(const DynDataSetDesc* set)
{
    return set->wrapped ? set->capacity : set->writeIndex;
}

// Ring position of the valid sample `i` (0 = the oldest).
size_t RingPosition(const DynDataSetDesc* set, UINT i)
{
    // The oldest sample is at writeIndex once the ring has wrapped, and at 0 before that. Example:
    // capacity 4, wrapped, writeIndex 1: i = 0 gives position 1 and i = 3 gives (1 + 3) % 4 = 0,
    // the newest.
    const UINT oldest = set->wrapped ? set->writeIndex : 0;
    return (static_cast<size_t>(oldest) + i) % set->capacity;
}

// Runs `visit` on every graph of the pages that hold real-time objects, page by page while pages
// are left to find. `stopAfterEveryPage`: the page count ends the walk also after a page without
// real-time objects (the bit-word fan-out).
template <typename Visit> void ForEachRtGraph(bool stopAfterEveryPage, Visit visit)
{
    TopDesc* top = Lib().top;
    if (top == nullptr || top->pageCount <= 0)
        return;
    int found = 0;
    // Page numbers start at 1, and missing pages are skipped. `found` counts the pages that exist,
    // so the walk can end once it has met top->pageCount of them instead of probing all
    // PK_MAX_PAGES.
    for (int number = 1; number < PK_MAX_PAGES; ++number)
    {
        PgDesc* page = GetPgDescPtr(number);
        if (page == nullptr)
            continue;
        ++found;
        if (page->hasRealTimeObjects)
        {
            for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
                if (GrDesc* graph = GetGrDescNum(page, slot))
                    visit(graph);
            if (found >= top->pageCount)
                return;
        }
        else if (stopAfterEveryPage && found >= top->pageCount)
            return;
    }
}

// `samples` holds n samples back to back, valueCount floats apart. Scroll and XY objects see every
// sample in turn through set->current, unless XYGraphUpdateBlock takes the whole block at once by
// returning true. Every other fan-out type sees only the last two samples. The caller passes n >=
// 2 (n == 1 takes the single-sample path), which the n - 2 index relies on.
void UpdateDynObjectsBlock(GrDesc* graph, DynDataSetDesc* set, const float* samples, int n)
{
    const int floats = ValueFloats(set);
    const int stride = set->valueCount;
    int met = 0;
    // Object numbers run from 1 to capacity. The walk ends early once it has met realTimeCount
    // fan-out objects, so gaps in the table cost nothing after the last object.
    for (int number = 1; number <= graph->capacity && met < graph->realTimeCount; ++number)
    {
        RtObjDesc* object = RtObjectAt(graph, number);
        if (object == nullptr || !IsFanOutType(object->head.type))
            continue;
        // Every fan-out object counts toward realTimeCount, not only those bound to this set, so
        // the count has to be raised before the set test.
        ++met;
        if (object->dataSet != set)
            continue;
        if (object->head.type == RT_TYPE_SCROLL || object->head.type == RT_TYPE_XY)
        {
            if (object->head.type == RT_TYPE_XY && XYGraphUpdateBlock(graph, object, samples, n, stride, floats))
                continue;
            for (int i = 0; i < n; ++i)
            {
                // Each sample in turn becomes the set's current values before the object draws it.
                // After this loop current holds the last sample, and WRUpdateBlockData rewrites
                // current and previous afterwards in any case.
                std::memcpy(set->current, samples + static_cast<size_t>(i) * stride, floats * sizeof(float));
                UpdateRTObj(graph, static_cast<WORD>(number));
            }
        }
        else
        {
            // Only the last two samples matter to these objects: sample n - 2 becomes previous and
            // sample n - 1 becomes current. Example: with n = 5 these are samples 3 and 4.
            std::memcpy(set->previous, samples + static_cast<size_t>(n - 2) * stride, floats * sizeof(float));
            std::memcpy(set->current, samples + static_cast<size_t>(n - 1) * stride, floats * sizeof(float));
            UpdateRTObj(graph, static_cast<WORD>(number));
        }
    }
}

// The bit word's fan-out with the full 32-bit word.
void UpdateBits(int slot, UINT bits, GrDesc* graph)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
        return;
    // The old word is kept in previousBits before the new one replaces it, and both are in place
    // before any object is updated.
    set->previousBits = set->bits;
    set->bits = bits;
    if (graph)
    {
        UpdateBinaryObjects(graph, set);
        return;
    }
    // With no graph given, every graph of every page is updated. Here the walk ends on reaching
    // the page count even at a page without real-time objects.
    ForEachRtGraph(true, [set](GrDesc* g) { UpdateBinaryObjects(g, set); });
}

} // namespace

// Slots run from 1 to RT_MAX_DATASETS, and index 0 of the table is not used. The result is null
// without a top block, for a slot out of range, or for an empty slot.
DynDataSetDesc* GetDynDataSet(int slot)
{
    RTTopBlock* block = TopBlock();
    if (block == nullptr || slot < 1 || slot > RT_MAX_DATASETS)
        return nullptr;
    return block->dataSets[slot];
}

namespace
{
// The copies a print copy of a graph draws from (CopyDynDataSet), valid while they live.
std::set<const DynDataSetDesc*>& PrintCopies()
{
    // This registry is what lets FreeDynDataSetCopy and IsDynDataSetValid tell a print copy from a
    // live set, since a copy sits in no slot.
    static std::set<const DynDataSetDesc*> copies;
    return copies;
}
} // namespace

void* CopyDynDataSet(const void* data)
{
    const auto* live = static_cast<const DynDataSetDesc*>(data);
    // The copy starts as a field-by-field copy of the live set. It then drops the DDE link and the
    // global ring handle, so freeing the copy can never touch the live set's resources.
    auto* copy = static_cast<DynDataSetDesc*>(std::malloc(sizeof(DynDataSetDesc)));
    if (copy == nullptr)
        return nullptr;
    *copy = *live;
    copy->ddeLink = nullptr; // a copy takes no more data
    copy->ringHandle = nullptr;
    copy->ring = nullptr;
    if (live->ring)
    {
        // This is the same (capacity + 1) * valueCount floats that WRDefineDynDataSet allocates.
        // Example: capacity 99 with 2 values gives 200 floats.
        const size_t floats =
            (static_cast<size_t>(live->capacity) + 1) * static_cast<size_t>(live->valueCount);
        copy->ring = static_cast<float*>(std::malloc(floats * sizeof(float)));
        if (copy->ring == nullptr)
        {
            // If the ring cannot be copied, the half-built copy is freed and the call returns
            // null, just as when the first allocation fails.
            std::free(copy);
            return nullptr;
        }
        std::memcpy(copy->ring, live->ring, floats * sizeof(float));
    }
    PrintCopies().insert(copy);
    return copy;
}

void FreeDynDataSetCopy(void* data)
{
    auto* copy = static_cast<DynDataSetDesc*>(data);
    // Only pointers registered as copies are freed. A live set, an unknown pointer or a second
    // free of the same copy leaves memory untouched.
    if (copy == nullptr || PrintCopies().erase(copy) == 0)
        return;
    std::free(copy->ring);
    std::free(copy);
}

bool IsDynDataSetValid(const DynDataSetDesc* set)
{
    RTTopBlock* block = TopBlock();
    if (block == nullptr || set == nullptr)
        return false;
    // A registered copy counts as valid without the valueCount check, but it still needs the top
    // block tested above.
    if (PrintCopies().count(set) != 0)
        return true;
    // A live set must sit in one of the slots and hold between 1 and RT_MAX_VALUES values.
    for (int slot = 1; slot <= RT_MAX_DATASETS; ++slot)
        if (block->dataSets[slot] == set)
            return set->valueCount >= 1 && set->valueCount <= RT_MAX_VALUES;
    return false;
}

void FreeAllDynDataSets()
{
    for (int slot = 1; slot <= RT_MAX_DATASETS; ++slot)
        if (DynDataSetDesc* set = GetDynDataSet(slot))
        {
            // Clearing the use count forces the free, because WRFreeDynDataSet refuses any set
            // that objects still use. The objects keep their dataSet pointers.
            set->useCount = 0;
            WRFreeDynDataSet(slot);
        }
}

// This is the single-sample fan-out. Each fan-out object bound to `set` redraws from the set's
// current and previous values.
void UpdateDynObjects(GrDesc* graph, DynDataSetDesc* set)
{
    int met = 0;
    for (int number = 1; number <= graph->capacity && met < graph->realTimeCount; ++number)
    {
        RtObjDesc* object = RtObjectAt(graph, number);
        if (object == nullptr || !IsFanOutType(object->head.type))
            continue;
        ++met;
        if (object->dataSet == set)
            UpdateRTObj(graph, static_cast<WORD>(number));
    }
}

void UpdateBinaryObjects(GrDesc* graph, DynDataSetDesc* set)
{
    int met = 0;
    for (int number = 1; number <= graph->capacity && met < graph->realTimeCount; ++number)
    {
        RtObjDesc* object = RtObjectAt(graph, number);
        if (object == nullptr ||
            (object->head.type != RT_TYPE_SCROLL && object->head.type != RT_TYPE_MESSAGE))
            continue;
        // Every scroll and message object counts toward realTimeCount here, whatever its set or
        // kind, because this walk stops on that count.
        ++met;
        // Only the logic graphs and messages of this set take the new word.
        const bool logic = object->head.type == RT_TYPE_SCROLL && object->head.subKind == 4;
        if ((logic || object->head.type == RT_TYPE_MESSAGE) && object->dataSet == set)
            UpdateRTObj(graph, static_cast<WORD>(number));
    }
}

} // namespace trendkit

using namespace trendkit;

// The result is the new slot number, or 0 in any of these cases: no top block, a count outside
// 1..RT_MAX_VALUES, a full table, or no memory. The count is stored as a signed char.
int WINAPI WRDefineDynDataSet(const char* name, int count, const char* units, const char* labels,
                              UINT capacity)
{
    RTTopBlock* block = TopBlock();
    if (block == nullptr)
        return 0;
    if (count < 1 || count > RT_MAX_VALUES)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, " - WRDefineDynDataSet");
        return 0;
    }
    // The new set takes the first empty slot. A full table returns 0 without an error message.
    int slot = 1;
    while (slot <= RT_MAX_DATASETS && block->dataSets[slot] != nullptr)
        ++slot;
    if (slot > RT_MAX_DATASETS)
        return 0;
    auto* set = static_cast<DynDataSetDesc*>(std::calloc(1, sizeof(DynDataSetDesc)));
    if (set == nullptr)
    {
        ErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return 0;
    }
    set->valueCount = static_cast<signed char>(count);
    if (name && name[0])
        CopyText(set->name, name, RT_NAME_MAX);
    else
        std::snprintf(set->name, sizeof set->name, "Dynamic Data Set # %d", slot);
    CopyText(set->units, units, RT_UNITS_MAX);
    if (labels && labels[0])
    {
        // One 16-character field per value, blank-padded: its first 15 characters without trailing
        // blanks. A shorter text ends the fields early; the caller's text is only read.
        const size_t length = strnlen(labels, static_cast<size_t>(count) * 16);
        for (int i = 0; i < count; ++i)
        {
            const size_t start = static_cast<size_t>(i) * 16;
            if (start >= length)
                break;
            size_t n = std::min<size_t>(RT_LABEL_MAX, length - start);
            while (n > 0 && labels[start + n - 1] == ' ')
                --n;
            std::memcpy(set->labels[i], labels + start, n);
            set->labels[i][n] = '\0';
        }
    }
    // A capacity of 0 means the set keeps no history. The ring holds capacity + 1 samples.
    // Example: capacity 1000 with 4 values needs 1001 * 4 * 4 = 16016 bytes.
    if (capacity > 0)
    {
        const uint64_t bytes =
            (static_cast<uint64_t>(capacity) + 1) * static_cast<uint64_t>(count) * sizeof(float);
        HGLOBAL ring =
            bytes <= kMaxRingBytes ? GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(bytes)) : nullptr;
        float* locked = ring ? static_cast<float*>(GlobalLock(ring)) : nullptr;
        if (locked == nullptr)
        {
            if (ring)
                GlobalFree(ring);
            std::free(set);
            RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
            return 0;
        }
        set->ringHandle = ring;
        set->ring = locked;
        set->capacity = capacity;
    }
    // The slot is filled only after every step has succeeded, so a failure leaves the table as it
    // was.
    block->dataSets[slot] = set;
    return slot;
}

// The result is 1 when the set is freed. It is 0 without a top block, for an invalid slot, or
// while any object still holds the set through useCount.
int WINAPI WRFreeDynDataSet(int slot)
{
    RTTopBlock* block = TopBlock();
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (block == nullptr || !IsDynDataSetValid(set) || set->useCount > 0)
        return 0;
    // The DDE items stop feeding the set before its memory goes, so no later callback writes into
    // freed memory.
    DropDdeLink(set);
    if (set->ringHandle)
    {
        GlobalUnlock(set->ringHandle);
        GlobalFree(set->ringHandle);
    }
    std::free(set);
    // Clearing the slot makes it the first candidate for the next WRDefineDynDataSet.
    block->dataSets[slot] = nullptr;
    return 1;
}

void WINAPI WRUpdateData(int slot, const float* values, GrDesc* graph)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
        return;
    // A DDE-fed set ignores `values`. ParseDdeItem has already shifted current into previous, so
    // this call only runs the alarm check and the fan-out. Without a link, a null `values` does
    // nothing at all.
    if (set->ddeLink == nullptr)
    {
        if (values == nullptr)
            return;
        const size_t bytes = static_cast<size_t>(set->valueCount) * sizeof(float);
        std::memcpy(set->previous, set->current, bytes);
        std::memcpy(set->current, values, bytes);
        AppendToRing(set, set->current, set->valueCount);
    }
    // The alarm check runs on the new values before any object is redrawn.
    if (set->alarmCheckOn)
        CheckAlarms(set, slot);
    if (graph)
    {
        UpdateDynObjects(graph, set);
        return;
    }
    ForEachRtGraph(false, [set](GrDesc* g) { UpdateDynObjects(g, set); });
}

// Unlike WRUpdateData, every sample of the block goes to the history ring whether or not a DDE
// link feeds the set. A single sample is handed to WRUpdateData instead.
void WINAPI WRUpdateBlockData(int slot, const float* samples, int n, GrDesc* graph)
{
    if (n <= 0 || samples == nullptr)
        return;
    if (n == 1)
    {
        WRUpdateData(slot, samples, graph);
        return;
    }
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
        return;
    const int floats = SampleFloats(set);
    for (int i = 0; i < n; ++i)
        AppendToRing(set, samples + static_cast<size_t>(i) * set->valueCount, floats);
    if (graph)
        UpdateDynObjectsBlock(graph, set, samples, n);
    else
        ForEachRtGraph(false, [&](GrDesc* g) { UpdateDynObjectsBlock(g, set, samples, n); });
    // The set ends on the block's last two samples, whichever objects were shown them, and the alarm
    // check judges those (a DDE link keeps the values it wrote).
    if (set->ddeLink == nullptr)
    {
        const size_t bytes = static_cast<size_t>(ValueFloats(set)) * sizeof(float);
        // Example: with n = 3, sample 1 becomes previous and sample 2 becomes current.
        std::memcpy(set->previous, samples + static_cast<size_t>(n - 2) * set->valueCount, bytes);
        std::memcpy(set->current, samples + static_cast<size_t>(n - 1) * set->valueCount, bytes);
    }
    if (set->alarmCheckOn)
        CheckAlarms(set, slot);
}

// This copies valueCount floats into each buffer given. Either pointer may be null to skip that
// copy.
void WINAPI WRGetLastData(int slot, float* current, float* previous)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
        return;
    const size_t bytes = static_cast<size_t>(set->valueCount) * sizeof(float);
    if (current)
        std::memcpy(current, set->current, bytes);
    if (previous)
        std::memcpy(previous, set->previous, bytes);
}

// The result is the number of samples copied into `out`, oldest first. `back` says how many
// samples back from the newest to start, and is clamped to the valid count. Example: not wrapped
// with writeIndex 10, back 3 and count 5: n = 3, first = 7, and samples 7, 8 and 9 go to
// out[0..2].
int WINAPI WRGetHistData(int slot, int index, float* out, UINT back, int count)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
    {
        ErrHdlr(PK_MSG_BAD_DATA_SET, 0, nullptr);
        return 0;
    }
    if (set->ring == nullptr)
    {
        RTErrHdlr(kRtNoHistory, 0, nullptr);
        return 0;
    }
    if (index < 0 || index >= set->valueCount)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, " - WRGetHistData");
        return 0;
    }
    if (out == nullptr || count <= 0)
        return 0;
    const UINT valid = ValidSamples(set);
    back = std::min(back, valid);
    const UINT n = std::min(static_cast<UINT>(count), back);
    size_t at = 0;
    // When the ring has wrapped and more samples are asked for than it holds, the data is placed
    // at the end of `out`. Example: capacity 100, count 150, back 200: back becomes 100, n = 100
    // and at = 50, so out[50..149] is filled and out[0..49] is left untouched.
    if (set->wrapped && static_cast<UINT>(count) > set->capacity)
        at = static_cast<size_t>(count) - set->capacity;
    const UINT first = valid - back; // valid-sample number of the first copied sample
    for (UINT i = 0; i < n; ++i)
        out[at + i] = set->ring[RingPosition(set, first + i) * set->valueCount + index];
    return static_cast<int>(n);
}

UINT WINAPI WRGetBinData(int slot)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    // A missing set reads as 0, the same as a set with every bit clear.
    return set ? set->bits : 0;
}

void WINAPI WRUpdateBinaryData(int slot, WORD bits, GrDesc* graph)
{
    // The 16-bit word is widened to 32 bits, so bits 16..31 of the stored word end up clear.
    UpdateBits(slot, bits, graph);
}

// Both take the 16-bit path of WRUpdateBinaryData: bits 16..31 never reach the word, as no message
// object can show them.
void WINAPI WRSetBit(int slot, int bit, int on, GrDesc* graph)
{
    if (bit < 0 || bit >= 32 || GetDynDataSet(slot) == nullptr)
        return;
    // The word is read back, changed in one bit and written whole, so the other low bits keep
    // their state. Example: bit 3 on over 0x0001 gives 0x0009.
    UINT word = WRGetBinData(slot);
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
    WRUpdateBinaryData(slot, static_cast<WORD>(word), graph);
}

void WINAPI WRSetBitExclusive(int slot, int bit, GrDesc* graph)
{
    if (bit < 0 || bit >= 32)
        return;
    // Every other bit is cleared. A missing set is caught inside UpdateBits, which then does
    // nothing.
    WRUpdateBinaryData(slot, static_cast<WORD>(1u << bit), graph);
}

int WINAPI WRGetMinMaxValues(int slot, int index, float* min, float* max)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
    {
        ErrHdlr(PK_MSG_BAD_DATA_SET, 0, nullptr);
        return 0;
    }
    if (set->ring == nullptr || ValidSamples(set) == 0)
    {
        RTErrHdlr(kRtNoHistory, 0, nullptr);
        return 0;
    }
    // A negative index asks for the extremes over all values. An index past the last value is
    // refused.
    if (index >= set->valueCount)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, " - WRGetMinMaxValues");
        return 0;
    }
    // The starting bounds lie outside any usual sample, so the first value read replaces both.
    float lo = 1e31f, hi = -1e31f;
    const UINT valid = ValidSamples(set);
    for (UINT i = 0; i < valid; ++i)
    {
        const float* sample = set->ring + RingPosition(set, i) * set->valueCount;
        // Example: index -1 with 3 values scans v = 0..2, and index 1 scans only v = 1.
        for (int v = index < 0 ? 0 : index; v < (index < 0 ? set->valueCount : index + 1); ++v)
        {
            lo = std::min(lo, sample[v]);
            hi = std::max(hi, sample[v]);
        }
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
    return 1;
}

// Readers see zero valid samples afterwards. The set's current and previous values and its bit
// word are left as they were.
int WINAPI WRResetHistBuffer(int slot)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (!IsDynDataSetValid(set))
        return 0;
    set->wrapped = 0;
    set->writeIndex = 0;
    if (set->ring)
        std::memset(set->ring, 0, static_cast<size_t>(set->capacity) * set->valueCount * sizeof(float));
    return 1;
}

void WINAPI WRReconnectDynDataSet(GrDesc* graph, WORD number, int slot)
{
    static const char kName[] = " - WRReconnectDynDataSet";
    // EntrySet and EntryObject are given the entry point's name for their error messages.
    DynDataSetDesc* set = EntrySet(slot, kName);
    if (set == nullptr)
        return;
    ObjDesc* head = EntryObject(graph, number, kName);
    if (head == nullptr)
        return;
    const int type = head->type;
    if (type != RT_TYPE_ALARM_LINES && type != RT_TYPE_ALARM_MARKS && type != RT_TYPE_SCROLL &&
        type != RT_TYPE_XY && type != RT_TYPE_DYN_BARS && type != RT_TYPE_DYN_TEXT && type != RT_TYPE_METER)
    {
        ErrHdlr(PK_MSG_ILLEGAL_EDIT, 2, kName);
        return;
    }
    // A graph that shows history goes back to live drawing first, its labels moved on as a resume does.
    if (ScrollDesc* s = type == RT_TYPE_SCROLL || type == RT_TYPE_XY ? AsScroll(head) : nullptr;
        s && s->frozen)
        WRResumeScroll(graph, number);
    auto* object = reinterpret_cast<RtObjDesc*>(head);
    // Binding the same set again ends here, after a frozen graph has already been resumed.
    if (object->dataSet == set)
        return;
    // The object's hold moves from the set it holds (a frozen graph's live set) to the new one.
    const RtObjectType* kind = FindRtType(type);
    // The type's boundSet hook, when present, names the set the object really holds. Otherwise the
    // held set is dataSet itself.
    DynDataSetDesc* held = kind && kind->boundSet ? kind->boundSet(object) : object->dataSet;
    // The old set's use count is dropped only if that set is still valid, and it never goes below
    // zero.
    if (IsDynDataSetValid(held) && held->useCount > 0)
        --held->useCount;
    object->dataSet = set;
    ++set->useCount;
    // Alarm lines and marks recompute their positions from the new set. Other types rebuild
    // through their type's reconnect hook, if they have one.
    if (type == RT_TYPE_ALARM_LINES || type == RT_TYPE_ALARM_MARKS)
        CalcAlarmLines(graph, object);
    else if (kind && kind->reconnect)
        kind->reconnect(graph, object);
}
