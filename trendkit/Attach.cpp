// Library attach and detach, the binding to the host's top control block (InitRTDll, InitRTTop),
// the clean-up at exit, and the whole-degree sine and cosine tables of the meters.
#include "Bargraphs.h"
#include "Meters.h"
#include "ScrollGraph.h"
#include "TrendkitInternal.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace trendkit
{

// The single library state, created on first use.
Library& Lib()
{
    static Library library;
    return library;
}

// The module handle is looked up once and cached. GetModuleHandle adds no reference, so nothing
// needs to be released.
HINSTANCE Module()
{
    Library& lib = Lib();
    if (lib.module == nullptr)
        lib.module = GetModuleHandle(TRENDKIT_MODULE_NAME);
    return lib.module;
}

// Gives an empty string when no resource string has that id.
std::string LoadText(UINT id)
{
    std::string_view text;
    if (!kel::rc::FindString(Module(), id, &text))
        return {};
    return std::string(text);
}

// Null until a host is bound and InitRTTop has made its block.
RTTopBlock* TopBlock()
{
    TopDesc* top = Lib().top;
    return top ? static_cast<RTTopBlock*>(top->realTimeBlock) : nullptr;
}

// max counts characters, so the field must hold max+1 bytes. Longer text is cut, and null text
// leaves the field unchanged.
void CopyText(char* field, const char* text, size_t max)
{
    if (text != nullptr)
        kel::CopyToField(field, max + 1, text, kel::Overlong::Cut);
}

namespace
{

// Tables of 91 entries, one for each whole degree 0..90. The ends are set exactly, so that 90
// degrees gives exactly 1 and 0. If either allocation fails both stay null, and SinDeg and CosDeg
// fall back to std::sin and std::cos.
void InitSinCosTables()
{
    Library& lib = Lib();
    lib.sine = static_cast<float*>(std::calloc(91, sizeof(float)));
    lib.cosine = static_cast<float*>(std::calloc(91, sizeof(float)));
    if (lib.sine == nullptr || lib.cosine == nullptr)
    {
        std::free(lib.sine);
        std::free(lib.cosine);
        lib.sine = lib.cosine = nullptr;
        return;
    }
    lib.sine[0] = 0.0f;
    lib.cosine[0] = 1.0f;
    for (int i = 1; i < 90; ++i)
    {
        const float radians = static_cast<float>(i * 3.141592653589793 / 180.0);
        lib.sine[i] = static_cast<float>(std::sin(static_cast<double>(radians)));
        lib.cosine[i] = static_cast<float>(std::cos(static_cast<double>(radians)));
    }
    lib.sine[90] = 1.0f;
    lib.cosine[90] = 0.0f;
}

void RemoteRecalcThunk(GrDesc* graph, HDC dc, ObjDesc* object, float scale)
{
    RTRemoteRecalc(graph, dc, object, scale);
}

void AxisChangeThunk(GrDesc* graph, ObjDesc* object, int axisIndex)
{
    RescaleDynObj(graph, reinterpret_cast<RtObjDesc*>(object), axisIndex);
}

} // namespace

// Clears the periodic-update table before every object type registers itself.
void AttachLibrary()
{
    Module();
    for (UpdateEntry& e : ObjUpdateTable())
        e = UpdateEntry{};
    RegisterOwnTypes();
    RegisterControlType();
    RegisterAnnunciatorType();
    RegisterScrollTypes();
    RegisterBarTypes();
    RegisterTextTypes();
    RegisterTimeAxisTypes();
    RegisterDynGridType();
    RegisterMeterType();
    SetRemoteRecalc(RemoteRecalcThunk);
    InitSinCosTables();
}

void DetachLibrary()
{
    Library& lib = Lib();
    std::free(lib.sine);
    std::free(lib.cosine);
    lib.sine = lib.cosine = nullptr;
}

// Folds the angle into 0..360 and reads the table by quadrant symmetry. For example, 200 gives
// -sine[20], and -30 becomes -30 % 360 + 360 = 330, giving -cosine[60] = -0.5.
double SinDeg(int a)
{
    const Library& lib = Lib();
    if (lib.sine == nullptr)
        return std::sin(a * 3.141592653589793 / 180.0);
    if (a >= 361)
        a %= 360;
    else if (a < 0)
        a = a % 360 + 360;
    if (a <= 90)
        return lib.sine[a];
    if (a <= 180)
        return lib.cosine[a - 90];
    if (a <= 270)
        return -lib.sine[a - 180];
    return -lib.cosine[a - 270];
}

// Same folding as SinDeg; for example, 120 gives -sine[30] = -0.5.
double CosDeg(int a)
{
    const Library& lib = Lib();
    if (lib.cosine == nullptr)
        return std::cos(a * 3.141592653589793 / 180.0);
    if (a >= 361)
        a %= 360;
    else if (a < 0)
        a = a % 360 + 360;
    if (a <= 90)
        return lib.cosine[a];
    if (a <= 180)
        return -lib.sine[a - 90];
    if (a <= 270)
        return -lib.cosine[a - 180];
    return lib.sine[a - 270];
}

} // namespace trendkit

using namespace trendkit;

int WINAPI InitRTDll(TopDesc* top)
{
    // A block plotkit refused to start (another float type) is no block to bind: both libraries stay
    // with the host's current one.
    if (top == nullptr || top->realType != PK_REAL_TYPE)
        return 0;
    Lib().top = top;
    InitDll(top);
    if (top->realTimeBlock != nullptr)
        return 1;
    // A host without a block gets one here; if none can be made, the application exits.
    const int made = InitRTTop(top);
    if (made == 0)
        ExitApplication();
    return made;
}

int WINAPI InitRTTop(TopDesc* top)
{
    if (top == nullptr)
        return 0;
    // trendkit needs plotkit 2.5 or later; the minor version is a character code ('5' = 53).
    const BYTE requiredMajor = 2, requiredMinor = 53;
    int minor = 0;
    const int major = WGGetVersion(&minor);
    // Only the tens of the minor code are compared. For example, major 2 with minor 57 gives 5,
    // equal to 53/10, and passes, while minor 49 gives 4 and fails.
    if (major < requiredMajor || (major == requiredMajor && minor / 10 < requiredMinor / 10))
    {
        RTErrHdlr(kRtOldVersion, 0, nullptr);
        return 0;
    }
    // calloc leaves every field of the block zeroed before the default handlers are set.
    auto* block = static_cast<RTTopBlock*>(std::calloc(1, sizeof(RTTopBlock)));
    if (block == nullptr)
    {
        ErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return 0;
    }
    top->realTimeBlock = block;
    // Recorded so that RTCleanup can tell blocks this library made from any other pointer.
    Lib().blocks.push_back(block);
    block->alarmProc = DefAlarmProc;
    block->ddeProc = DefDdeProc;
    top->axisChangeHook = AxisChangeThunk;
    return 1;
}

void WINAPI RTCleanup(TopDesc* top)
{
    // A null block counts as known, so a host without a block passes this check and returns below.
    auto known = [](const void* block)
    {
        const auto& blocks = Lib().blocks;
        return block == nullptr || std::find(blocks.begin(), blocks.end(), block) != blocks.end();
    };
    if (top == nullptr || !WGIsDescValid(top) || !known(top->realTimeBlock))
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, "WRCleanup");
        return;
    }
    Library& lib = Lib();
    lib.top = top;
    auto* block = static_cast<RTTopBlock*>(top->realTimeBlock);
    if (block == nullptr)
        return;
    // The periodic updates of this host end with its block: their objects go with it.
    const std::span<UpdateEntry, RT_UPDATE_ENTRIES> table = ObjUpdateTable();
    // Entries of other hosts are packed to the front in their order and the rest are emptied. The
    // update timer stops only when no entries are left.
    int kept = 0;
    for (UpdateEntry& e : table)
        if (e.used && e.host != top->hostInstance)
            table[kept++] = e;
    for (int i = kept; i < RT_UPDATE_ENTRIES; ++i)
        table[i] = UpdateEntry{};
    if (kept == 0)
        StopUpdateTimer();
    EndDde();
    FreeAllPIDs();
    FreeAllDynDataSets();
    lib.blocks.erase(std::find(lib.blocks.begin(), lib.blocks.end(), block));
    std::free(block);
    top->realTimeBlock = nullptr;
}
