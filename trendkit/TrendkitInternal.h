// State and helpers shared by trendkit's modules (not exported).
#pragma once

#include "PlotkitExtension.h"
#include "trendkit.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace trendkit
{

// A record reached through its block's handle, kept from one look to the next: while the handle is
// the one found and no block was freed or moved since (kel::MemoryBlocksSerial), the address found
// then is still the record's, and a periodic look costs no lookup in the handle table.
struct KeptLock
{
    HGLOBAL block = nullptr;
    void* record = nullptr;
    uint64_t serial = 0;

    // The record of `current` (null for none).
    void* Lock(HGLOBAL current);
};

// Object `number` of a live graph (null for none), kept in `kept` for the next look.
ObjDesc* KeptObject(const GrDesc* graph, int number, KeptLock& kept);

// One entry of the periodic-update table. Graphs and objects are kept by handle and number and
// looked up at each tick, so an entry never reaches a freed record; what a tick found is kept for
// the next while it still stands.
struct UpdateEntry
{
    bool used;
    HINSTANCE host; // the host instance at registration
    SHORT graph;    // graph handle
    WORD object;    // object number
    KeptLock pageFound{}, graphFound{}, objectFound{};
};

// Library-wide state (one per process).
struct Library
{
    HINSTANCE module = nullptr;
    TopDesc* top = nullptr; // the current top control block
    float* sine = nullptr;  // 91 entries each
    float* cosine = nullptr;
    bool boxOpen = false;
    UINT_PTR timer = 0;
    UpdateEntry updates[RT_UPDATE_ENTRIES]{};
    std::vector<RTTopBlock*> blocks; // the blocks this library made and has not freed
};
Library& Lib();
// The periodic-update table, packed from the first entry: the first unused entry ends it.
inline std::span<UpdateEntry, RT_UPDATE_ENTRIES> ObjUpdateTable()
{
    return Lib().updates;
}

// Library load and unload.
void AttachLibrary();
void DetachLibrary();
HINSTANCE Module();
std::string LoadText(UINT id);

// The error reporter: codes below 100 are plotkit's; 100 and above trendkit's. Returns 1 when the
// user chose to stop.
int RTErrHdlr(int code, int mode, const char* name);
// trendkit's own messages (the text is string code - 90); plotkit's are PK_MSG_*.
enum RtMessage : int
{
    kRtTooManyConversations = 118,
    kRtTooManyItems = 119,
    kRtNoFreeTimers = 133,
    kRtNoHistory = 134,
    kRtRangeTooLarge = 135,
    kRtWindowTooSmall = 136,
    kRtOldVersion = 149,
};

// The opening of the exported functions. A graph an object is built on or found in: false, without
// a message, for a null or dead graph.
bool LiveGraph(const GrDesc* graph);
// The data set in `slot` a function builds on: null after message PK_MSG_BAD_DATA_SET naming the
// function, which the graph builders leave out while the user's abort is in force.
enum class WhileAborting
{
    Report,
    Quiet
};
DynDataSetDesc* EntrySet(int slot, const char* name, WhileAborting aborting = WhileAborting::Report);
// Positions per screen a time-based graph accepts (range / interval): more would not fit the pixel
// coordinates.
inline constexpr double kMaxPoints = 32701;
// The world range along a graph's time axis: x for direction 1, else y.
double TimeAxisRange(const GrDesc* graph, int direction);
// Object `number` of `graph` a function works on: null after message PK_MSG_BAD_OBJECT naming the
// function (mode 2; mode 0 without a name) for a null graph or no such object.
ObjDesc* EntryObject(GrDesc* graph, int number, const char* name);

// The values of a DDE item's text (a server's bytes, terminated): up to `max` numbers, separated
// by anything that is not part of a number. Returns how many were read.
int ParseDdeValues(const char* text, float* out, int max);

// The RTTopBlock of the current top block (null before InitRTTop).
RTTopBlock* TopBlock();
// The data set of a slot 1-199, null for any other slot or a free one.
DynDataSetDesc* GetDynDataSet(int slot);
bool IsDynDataSetValid(const DynDataSetDesc* set);
// A copy of a set with its history that a print copy of a graph draws from (null without memory);
// it counts as valid until FreeDynDataSetCopy, and no DDE link writes it.
void* CopyDynDataSet(const void* set);
void FreeDynDataSetCopy(void* copy);
void FreeAllDynDataSets();
DynDataSetDesc* GetObjDataSet(RtObjDesc* object);

// What trendkit needs of each of its object types beyond plotkit's part. Types register once
// (RegisterRtType); the object core, the deletion, the fan-out and the picker dispatch through it.
struct RtObjectType
{
    int type = 0;
    UINT size = 0;
    // Frees what the record owns; called for any record plotkit frees (also edit copies, whose
    // buffers `copy` made their own). Must leave the record's pointers null.
    void (*release)(GrDesc* graph, RtObjDesc* object) = nullptr;
    // Gives a byte copy of the record its own buffers; FALSE when they cannot be made.
    BOOL (*copy)(GrDesc* graph, const RtObjDesc* source, RtObjDesc* copy) = nullptr;
    // Font and size re-scale after a page or graph size change.
    void (*recalc)(GrDesc* graph, HDC dc, RtObjDesc* object, float scale) = nullptr;
    // After the object's ranges followed an axis (RescaleDynObj): its own recomputation. `oldSpan`
    // is the old span along the time direction, `timeHigh` the high end of the old time range.
    void (*rescale)(GrDesc* graph, RtObjDesc* object, int axisDirection, float oldSpan,
                    float timeHigh) = nullptr;
    // Whether a new value-axis range can be taken (scroll graphs limit their points per screen).
    bool (*checkRange)(RtObjDesc* object, float range) = nullptr;
    // After WRReconnectDynDataSet stored a new set in the object.
    void (*reconnect)(GrDesc* graph, RtObjDesc* object) = nullptr;
    // The data set whose use count the object holds (frozen scroll graphs: the live one).
    DynDataSetDesc* (*boundSet)(RtObjDesc* object) = nullptr;
    // Picking by line (tolerance in logical units) and by area; p in graph logical units. `picked`
    // comes with the object's rectangle; a hit on one part (a bar, band or cell) puts that part's
    // rectangle there. The object itself stays as it is.
    bool (*hitLine)(GrDesc* graph, RtObjDesc* object, POINT p, int tolerance, RECT* picked) = nullptr;
    bool (*hitBox)(GrDesc* graph, RtObjDesc* object, POINT p, RECT* picked) = nullptr;
    // The edit dialog; returns its result (2: cancelled).
    int (*edit)(GrDesc* graph, RtObjDesc* object, HGLOBAL handle) = nullptr;
    // The colour a value `index` is drawn in (trace, bar or needle), for texts that borrow it;
    // false when the object has none for that value.
    bool (*valueColour)(RtObjDesc* object, int index, COLORREF* colour) = nullptr;
    // Where the object may draw beyond its rectangle (logical units); null: its rectangle.
    void (*inkArea)(GrDesc* graph, RtObjDesc* object, RECT* area) = nullptr;
    // Its rectangle follows what it measures while it paints (plotkit's WGRedrawObject lays it out
    // first).
    bool laysOutWhileDrawing = false;
};
void RegisterRtType(const RtObjectType& type);
// Gives plotkit's description of a real-time type its property, member line, selected member and
// recompute hooks (the property accessors and the picker reach the records through them).
void SetPropertyHooks(PlotObjectType& plot);
// The annunciator's answer to the property accessors (its record is its module's own).
int AnnunciatorProperty(GrDesc* graph, RtObjDesc* object, int property, int member, bool change,
                        PlotPropertyValue* value);
const RtObjectType* FindRtType(int type);
// Registers the types the object core keeps itself (alarm lines, marks, text); run at load.
void RegisterOwnTypes();

// Object core.
RtObjDesc* AllocRTObject(GrDesc* graph, int type, WORD subtype);
// Counts the object made by AllocRTObject; returns its number.
WORD CommitRTObject(GrDesc* graph);
// Frees the record AllocRTObject made for a creator that then failed.
void AbandonRTObject(GrDesc* graph);
void UpdateRTObj(GrDesc* graph, WORD number);
RtObjDesc* RtObjectAt(GrDesc* graph, int number);
void DefPaintProc(GrDesc* graph, HDC dc);
void DefUpdateProc(GrDesc* graph, RtObjDesc* object);
bool CheckScrollRange(RtObjDesc* object, float range);
// The object's time range, low to high: its x range when time runs along x (direction 1), else y.
void GetTimeRange(const RtRangedDesc* object, float& low, float& high);
// plotkit's re-scale hook for trendkit's types (SetRemoteRecalc).
void RTRemoteRecalc(GrDesc* graph, HDC dc, ObjDesc* object, float scale);
// Links a ranged object to the axes whose ranges match its own.
void LinkAxes(GrDesc* graph, RtRangedDesc* object);

// Fan-out of new data to bound objects.
void UpdateDynObjects(GrDesc* graph, DynDataSetDesc* set);
void UpdateBinaryObjects(GrDesc* graph, DynDataSetDesc* set);

// Alarms.
void CheckAlarms(DynDataSetDesc* set, int slot);
void WINAPI DefAlarmProc(int slot, int index, int kind, float value, int state);
void RefreshAlarmObjects(DynDataSetDesc* set);
void CalcAlarmLines(GrDesc* graph, RtObjDesc* object);
// Widest alarm or normal message of `set` in the font of the set's alarm text on `graph`.
int AlarmTextWidth(GrDesc* graph, DynDataSetDesc* set);
// Measures an alarm text's messages in its font and fits its width to them, left edge kept.
void FitAlarmText(GrDesc* graph, DynTextDesc* object);
// The bottom edge of a dynamic or alarm text created without one: its rows of text.
void DynTextAutoHeight(DynTextDesc* object);

// Periodic updates.
// 1 added or already there, 0 table full.
int AddObjTimeUpdate(GrDesc* graph, WORD number);
void RemoveObjTimeUpdate(GrDesc* graph, WORD number);

// Drawing utilities.
// Values of an object to pixels across (direction 0) or up (direction 1) the graph's plot as the
// object's axis in that direction is now; the axis is looked up once, for as many values as come.
class PixelScale
{
public:
    PixelScale(GrDesc* graph, const RtRangedDesc& object, int direction);
    int operator()(float value) const;

private:
    bool across_;
    bool log_ = false;
    double decades_ = 0.0, logLow_ = 0.0;
    double low_, span_;
    double origin_, length_, outside_;
};
void MapValuesToPixels(GrDesc* graph, RtRangedDesc* object, const float* values, int* pixels, int n);
// The rectangle the last pick flashed: the bar, band or cell hit, else the object's rectangle.
RECT PickedRect();
void SetPlotClip(GrDesc* graph, HDC dc);
void SetGraphClip(GrDesc* graph, HDC dc);
void InvalidateGraphRect(GrDesc* graph, const RECT* rect);
// Coordinates moved to whole pixels of `dc`, along X (direction 1) or Y, as WGExactPixel moves one
// (through device units and back, relative to the origin), a few hundred to a call of the DC.
void SnapToPixels(HDC dc, int direction, int* values, int n);
// Rectangle arithmetic of graph logical units.
void GrowRect(RECT* r, int dx, int dy);
bool PointInRect(const RECT& r, POINT p); // right and bottom edges excluded, either orientation
bool RectsMeet(const RECT& a, const RECT& b);
RECT UnitedRect(const RECT& a, const RECT& b);
void CopyGraphRanges(GrDesc* graph, RtRangedDesc* object);
HPEN CreateSelectPen(HDC dc, const LOGPEN* pen);
bool IsStockColour(COLORREF colour);
int BarLabelCode(int code);
// The context an object draws on: metafile while copying, printer while printing, else the window.
HDC DrawingDC(GrDesc* graph);
bool IsCopying(GrDesc* graph);
double SinDeg(int degrees);
double CosDeg(int degrees);

// Child-window controls' type (type 111); run at load.
void RegisterControlType();
// The annunciator's type (type 109); run at load.
void RegisterAnnunciatorType();
// A dynamic legend of RT object `number` from `size` bytes of rows 42 characters apart.
WORD DynLegendOfRows(GrDesc* graph, float left, float top, float right, float bottom, int frameColour,
                     int frameWidth, int textColour, int areaColour, int orientation, const char* rows,
                     size_t size, WORD number, int textOnly);
// The button WRChangeButtonState shows pressed until its release timer ends (null: none).
HWND PressedControlWindow();

// Copies a caller's text into one of the library's fields of max + 1 bytes. The interface keeps the
// first `max` characters of a longer text, as it documents for each field; a null text leaves
// `field` alone.
void CopyText(char* field, const char* text, size_t max);

// Measures a message object's texts in its font and grows its box to the widest (never shrinks it).
void FitMessageBox(GrDesc* graph, MessageDesc* object);

// Dynamic texts and messages; time axes and their labels; dynamic grids (registered at load).
void RegisterTextTypes();
void RegisterTimeAxisTypes();
void RegisterDynGridType();
// One text height (logical y units) in logical x units of the graph.
int TextHeightInX(GrDesc* graph, int height);
// After a font change: a dynamic or alarm text measured again in its new font, its rectangle kept
// at the edge (or centre) its alignment names; a message's box fitted to its widest text.
void LayoutDynamicText(GrDesc* graph, RtObjDesc* object);
void LayoutMessage(GrDesc* graph, RtObjDesc* object);

} // namespace trendkit

namespace trendkit
{

// One PID loop (owned by the PID table of the RTTopBlock).
struct PidLoopDesc
{
    int slot;
    char name[RT_NAME_MAX + 1];
    int pvSlot;
    int outSlot;
    DynDataSetDesc* pvSet;
    DynDataSetDesc* outSet;
    float dt;
    float rangeHigh, rangeLow; // output range
    float limitHigh, limitLow; // output limits
    float output;
    float pv; // the last process value; with the setpoint, the process-value set's sample
    float setpoint;
    float bias;
    float pvHigh, pvLow;
    float e, e0, e1, e2, e3;
    float integralSum;
    float rateLimit; // largest output change per time unit; 0 or less: none
    float filtered;
    float alpha;
    float scale; // output units per process unit
    float kc, ki, kd;
    int action;    // 0: error = setpoint - process value; else process value - setpoint
    int automatic; // 1 automatic, 0 manual
};
// The loop of a slot 1-127, null for any other slot or a free one.
PidLoopDesc* GetPidLoop(int slot);
// Deletes every loop with its data sets (at RTCleanup).
void FreeAllPIDs();

// Object edit dialogs: the graph whose object the dialog opened by `rtDefEditObject` edits (null
// when a dialog was opened some other way), and the edit hooks of the alarm objects.
GrDesc*& EditGraph();
// The owner of a graph's edit dialogs: the page's parent window, or the graph window when the page
// has none.
HWND EditDialogOwner(GrDesc* graph);
// Runs an object's edit dialog from trendkit's resources with EditGraph() set to `graph` meanwhile;
// the dialog's initial value is the object's handle.
int RunObjectEditDialog(GrDesc* graph, DLGPROC proc, const char* name, HGLOBAL handle);
int EditAlarmLines(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
int EditAlarmMarks(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
// Edit hooks of the dynamic and alarm texts (by subtype) and of the message object.
int EditDynText(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
int EditMessage(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
// The time labels dialog (sets the font height after OK) and the time axis dialog on the selected axis.
int EditTimeLabels(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
int EditTimeAxis(GrDesc* graph);
// Edit hooks of the scroll family (types 103 and 104, by subtype) and of the dynamic bars.
int EditScrollGraph(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);
int EditDynBars(GrDesc* graph, RtObjDesc* object, HGLOBAL handle);

// DDE client.
HDDEDATA WINAPI DefDdeProc(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR);
// Ends every conversation and the DDE instance (clean-up).
void EndDde();
// Stops the items that feed the set and frees its link (the set is being freed).
void DropDdeLink(DynDataSetDesc* set);
// Uses of conversation entry 0-4; -1 when the entry is free (tests).
int DdeConversationUses(int index);

} // namespace trendkit
