// State and helpers shared by plotkit's modules (not exported).
#pragma once

#include "PlotkitExtension.h"

#include <functional>
#include <string>

namespace plotkit
{

constexpr DWORD kPageCheck = 0x2468ACE1;
constexpr DWORD kGraphCheck = 0x13579BDF;
constexpr int kTableGrowth = 20;
// The largest page or graph window side in pixels: well above any screen, and a window's surface
// at this size still fits in memory (a 30000-pixel square would take gigabytes).
constexpr int kMaxWindowSide = 8192;

// Library-wide state (one per process).
struct Library
{
    TopDesc* top = nullptr; // the current top control block
    DevDesc dev{};
    HINSTANCE module = nullptr; // the library's own resources
    int attachCount = 0;
    int windowsClass = 0; // 1 Win32s, 2 NT, 3 Windows 95 or later
    RemoteRecalcProc remoteRecalc = nullptr;
    HWND formPage = nullptr;
    int lastError = 0;
    bool boxOpen = false;
    // Ends the process for a critical error; tests replace it.
    std::function<void(int)> exitProcess;
};
Library& Lib();

// Library load: fills the screen part of DevDesc from the screen's size and dots per inch.
void AttachLibrary();
void DetachLibrary();
// The screen metrics rule of DevDesc: screens 600 pixels high or more count width x 96 / 640 and
// height x 96 / 480 dots per inch.
void SetScreenMetrics(DevDesc& dev, int width, int height, int dpiX, int dpiY);

// The library's own module (its resources).
HINSTANCE Module();
// Text of one of the library's strings ("" when missing).
std::string LoadText(UINT id);
// Reports error `code` (mode 2) for the file `path` that could not be saved, saying why when the
// layer refused it because the path names no file (a folder, a device, a pipe); `error` is the
// last error of the failed save.
void FileSaveError(int code, const std::string& path, DWORD error);
// Without a top block: shows message 6 in a box of its own (no owner, no caption, not through the
// reporter), makes 6 the last error and returns true; with one, false.
bool ReportNotStarted();

// Handle tables: the live pages and graphs of the current top block.
bool IsLivePage(const PgDesc* page);
bool IsLiveGraph(const GrDesc* graph);
// A temporary copy of a graph made for printing (HXCopyGraph); it counts as live while it exists.
bool IsTempGraph(const GrDesc* graph);
// A graph descriptor that may be used: live, else false (after message 65 unless it is null).
bool CheckGraph(const GrDesc* graph);

// Objects.
ObjDesc* ObjectAt(const GrDesc* graph, int number); // null for 0, beyond the table or empty
// The object an accessor works on: null after message 65 for a bad graph or 56 for no such object.
ObjDesc* FindObject(GrDesc* graph, int number);
int ObjectCount(const GrDesc* graph); // table entries in use or not (capacity)
void FreeObjectTable(GrDesc* graph);
void RescaleObjects(GrDesc* graph, HDC dc);
// Hands an object of the real-time library to the re-scale hook it set (SetRemoteRecalc), if any.
void RemoteRecalc(GrDesc* graph, HDC dc, ObjDesc* object, float textFactor);
// An object's area: curves and groups the plot, an axis with a grid also the plot, others their
// extent grown by 4 pixels (more for a pen of more than 6); together with where the object last
// drew on the screen.
void InvalidateObject(GrDesc* graph, ObjDesc* object);
// Keeps where an object just drew (the interpreter calls it after each object it draws).
void RememberInk(GrDesc* graph, ObjDesc* object);
// After a print copy drew into another device: every object lays itself out again as the screen
// shows it (extent, text origins), so that nothing keeps the paper's measures.
void LayOutForScreen(GrDesc* graph);

// Picking: whether P lies within `tolerance` of the segment a-b (logical units).
bool PointNearSegment(POINT a, POINT b, POINT p, int tolerance);
// Picking: whether the pixel at P (logical units, the corner DPtoLP gives) is one of those a
// rectangle drawn on `dc` covers: the comparison is made in pixels, as the rectangle is filled.
bool PixelInRect(HDC dc, const RECT& rect, POINT p);
// The entry of a legend drawn without a box whose sample lies under P: the number of the object it
// stands for, whose selected member becomes the entry's series or slice; 0 when there is none.
int LegendEntryAt(GrDesc* graph, ObjDesc* legend, POINT p);
// The member (a group's series, a pie's slice, a trace) an object keeps as selected: by a pick, a
// legend entry or its dialog. -1 for a type without members; Select is false for those.
int SelectedMember(ObjDesc* object);
bool SelectMember(ObjDesc* object, int member);

// Registered object types (plotkit's own and other libraries').
const PlotObjectType* FindObjectType(int type);
void RegisterOwnObjectType(const PlotObjectType& type);

// Mapping.
void ApplyPageMapping(HDC dc, int mapMode, int clientWidth, int clientHeight, int extentX, int extentY);
// World to logical through the axes (0: skip that direction); results clamped to -32000..32000.
void WorldToLog(GrDesc* graph, int xAxis, int yAxis, double x, double y, int* lx, int* ly);
void LogToWorld(GrDesc* graph, int xAxis, int yAxis, int lx, int ly, float* x, float* y);
// A screen DC of the graph window mapped like the graph; release with ReleaseDC(graph->window, dc).
HDC GetMappedDC(GrDesc* graph);
// Logical size of `pixels` device pixels in x and y.
int LogicalX(HDC dc, int pixels);
int LogicalY(HDC dc, int pixels);
// The logical width of one pixel of a line's width: the graph's units per pixel into a metafile;
// else one device pixel of `dc`, or, on a print copy whose lines scale (the print options' flag),
// as many as the printer is wider than the screen.
int LinePixelWidth(const GrDesc* graph, HDC dc);

// Rectangles.
RECT Ordered(RECT r);
// The smallest rectangle holding both (ordered) rectangles; an empty one adds nothing.
RECT Joined(const RECT& a, const RECT& b);

// Colours: on a display of more than 16 colours (NUMCOLORS; -1 for more than a palette holds)
// palette entry 16 becomes the display's nearest colour.
void SetDisplayPalette(HDC dc, int colors);

// The pen, brush and font a DC had when the library began to draw on it, stock ones selected in
// their place. Drawing selects its own (on the screen each selection deletes the one it replaces);
// Restore gives the DC back as it came, deleting what the drawing left selected (nothing while the
// graph records a metafile, whose drawing code deletes its own).
struct HeldObjects
{
    HDC dc;
    HGDIOBJ pen, brush, font;
};
HeldObjects HoldObjects(HDC dc);
void RestoreObjects(const GrDesc* graph, const HeldObjects& held);

// Graph helpers.
void DrawGraphBorder(GrDesc* graph, HDC dc);
// Finishing: ends the graph's building state and links its axes.
void FinishGraph(GrDesc* graph, HDC dc);

// Plot area: clip drawing to the plot (one pixel more to the right and bottom), and back to the
// whole graph.
void ClipToPlot(GrDesc* graph, HDC dc);
void ClipToGraph(GrDesc* graph, HDC dc);
// True while the graph records into a metafile (objects made while drawing are deleted after use).
bool RecordsMetafile(const GrDesc* graph);
// Whether the graph draws on a raster screen (not a print copy, not a metafile): there drawing may
// take shortcuts that light the same pixels.
bool RasterScreen(const GrDesc* graph, HDC dc);

// Axes around data: where the page puts grids on top, a visible curve or group draws the axes again
// over its data, and the axes then skip their own turn (they compute their geometry only). Each
// drawing of a graph's objects settles that first: axes whose data is hidden or gone draw themselves.
bool DrawsAxesOver(GrDesc* graph, ObjDesc* object);
void SettleAxes(GrDesc* graph);
void DrawAxesOver(GrDesc* graph, HDC dc);

// Curves: the build-time pass of a new curve (the one NewObjDesc just made): binds its data set and
// axes, computes its points and returns its number (0 on failure, the record then freed).
int BuildCurve(GrDesc* graph, HDC dc, int dataSet);
// Bar width in logical units, with the bars' baseline and half width (dc may be null).
int BarGeometry(HDC dc, struct CurveDesc* curve, GrDesc* graph, int* baseline, int* half);
// ---- Data sets ----------------------------------------------------------------------------------

// One data set's record (TopDesc::dataSets). The arrays belong to the caller.
struct DataSetDesc
{
    INT count;
    HGLOBAL xHandle, yHandle; // 0 when defined from pointers
    float* x;
    float* y;      // Y value g of point p at p * yPerX + g
    DWORD* badMap; // made on the first mark: point p at bit p % 32 of word p / 32
    BYTE yPerX;
    INT curves; // curves and groups bound to it
    char name[21];
};
// The record of a data-set number in use, else null.
DataSetDesc* DataSetAt(int number);
// Whether point p is good: within the set, and unmarked unless it is a group set.
bool IsGoodPoint(const DataSetDesc* set, int p);
// Message 57 with the set's name when it holds more than `limit` values; false then.
bool CheckDataSetSize(int number, long limit);

// What a plot object (curve or group) keeps of the data set it draws; its record holds one.
struct DataSetLink
{
    SHORT number; // 0: none
    DataSetDesc* set;
    INT count;
};

// Curve object (type 1): one data set drawn as a line, markers or bars.
struct CurveDesc
{
    ObjDesc head;
    float xMin, xMax, yMin, yMax;
    float barWidth;                  // bars: fraction of the plot's extent along the category direction
    SHORT markerWidth, markerHeight; // points
    SHORT markerColor;               // palette index
    SHORT markerType;                // 0 none, 1 X ... 9 dot
    INT markerStyle;                 // markers: 0 full, 1 empty, 2 empty with a dot; bars: 2 bordered
    DataSetLink data;                // the data set drawn
    SHORT dataWidth, dataPrecision;  // data table format
    BYTE barPosition;                // 0/1 before, 2/4 after, else centred on the point
    BYTE fillArea;
    COLORREF barColor;
    BYTE hatch; // 0-5, 255 solid
    BYTE spline;
    BYTE dropLine;
    INT baseline;         // logical position of the value 0 line
    INT recompute;        // the points are computed again before the next drawing
    HGLOBAL points;       // computed logical points (POINT per data point), null until computed
    HGLOBAL splinePoints; // spline points (null: none)
    INT splineCount;
    INT markerLogSize; // logical marker size, 0 = not computed yet
    INT hitPoint;      // point index of the last hit
    INT pointsValid;   // count of computed points in `points`
};

// How the data-set code reaches a plot type's binding; the curve and group modules register theirs.
struct PlotDataOps
{
    DataSetLink* (*link)(ObjDesc* object);
    // Drops the computed points (and spline points); may be null.
    void (*dropComputed)(ObjDesc* object);
    // Draws the object once in the plot background before it lets go of its data; may be null.
    void (*erase)(GrDesc* graph, ObjDesc* object);
};
void RegisterPlotDataOps(int type, const PlotDataOps& ops);
const PlotDataOps* FindPlotDataOps(int type);
// Binds a plot object to a data set (releasing the old one): the point count, or after message 55
// the reporter's result for a free number.
int AttachDataSet(GrDesc* graph, ObjDesc* object, int number);
// Lets go of the object's data set and its computed points.
void ReleaseDataSet(GrDesc* graph, ObjDesc* object);

// ---- Number text --------------------------------------------------------------------------------

// The next number of a text: its value and, in length, the characters up to its end (0 when no
// number is left). A number starts at a digit, a sign or a point before a digit.
double ReadNumber(const char* text, int* length);

// ---- Object properties --------------------------------------------------------------------------

// The properties the accessors reach beyond an object's own line; each object module answers for
// its own records.
enum PlotProperty
{
    kPropLineColor = PK_PROP_LINE_COLOR,
    kPropAreaColor = PK_PROP_AREA_COLOR,
    kPropBarWidth = PK_PROP_BAR_WIDTH,
    kPropHatch = PK_PROP_HATCH,
    kPropBarJust = PK_PROP_BAR_JUST,
    kPropSpline = PK_PROP_SPLINE,
    kPropFill = PK_PROP_FILL,
    kPropMarkerColor = PK_PROP_MARKER_COLOR,
    kPropMarkerType = PK_PROP_MARKER_TYPE,
    kPropPlotType = PK_PROP_PLOT_TYPE,
    kPropDataFormat = PK_PROP_DATA_FORMAT,
};
using PropertyValue = PlotPropertyValue;
// Reads (change false) or changes one property: 1 done, 0 the type lacks it (the caller reports
// message 29 with the type's name), -1 refused without a message.
typedef int (*PropertyProc)(GrDesc* graph, ObjDesc* object, int property, int member, bool change,
                            PropertyValue& value);
struct PlotPropertyOps
{
    PropertyProc property; // may be null: no properties beyond the line
    // The line of a member; null when the member has none. Null: the object's own line.
    LineDesc* (*memberLine)(ObjDesc* object, int member);
};
void RegisterPropertyOps(int type, const PlotPropertyOps& ops);
const PlotPropertyOps* FindPropertyOps(int type);
// One property of an object, answered by its module or by the library that registered its type:
// 1 done, 0 the type lacks it, -1 refused without a message.
int ObjectProperty(GrDesc* graph, ObjDesc* object, int property, int member, bool change,
                   PropertyValue& value);

// ---- Spline -------------------------------------------------------------------------------------

// The natural cubic spline through a line plot's logical points, one point per device pixel of
// their span inside the plot: a new global block of POINTs (count in splineCount), or null when
// the curve keeps its own points (fewer than 4 or more than 399 in the plot, a span under 10
// pixels; message 53 when memory runs out).
HGLOBAL SplinePoints(GrDesc* graph, HDC dc, const POINT* points, int count, int* splineCount);

} // namespace plotkit

namespace plotkit
{

// Text and fonts.
// The list of installed faces from which fonts are chosen: built at InitTop, freed at unload.
void BuildFaceList();
void FreeFaceList();
// Index of a face in the list (case-insensitive), -1 when it is not installed.
int FindFaceByName(const char* name);
int FaceCount();
const char* FaceName(int index); // "" outside the list
// Gives a block the face of the list at `index`: name, character set, family, index.
void TakeFace(FontDesc& font, int index);
// Gives a font block the face its family asks for (name, character set, index).
void PickDefaultFace(FontDesc& font);
bool HasFontBlock(int type);
FontDesc* FontBlock(ObjDesc* object); // null for a type without one
// The factor that text sizes follow: the smaller of the graph's size factors against its creation.
float TextScale(const GrDesc* graph);

// A text-bearing object's font after a size change: its size at page scale 1 times factor (unless
// the page keeps text sizes).
void RescaleObjectFont(GrDesc* graph, HDC dc, ObjDesc* object, float factor);
// A text object's redraw: laid out anew for its string and anchor, and painted again where it was
// and where it is now.
void RedrawTextObject(GrDesc* graph, ObjDesc* text);
// A text object laid out as the screen shows it, nothing painted.
void LayOutTextObject(GrDesc* graph, ObjDesc* text);

// Opens the text dialog on a text object (owner: the dialog's owner window); on OK its size, height
// and layout follow the new font. Returns the dialog's result.
int EditTextObject(GrDesc* graph, ObjDesc* text, HWND owner);

// A font block's font selected into a DC for one drawing, with transparent text in a colour; the
// DC's previous font comes back (and ours is deleted) when it goes.
class TextFont
{
public:
    TextFont(HDC dc, const LOGFONT& font, COLORREF color);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

} // namespace plotkit

#include <string>
#include <vector>

namespace plotkit
{

// Axis labels: one label's text and place (logical units; x, y as TextOut takes them). A number in
// the power-of-ten format keeps its raised exponent apart.
struct LabelItem
{
    int x = 0, y = 0;
    std::string main;
    std::string exponent;
};
// The labels of a labels object as they stand now, in the DC's selected font; also sets the
// object's extent across the axis and its automatic precision.
std::vector<LabelItem> PlaceLabels(GrDesc* graph, HDC dc, LabelsDesc* labels);

// Library load: the window class of the graph selector buttons ("CusButton").
void RegisterSelectorClass();

// Object activation: the inverted frame with its four handles round an active object.
void DrawActivationFrame(HDC dc, const RECT& r);

} // namespace plotkit

namespace plotkit
{

// Legend samples: what an entry of a group's member or a pie's slice looks like.
struct MemberSample
{
    int kind = 0; // 0 a line, 1 a bar box, 2 a filled box
    COLORREF color = 0;
    int hatch = 255; // 0-5, 255 solid
    bool threeD = false;
    LineDesc line{};
};
// Members of a group object, and one member's sample (false when there is no such member).
int GroupMemberCount(ObjDesc* group);
bool GroupMemberSample(ObjDesc* group, int member, MemberSample& sample);
// Group arrangement (3 floating bars, 6 high-low-close, ...), -1 for another type.
int GroupArrangement(ObjDesc* group);
// Whether a group's arrangement draws the axes again over its data (bars, stacked lines).
bool GroupDrawsAxesOver(ObjDesc* group);
// Slices of a pie chart and one slice's sample.
int PieSliceCount(ObjDesc* pie);
bool PieSliceSample(ObjDesc* pie, int slice, MemberSample& sample);
// The text buffers WGGetString and WGChangeString reach: a legend's item (0 the title) or a pie's
// slice label, with the characters they hold before their terminating zero; null outside.
char* LegendItemText(ObjDesc* legend, int item, int* capacity);
char* PieLabelText(ObjDesc* pie, int slice, int* capacity);
// A curve's marker drawn once at (x, y), its size held to at most `limit` logical units.
void DrawCurveMarker(GrDesc* graph, HDC dc, struct CurveDesc* curve, int x, int y, int limit);

// Object dialogs reached through DefEditObject: the graph and the object they edit.
struct ObjectEditRequest
{
    GrDesc* graph;
    ObjDesc* object;
};
int EditLegendObject(GrDesc* graph, ObjDesc* legend, HWND owner);
int EditPieObject(GrDesc* graph, ObjDesc* pie, HWND owner);
// Runs the object dialog template `name` with `proc` on a request for `object` of `graph`; the
// dialog's result.
int RunRequestDialog(DLGPROC proc, const char* name, GrDesc* graph, ObjDesc* object, HWND owner);
// A real number typed into a dialog field (its first 8 characters); false when it is none.
bool ReadDialogReal(HWND dialog, int id, float* value);
// "TEXTPAR" on the font of a dialog's working copy, without its text; a size that was not
// cancelled becomes the font's base size at the graph's page scale.
void EditDialogFont(HWND dialog, GrDesc* graph, FontDesc& font);
// WM_INITDIALOG of a dialog that cannot open (already open, or nothing to edit): ends it as
// cancelled (2); the value to return.
INT_PTR RefuseDialog(HWND dialog);

// Data table window: whether a table is open (one at a time), and closing it when its object goes.
bool DataTableOpen();
// The number format of a curve or group's table (width in characters, significant digits); false
// for another type.
bool GetDataFormat(ObjDesc* object, int* width, int* precision);
bool SetDataFormat(ObjDesc* object, int width, int precision);
// Library load: the window class of the data table ("DataTab").
void RegisterDataTableClass();

// The object editor's dialogs for a type other than text: the dialog's result (2 when the type has
// none). The owner is the dialogs' owner window.
int EditObjectDialog(GrDesc* graph, int number, HWND owner);

} // namespace plotkit
