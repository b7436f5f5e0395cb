// DDE client: dynamic data sets fed by items of DDE servers. Sets on the same service and topic
// share one conversation; each item is requested once and then followed by an advise link.
#include "TrendkitInternal.h"
#include "win32/textfield.h"

#include <cstdlib>
#include <cstring>
#include <string>

// A set that has this link is DDE-fed, so WRUpdateData ignores the values its caller passes.
struct DdeLink
{
    int update; // non-zero: each new item text runs WRUpdateData on the set
};

namespace trendkit
{
namespace
{

// At most 5 conversations exist at once, each with at most 16 items.
constexpr int kConversations = 5;
constexpr int kItems = 16;
// This is the timeout for the synchronous DDE client transactions, in milliseconds.
constexpr DWORD kTimeout = 3000;
constexpr int kTextSize = 1024;
// This bit is ORed into each value's current alarm byte while the link to the server is failing. A
// new conversation clears it.
constexpr BYTE kFailBit = 0x40;

// One requested and advised item, with the slot and set it feeds.
struct DdeItem
{
    HSZ item;
    int slot;
    DynDataSetDesc* set;
    // This is the number of values the first request delivered. Below 2, later advises update only
    // value 0.
    SHORT count; // values the item delivered at the first request
};

// One conversation shared by every set on the same service and topic. useCount counts the items on
// it, and a null item pointer marks a free item place.
struct ConvEntry
{
    HCONV conversation; // null: entry free
    HSZ service;
    HSZ topic;
    WORD useCount;
    DdeItem* items[kItems];
};

// One state exists per process. `text` is shared: ReadText must fill it just before ParseDdeItem
// or ParseDdeValues reads it.
struct DdeState
{
    DWORD instance = 0;
    char text[kTextSize] = {};
    ConvEntry entries[kConversations] = {};
};

DdeState& State()
{
    static DdeState state;
    return state;
}

// Reads a data handle into the text buffer, always terminated (a server's text need not be).
void ReadText(HDDEDATA data)
{
    char* text = State().text;
    // DdeGetData returns the number of bytes it copied, here at most kTextSize - 1, which leaves
    // room for the terminator.
    const DWORD n = DdeGetData(data, reinterpret_cast<LPBYTE>(text), kTextSize - 1, 0);
    text[n < static_cast<DWORD>(kTextSize) ? n : kTextSize - 1] = '\0';
}

void MarkFailed(DynDataSetDesc* set)
{
    // The fail bit marks each value of the set, capped at RT_MAX_VALUES, for the alarm check to
    // report.
    for (int i = 0; i < set->valueCount && i < RT_MAX_VALUES; ++i)
        set->currentAlarm[i] |= kFailBit;
}

// This frees the item's string handle and its record only. Stopping the advise and dropping the
// conversation's use are the caller's steps.
void FreeItem(ConvEntry& entry, int index)
{
    DdeItem* item = entry.items[index];
    if (item == nullptr)
        return;
    DdeFreeStringHandle(State().instance, item->item);
    std::free(item);
    entry.items[index] = nullptr;
}

// Ends the entry's conversation and frees all it holds, whatever its use count.
void ReleaseEntry(ConvEntry& entry)
{
    // A null conversation marks the entry free, so WRConnectDDE can reuse it afterwards.
    if (entry.conversation == nullptr)
        return;
    DdeDisconnect(entry.conversation);
    entry.conversation = nullptr;
    DdeFreeStringHandle(State().instance, entry.service);
    DdeFreeStringHandle(State().instance, entry.topic);
    entry.service = entry.topic = nullptr;
    for (int i = 0; i < kItems; ++i)
        FreeItem(entry, i);
    entry.useCount = 0;
}

// This is the entry pointer that WRConnectDDE stored as the conversation's user handle. The result
// is null when DDEML does not know the conversation.
ConvEntry* EntryOf(HCONV conversation)
{
    CONVINFO info{};
    info.cb = sizeof info;
    if (DdeQueryConvInfo(conversation, QID_SYNC, &info) == 0)
        return nullptr;
    return reinterpret_cast<ConvEntry*>(info.hUser);
}

// Drops one use of the entry's conversation; the last use ends it.
void DdeDisconnectConv(ConvEntry* entry)
{
    if (entry == nullptr)
        return;
    if (entry->useCount > 0)
        --entry->useCount;
    if (entry->useCount == 0)
        ReleaseEntry(*entry);
}

// New item text for the entry (mode 0: the item `item` changed; mode 1: the conversation ended,
// every item's set fails). Returns 0 without an entry.
int ParseDdeItem(HSZ item, ConvEntry* entry, int mode)
{
    // In mode 1 every item's set is marked failed and redrawn with its last values. In mode 0 the
    // shared text is parsed for each record whose item matches.
    if (entry == nullptr)
        return 0;
    for (DdeItem* record : entry->items)
    {
        if (record == nullptr)
            continue;
        DynDataSetDesc* set = record->set;
        if (mode == 1)
        {
            MarkFailed(set);
            WRUpdateData(record->slot, set->current, nullptr);
            continue;
        }
        if (DdeCmpStringHandles(record->item, item) != 0)
            continue;
        float values[RT_MAX_VALUES];
        const int count = ParseDdeValues(State().text, values, RT_MAX_VALUES);
        if (count == 0)
            continue; // no number in the text: the values stand
        if (record->count < 2)
        {
            set->previous[0] = set->current[0];
            set->current[0] = values[0];
        }
        else
            for (int i = 0; i < count; ++i)
            {
                set->previous[i] = set->current[i];
                set->current[i] = values[i];
            }
        if (set->ddeLink && set->ddeLink->update)
            WRUpdateData(record->slot, set->current, nullptr);
    }
    return 1;
}

} // namespace

// atof reads a number where FirstDig points, and FirstNotDig moves past it. The loop ends at `max`
// values or when FirstDig gives null. The result is the count read, 0 when the text has none.
int ParseDdeValues(const char* text, float* out, int max)
{
    int count = 0;
    const char* p = FirstDig(text);
    while (p && count < max)
    {
        out[count++] = static_cast<float>(std::atof(p));
        p = FirstDig(FirstNotDig(p));
    }
    return count;
}

void EndDde()
{
    DdeState& s = State();
    if (s.instance == 0)
        return;
    // Every conversation ends here, however many items still use it.
    for (ConvEntry& entry : s.entries)
        ReleaseEntry(entry);
    // After this the instance is 0, so the next WRInitDde or WRConnectDDE creates a new one.
    DdeUninitialize(s.instance);
    s.instance = 0;
}

void DropDdeLink(DynDataSetDesc* set)
{
    if (set == nullptr || set->ddeLink == nullptr)
        return;
    // The set's items stop feeding it before it goes.
    for (ConvEntry& entry : State().entries)
        for (int i = 0; i < kItems; ++i)
            if (entry.items[i] && entry.items[i]->set == set)
            {
                // The advise loop for each of the set's items is stopped first, then the record is
                // freed, then its use is dropped. If that was the last use the conversation ends,
                // and the loop finds the rest of that entry empty.
                DdeClientTransaction(nullptr, 0, entry.conversation, entry.items[i]->item, CF_TEXT,
                                     XTYP_ADVSTOP, kTimeout, nullptr);
                FreeItem(entry, i);
                DdeDisconnectConv(&entry);
            }
    std::free(set->ddeLink);
    set->ddeLink = nullptr;
}

// This does nothing and returns null.
HDDEDATA WINAPI DefDdeProc(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// Returns -1 for a free entry, otherwise its item count. The index must lie in 0..kConversations -
// 1, since it is not checked.
int DdeConversationUses(int index)
{
    const ConvEntry& entry = State().entries[index];
    return entry.conversation ? entry.useCount : -1;
}

} // namespace trendkit

using namespace trendkit;

// The instance is client-only and created once, with DdeCallback receiving its transactions. Later
// calls return the same instance, and a failed start returns 0.
DWORD WINAPI WRInitDde()
{
    DdeState& s = State();
    if (s.instance == 0)
    {
        DWORD instance = 0;
        if (DdeInitializeA(&instance, DdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
            return 0;
        s.instance = instance;
    }
    return s.instance;
}

// DdeCallback forwards transactions to this procedure after its own handling. Without a top block
// the call does nothing.
void WINAPI WRSetDdeProc(RTDdeProc proc)
{
    if (RTTopBlock* block = TopBlock())
        block->ddeProc = proc;
}

// The service name is `service`, or else the file name of `commandLine` without directory or
// extension. Example: "C:\\apps\\server.exe" gives "server".
void WINAPI WRConnectDDE(int slot, const char* commandLine, const char* service, const char* topic,
                         const char* item, int update)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr)
        return;
    DdeState& s = State();
    if (s.instance == 0 && WRInitDde() == 0)
        return;
    const DWORD inst = s.instance;

    std::string name;
    if (service && service[0])
        name = service;
    else if (commandLine && commandLine[0])
    {
        char program[_MAX_FNAME] = "";
        _splitpath(commandLine, nullptr, nullptr, program, nullptr);
        name = program;
    }
    HSZ hService = DdeCreateStringHandleA(inst, name.c_str(), 0);
    HSZ hTopic = DdeCreateStringHandleA(inst, topic ? topic : "", 0);

    // `failed` marks the set's values as failed at the end. `keptByEntry` means a new entry now
    // owns the service and topic handles, which are otherwise freed at the end.
    bool failed = true;
    bool keptByEntry = false;
    ConvEntry* entry = nullptr;
    for (ConvEntry& e : s.entries)
    {
        CONVINFO info{};
        info.cb = sizeof info;
        if (e.conversation && e.service == hService && e.topic == hTopic &&
            DdeQueryConvInfo(e.conversation, QID_SYNC, &info))
        {
            entry = &e;
            break;
        }
    }
    // The lambda lets every failure return early into the shared cleanup that follows it.
    [&]
    {
        if (entry == nullptr)
        {
            for (ConvEntry& e : s.entries)
                if (e.conversation == nullptr)
                {
                    entry = &e;
                    break;
                }
            if (entry == nullptr)
            {
                RTErrHdlr(kRtTooManyConversations, 0, nullptr);
                return;
            }
            // If no server answers and a command line was given, the program is started, given 500
            // ms, and the connect is tried once more. Errors go to RTErrHdlr as the DDEML error
            // code plus 100. A WinExec result below 32 means the start failed.
            HCONV conversation = DdeConnect(inst, hService, hTopic, nullptr);
            if (conversation == nullptr)
            {
                if (commandLine == nullptr)
                {
                    RTErrHdlr(static_cast<int>(DdeGetLastError(inst)) + 100, 2, name.c_str());
                    return;
                }
                if (WinExec(commandLine, SW_SHOWNORMAL) < 32)
                {
                    RTErrHdlr(static_cast<int>(DdeGetLastError(inst)) + 100, 2, commandLine);
                    return;
                }
                Delay(500, TRUE);
                conversation = DdeConnect(inst, hService, hTopic, nullptr);
                if (conversation == nullptr)
                {
                    RTErrHdlr(static_cast<int>(DdeGetLastError(inst)) + 100, 2, name.c_str());
                    return;
                }
            }
            *entry = ConvEntry{conversation, hService, hTopic, 0, {}};
            keptByEntry = true;
            // The user handle is how DdeCallback and EntryOf find this entry again.
            DdeSetUserHandle(conversation, QID_SYNC, reinterpret_cast<DWORD_PTR>(entry));
            for (int i = 0; i < set->valueCount && i < RT_MAX_VALUES; ++i)
                set->currentAlarm[i] &= static_cast<BYTE>(~kFailBit);
            AlarmDesc& fail = set->alarms[RT_ALARM_FAIL - 1];
            if (fail.message[0] == '\0')
                kel::CopyToField(fail.message, "FAIL");
        }

        int itemSlot = 0;
        while (itemSlot < kItems && entry->items[itemSlot])
            ++itemSlot;
        // A full entry reports the error but leaves the set's values unmarked. Its use count is
        // not raised.
        if (itemSlot == kItems)
        {
            RTErrHdlr(kRtTooManyItems, 0, nullptr);
            failed = false; // not the link's fault: the values stand
            return;
        }
        // The use is counted before the request, so each later failure undoes it through
        // DdeDisconnectConv. That ends a new conversation whose only use this was.
        ++entry->useCount;

        HSZ hItem = DdeCreateStringHandleA(inst, item ? item : "", 0);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, entry->conversation, hItem, CF_TEXT, XTYP_REQUEST,
                                             kTimeout, nullptr);
        if (data == nullptr)
        {
            if (const UINT error = DdeGetLastError(inst))
                RTErrHdlr(static_cast<int>(error) + 100, 0, nullptr);
            DdeFreeStringHandle(inst, hItem);
            DdeDisconnectConv(entry);
            return;
        }
        auto* record = static_cast<DdeItem*>(std::calloc(1, sizeof(DdeItem)));
        if (record == nullptr)
        {
            DdeFreeDataHandle(data);
            DdeFreeStringHandle(inst, hItem);
            DdeDisconnectConv(entry);
            return;
        }
        record->item = hItem;
        record->slot = slot;
        record->set = set;
        ReadText(data);
        // The first request's values go straight into the set's current values, and their count
        // sets record->count.
        record->count = static_cast<SHORT>(ParseDdeValues(s.text, set->current, RT_MAX_VALUES));
        DdeFreeDataHandle(data);

        if (DdeClientTransaction(nullptr, 0, entry->conversation, hItem, CF_TEXT, XTYP_ADVSTART, kTimeout,
                                 nullptr) == nullptr)
        {
            const UINT error = DdeGetLastError(inst);
            // No error code, or DMLERR_NOTPROCESSED, still keeps the item. Any other error undoes
            // it.
            if (error != DMLERR_NO_ERROR && error != DMLERR_NOTPROCESSED)
            {
                RTErrHdlr(static_cast<int>(error) + 100, 0, nullptr);
                std::free(record);
                DdeFreeStringHandle(inst, hItem);
                DdeDisconnectConv(entry);
                return;
            }
        }
        entry->items[itemSlot] = record;

        // The link is the set's only once the server took the item: until then the host's values
        // still count.
        if (set->ddeLink == nullptr)
            set->ddeLink = static_cast<DdeLink*>(std::calloc(1, sizeof(DdeLink)));
        // If the link's allocation fails, the set keeps the requested values but gets no link and
        // no update.
        if (set->ddeLink)
        {
            set->ddeLink->update = update;
            if (update)
                WRUpdateData(slot, set->current, nullptr);
        }
        failed = false;
    }();

    if (!keptByEntry)
    {
        DdeFreeStringHandle(inst, hService);
        DdeFreeStringHandle(inst, hTopic);
    }
    if (failed)
        MarkFailed(set);
}

HDDEDATA WINAPI DdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                            ULONG_PTR data1, ULONG_PTR data2)
{
    ConvEntry* entry = nullptr;
    if (conversation)
    {
        // A transaction on a conversation this client does not know returns at once, without
        // reaching the host's procedure.
        entry = EntryOf(conversation);
        if (entry == nullptr)
            return nullptr;
    }
    switch (type)
    {
    case XTYP_ADVDATA:
    {
        HDDEDATA fetched = nullptr;
        // An advise that brings no data is followed by a request for the item. Only the handle
        // fetched here is freed, and the server's own handle is not.
        if (data == nullptr)
            data = fetched =
                DdeClientTransaction(nullptr, 0, conversation, hsz2, format, XTYP_REQUEST, kTimeout, nullptr);
        if (data)
        {
            ReadText(data);
            ParseDdeItem(hsz2, entry, 0);
            if (fetched)
                DdeFreeDataHandle(fetched);
        }
        // Advise data is acknowledged and is not passed on to the host's procedure.
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
    }
    case XTYP_DISCONNECT:
    case XTYP_UNREGISTER:
        // An XTYP_UNREGISTER carries no conversation, so there is no entry and this call and the
        // release below do nothing.
        ParseDdeItem(hsz2, entry, 1);
        // The server is gone: its conversation ends for every item at once.
        if (entry)
            ReleaseEntry(*entry);
        break;
    default:
        break;
    }
    if (RTTopBlock* block = TopBlock(); block && block->ddeProc)
        block->ddeProc(type, format, conversation, hsz1, hsz2, data, data1, data2);
    return nullptr;
}
