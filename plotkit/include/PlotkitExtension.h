// plotkit's extension interface: what a library that adds object types to plotkit's graphs (the
// real-time library) uses beyond the host's interface. Its functions are exported by name only
// (plotkit/exports.tbl). Records plotkit defines for itself stay its own: an extension reaches the
// parts of a legend it works with through the functions below, never through the record's layout.
#pragma once

#include "plotkit.h"

// ---- Object properties ---------------------------------------------------------------------------
// What the accessors (WGChangeAreaColor and the like) ask of an object type.
enum
{
    PK_PROP_LINE_COLOR = 1, // value: palette index (-2: color holds the RGB); member
    PK_PROP_AREA_COLOR,     // color; member
    PK_PROP_BAR_WIDTH,      // number: world units
    PK_PROP_HATCH,          // value; member
    PK_PROP_BAR_JUST,       // value
    PK_PROP_SPLINE,         // value: flag
    PK_PROP_FILL,           // value: flag
    PK_PROP_MARKER_COLOR,   // value: palette index
    PK_PROP_MARKER_TYPE,    // value: type, fill: fill style, size: points
    PK_PROP_PLOT_TYPE,      // value: kind
    PK_PROP_DATA_FORMAT,    // data table format: value the column width, size the precision
};
struct PlotPropertyValue
{
    INT value;
    COLORREF color;
    float number;
    INT fill;
    INT size;
};

// ---- Object type interface ----------------------------------------------------------------------
// What plotkit needs to know of an object type that it does not define itself. A library registers
// each of its types once (PlotRegisterObjectType); plotkit then allocates, draws, re-scales, picks,
// copies and frees those objects without knowing their records, which begin with an ObjDesc.
struct PlotObjectType
{
    SHORT type;       // 100 and above
    UINT size;        // bytes of the record, head included
    ObjDrawProc draw; // default draw procedure of new objects (may be null: drawn by updates)
    // After a page or graph size change; textFactor scales text heights. May be null.
    void (*rescale)(GrDesc* graph, HDC dc, ObjDesc* object, float textFactor);
    // After an axis range change (index = axis number - 1). May be null.
    void (*axisChanged)(GrDesc* graph, ObjDesc* object, int axisIndex);
    // Picking: pass 1 lines and symbols, 2 frames, 3 areas; 0 never picked by ObjFind. hitTest
    // null: the extent rectangle decides. p is in graph logical units.
    INT hitPass;
    BOOL (*hitTest)(GrDesc* graph, ObjDesc* object, POINT p);
    // After a byte copy of the record (the edit copy): give the copy its own buffers. May be null.
    BOOL (*copy)(GrDesc* graph, const ObjDesc* source, ObjDesc* copy);
    // Before the record is freed: release what the record owns. May be null.
    void (*release)(GrDesc* graph, ObjDesc* object);
    // Drop what was computed from the data (recomputed at the next draw). May be null.
    void (*recompute)(GrDesc* graph, ObjDesc* object);
    // The interpreter met the object hidden (a window-bearing object hides its window). May be null.
    void (*hidden)(GrDesc* graph, ObjDesc* object);
    // Bytes from the record's start to its font block, for the types that carry one (the text
    // accessors reach it there, and a print copy fitted to the paper scales its height from its
    // points); 0: the block follows the plotkit head directly.
    UINT fontOffset;
    // The line of member `member` (a trace of a multi-trace object) for the line accessors; null
    // for no such member. May be null: the accessors use the object's own line.
    LineDesc* (*memberLine)(ObjDesc* object, int member);
    // Where the object keeps its selected member (the series, slice, trace or bar that a pick or a
    // legend entry chose, and that its dialog edits). May be null: the type has no members.
    SHORT* (*selectedMember)(ObjDesc* object);
    // The properties the accessors reach beyond the object's line (WGChangeAreaColor and the like):
    // reads (change FALSE) or changes one; 1 done, 0 the type lacks it (message 29 follows), -1
    // refused without a message. May be null: no such properties.
    int (*property)(GrDesc* graph, ObjDesc* object, int property, int member, BOOL change,
                    PlotPropertyValue* value);
    // Print copies (HXCopyGraph): where the record keeps its pointer to the live data it draws
    // (null: none), and how a copy of such data is made (null on failure) and freed. The copied
    // record draws from one copy per live original while the print copy lives. May be null.
    void** (*liveData)(ObjDesc* object);
    void* (*copyLiveData)(const void* data);
    void (*freeLiveData)(void* data);
    // Where the object may put ink, in graph logical units, when that reaches beyond its extent
    // (ticks and labels round a dial). May be null: the extent.
    void (*inkArea)(GrDesc* graph, ObjDesc* object, RECT* area);
    // Non-zero: the object lays itself out while it draws (its extent follows texts it measures
    // then), so WGRedrawObject first has it draw where nothing shows before it repaints the area.
    INT laysOutWhileDrawing;
};

// Registers (or replaces) an object type of another library; FALSE for a type below 100 or a null
// description. The description must outlive the library's use.
PKAPI BOOL WINAPI PlotRegisterObjectType(const PlotObjectType* type);
// Adds an object of a registered type to a graph being built: a zeroed record with the graph's
// current line, visible, at the next table entry; null (after the error report) when the graph is
// finished, the type is unknown or memory runs out, and silently while the abort flag is set.
PKAPI ObjDesc* WINAPI NewObjDesc(GrDesc* graph, int type, int subKind);
// Counts the object made by the last NewObjDesc; returns its number (0 when there is none).
PKAPI WORD WINAPI CommitObjDesc(GrDesc* graph);

// ---- Messages -----------------------------------------------------------------------------------
// plotkit's messages that an extension reports through ErrHdlr (WGGetLastError gives them back).
enum
{
    PK_MSG_NO_PEN = 18,            // "Cannot create pen"
    PK_MSG_ILLEGAL_EDIT = 29,      // "Illegal editing function for "
    PK_MSG_ILLEGAL_PARAMETER = 30, // "Illegal parameter for "
    PK_MSG_NO_MEMORY = 53,         // "Cannot allocate global memory"
    PK_MSG_NO_AXES = 54,           // "Axes not defined"
    PK_MSG_BAD_DATA_SET = 55,      // "Bad data set handle"
    PK_MSG_BAD_OBJECT = 56,        // "Bad object handle"
};

// ---- Legends of other object types --------------------------------------------------------------
// A legend whose entries describe an object of another library: that library draws it (its head's
// draw procedure) and lays its items out from the legend's layout. `legend` is the legend's object
// head (GetObjDesc); every function fails, without a message, for an object that is no legend.

#define PK_LEGEND_TEXT 42 // entry texts are handed over this many characters apart (41 and a zero)

struct PlotLegendLayout
{
    INT itemCount;     // entries + 1 (item 0 is the title)
    INT orientation;   // 0 a column, 1 rows
    INT areaColor;     // palette index, -1 none
    BOOL border;       // the head's line frames the box
    BOOL shortSamples; // texts only, no samples
    INT source;        // object number of the object the entries describe (0: none)
    INT fontHeight;    // logical, as last measured
    INT fx;            // the font height along x, as last measured
    INT longestWidth;  // logical width of the longest text, as last measured
    INT itemWidth;     // logical width of one item, as last measured
};

// The legend's layout; FALSE (nothing written) for no legend or a null layout.
PKAPI BOOL WINAPI PlotGetLegendLayout(const ObjDesc* legend, PlotLegendLayout* layout);
// Stores what a drawing measured of the texts (the last four members of the layout).
PKAPI BOOL WINAPI PlotSetLegendMeasures(ObjDesc* legend, int fontHeight, int fx, int longestWidth,
                                        int itemWidth);
// Binds the legend to the object `source` whose entries it shows, with samples or texts only.
PKAPI BOOL WINAPI PlotBindLegend(ObjDesc* legend, int source, BOOL shortSamples);
// The text of an item (0 the title, then the entries), zero-terminated; null for no such item.
PKAPI const char* WINAPI PlotGetLegendItemText(const ObjDesc* legend, int item);
// Whether an item (0 the title, then the entries) is shown.
PKAPI BOOL WINAPI PlotIsLegendItemShown(const ObjDesc* legend, int item);
// The legend's font block: its colour index is the text colour (negative: each sample's colour).
PKAPI FontDesc* WINAPI PlotGetLegendFont(ObjDesc* legend);
