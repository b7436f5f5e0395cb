// Object property accessors: the host reads and changes the appearance of existing objects. The
// accessors find the object and its line here; every object module answers for the fields of its
// own records through the property operations it registers. Nothing is redrawn.
#include "PlotkitInternal.h"

#include <map>

namespace plotkit
{
namespace
{

// The map is a function-local static, so it is built on the first call, even when
// RegisterPropertyOps is reached from another file's static initializer.
std::map<int, PlotPropertyOps>& PropertyTable()
{
    static std::map<int, PlotPropertyOps> table;
    return table;
}

// The line an accessor works on: a member's line where the type has member lines, else its own.
LineDesc* LineOf(ObjDesc* object, int member)
{
    // Registered property operations come first, then the object type's own memberLine callback;
    // only when neither has one is the object's own line used. A member callback may return null,
    // and every caller checks for that.
    const PlotPropertyOps* ops = FindPropertyOps(object->type);
    if (ops && ops->memberLine)
        return ops->memberLine(object, member);
    if (const PlotObjectType* type = FindObjectType(object->type); type && type->memberLine)
        return type->memberLine(object, member);
    return &object->line;
}

ObjDesc* Find(GrDesc* graph, int number)
{
    // A null graph yields null without calling FindObject.
    return graph ? FindObject(graph, number) : nullptr;
}

// The property call shared by the accessors: the object's type answers; a type without the
// property is reported with its name. Returns 1 when done, 0 on failure.
int Access(GrDesc* graph, int number, int property, int member, bool change, PropertyValue& value)
{
    ObjDesc* object = Find(graph, number);
    if (object == nullptr)
        return 0;
    // A result of zero means that no handler took the property, so the object is reported. A
    // negative result is returned as 0 without a report.
    const int done = ObjectProperty(graph, object, property, member, change, value);
    if (done == 0)
    {
        ReportIllFunc(object);
        return 0;
    }
    return done > 0 ? 1 : 0;
}

// Types that keep a colour table of their own answer the line colour themselves.
int OwnLineColor(GrDesc* graph, ObjDesc* object, int member, bool change, PropertyValue& value)
{
    // Callers treat zero as "this type keeps no colour of its own" and fall back to the LineDesc.
    // Any other result, success or failure, is final.
    return ObjectProperty(graph, object, kPropLineColor, member, change, value);
}

int SetLineColor(GrDesc* graph, int number, int index, COLORREF color, int member)
{
    ObjDesc* object = Find(graph, number);
    if (object == nullptr)
        return 0;
    // The index goes into value.value and the RGB into value.color, so a type answering the colour
    // itself gets both.
    PropertyValue value{};
    value.value = index;
    value.color = color;
    // A negative answer also ends the call here, returning 0. Only a type that does not handle the
    // property reaches the line below.
    if (const int own = OwnLineColor(graph, object, member, true, value); own != 0)
        return own > 0 ? 1 : 0;
    LineDesc* line = LineOf(object, member);
    if (line == nullptr)
        return 0;
    line->color = color;
    // The stored index is -2 when the colour came in as RGB.
    line->paletteIndex = static_cast<SHORT>(index);
    return 1;
}

} // namespace

void RegisterPropertyOps(int type, const PlotPropertyOps& ops)
{
    // A second registration for the same type replaces the first; the map keeps its own copy of
    // the operations.
    PropertyTable()[type] = ops;
}

const PlotPropertyOps* FindPropertyOps(int type)
{
    auto it = PropertyTable().find(type);
    // The pointer refers to the map's element. std::map insertions do not move existing elements,
    // and a later RegisterPropertyOps for the same type overwrites that element in place.
    return it == PropertyTable().end() ? nullptr : &it->second;
}

int ObjectProperty(GrDesc* graph, ObjDesc* object, int property, int member, bool change,
                   PropertyValue& value)
{
    if (object == nullptr)
        return 0;
    // Operations registered in this file win over the object type's property callback. The type
    // callback takes a BOOL and a pointer, so both are converted here. The result is 0 for a null
    // object or when neither answers.
    if (const PlotPropertyOps* ops = FindPropertyOps(object->type); ops && ops->property)
        return ops->property(graph, object, property, member, change, value);
    if (const PlotObjectType* type = FindObjectType(object->type); type && type->property)
        return type->property(graph, object, property, member, change ? TRUE : FALSE, &value);
    return 0;
}

int SelectedMember(ObjDesc* object)
{
    const PlotObjectType* type = object ? FindObjectType(object->type) : nullptr;
    // The result is -1 when there is no object, no type, no selectedMember callback, or the
    // callback returns null.
    const SHORT* selected = type && type->selectedMember ? type->selectedMember(object) : nullptr;
    return selected ? *selected : -1;
}

bool SelectMember(ObjDesc* object, int member)
{
    const PlotObjectType* type = object ? FindObjectType(object->type) : nullptr;
    SHORT* selected = type && type->selectedMember ? type->selectedMember(object) : nullptr;
    // A negative member is rejected without touching the stored selection.
    if (selected == nullptr || member < 0)
        return false;
    *selected = static_cast<SHORT>(member);
    return true;
}

} // namespace plotkit

using namespace plotkit;

LineDesc* WINAPI GetLineDesc(GrDesc* graph, int number, int member)
{
    // Only a null graph raises message 65 here; a graph that fails CheckGraph returns null with no
    // message of its own.
    if (graph == nullptr)
    {
        ErrHdlr(65, 0, nullptr);
        return nullptr;
    }
    if (!CheckGraph(graph))
        return nullptr;
    // The lookup uses ObjectAt rather than Find, unlike the other accessors in this file.
    ObjDesc* object = ObjectAt(graph, number);
    return object ? LineOf(object, member) : nullptr;
}

int WINAPI WGChangeLineColor(GrDesc* graph, int number, int index, int member)
{
    // Only indices 0 to 19 are accepted. Others return 0 and leave the line as it was, and the RGB
    // is taken from WGGetRGBColor for that index.
    if (index < 0 || index > 19)
        return 0;
    return SetLineColor(graph, number, index, WGGetRGBColor(index), member);
}

int WINAPI WGChangeLineColorRGB(GrDesc* graph, int number, COLORREF color, int member)
{
    // The index -2 marks a colour given directly. WGGetLineColor then returns -2 for such a line
    // when the type keeps no colour table.
    return SetLineColor(graph, number, -2, color, member);
}

int WINAPI WGGetLineColor(GrDesc* graph, int number, int member)
{
    ObjDesc* object = Find(graph, number);
    if (object == nullptr)
        return 0;
    PropertyValue value{};
    // A positive answer returns the type's index, a negative one returns 0, and only zero falls
    // back to the line record.
    if (const int own = OwnLineColor(graph, object, member, false, value); own != 0)
        return own > 0 ? value.value : 0;
    const LineDesc* line = LineOf(object, member);
    // A missing line reads as 0, the same as a failure.
    return line ? line->paletteIndex : 0;
}

COLORREF WINAPI WGGetLineColorRGB(GrDesc* graph, int number, int member)
{
    ObjDesc* object = Find(graph, number);
    if (object == nullptr)
        return 0;
    PropertyValue value{};
    if (const int own = OwnLineColor(graph, object, member, false, value); own != 0)
        return own > 0 ? value.color : 0;
    const LineDesc* line = LineOf(object, member);
    return line ? line->color : 0;
}

int WINAPI WGChangeLineWidth(GrDesc* graph, int number, int width, int member)
{
    ObjDesc* object = Find(graph, number);
    LineDesc* line = object ? LineOf(object, member) : nullptr;
    if (line == nullptr)
        return 0;
    // Logical widths come from the graph's own mapping.
    HDC dc = GetMappedDC(graph);
    const BOOL done = SetLine(graph, dc, line, line->style, line->paletteIndex, line->color, width);
    if (dc)
        ReleaseDC(graph->window, dc);
    return done ? 1 : 0;
}

int WINAPI WGGetLineWidth(GrDesc* graph, int number, int member)
{
    ObjDesc* object = Find(graph, number);
    const LineDesc* line = object ? LineOf(object, member) : nullptr;
    // -1 distinguishes "no object or line" from any real width.
    return line ? line->pixelWidth : -1;
}

int WINAPI WGChangeLineStyle(GrDesc* graph, int number, int style, int member)
{
    ObjDesc* object = Find(graph, number);
    LineDesc* line = object ? LineOf(object, member) : nullptr;
    // Styles outside 0 to 6 are refused. The width and colour are untouched, and nothing is
    // redrawn.
    if (line == nullptr || style < 0 || style > 6)
        return 0;
    line->style = style;
    return 1;
}

int WINAPI WGGetLineStyle(GrDesc* graph, int number, int member)
{
    ObjDesc* object = Find(graph, number);
    const LineDesc* line = object ? LineOf(object, member) : nullptr;
    return line ? line->style : -1;
}

int WINAPI WGChangeAreaColor(GrDesc* graph, int number, COLORREF color, int member)
{
    PropertyValue value{};
    value.color = color;
    const int done = Access(graph, number, kPropAreaColor, member, true, value);
    // Dynamic texts and messages show their new background at once.
    if (ObjDesc* object = done ? ObjectAt(graph, number) : nullptr;
        object && (object->type == 107 || object->type == 108))
        InvalidateObject(graph, object);
    return done;
}

COLORREF WINAPI WGGetAreaColor(GrDesc* graph, int number, int member)
{
    PropertyValue value{};
    // A failure returns 0, which cannot be told apart from a stored black.
    return Access(graph, number, kPropAreaColor, member, false, value) ? value.color : 0;
}

int WINAPI WGGetBarWidth(GrDesc* graph, int number, float* width)
{
    PropertyValue value{};
    // The caller's current value is passed in, so a handler that leaves value.number alone gives
    // it back unchanged.
    value.number = width ? *width : 0;
    const int done = Access(graph, number, kPropBarWidth, 0, false, value);
    if (done && width)
        *width = value.number;
    return done;
}

int WINAPI WGChangeBarWidth(GrDesc* graph, int number, float width)
{
    PropertyValue value{};
    value.number = width;
    return Access(graph, number, kPropBarWidth, 0, true, value);
}

int WINAPI WGChangeHatchStyle(GrDesc* graph, int number, int style, int member)
{
    PropertyValue value{};
    value.value = style;
    return Access(graph, number, kPropHatch, member, true, value);
}

int WINAPI WGGetHatchStyle(GrDesc* graph, int number, int member)
{
    // A null graph returns 0 here, while any other failure returns -1.
    if (graph == nullptr)
        return 0;
    PropertyValue value{};
    return Access(graph, number, kPropHatch, member, false, value) ? value.value : -1;
}

int WINAPI WGChangeBarJust(GrDesc* graph, int number, int justification)
{
    PropertyValue value{};
    value.value = justification;
    return Access(graph, number, kPropBarJust, 0, true, value);
}

int WINAPI WGGetBarJust(GrDesc* graph, int number)
{
    PropertyValue value{};
    return Access(graph, number, kPropBarJust, 0, false, value) ? value.value : -1;
}

int WINAPI WGToggleSpline(GrDesc* graph, int number, BOOL on)
{
    PropertyValue value{};
    // Any nonzero BOOL is stored as 1.
    value.value = on ? 1 : 0;
    return Access(graph, number, kPropSpline, 0, true, value);
}

int WINAPI WGGetSplineFlag(GrDesc* graph, int number)
{
    PropertyValue value{};
    return Access(graph, number, kPropSpline, 0, false, value) ? value.value : 0;
}

int WINAPI WGChangeObjFill(GrDesc* graph, int number, BOOL on)
{
    PropertyValue value{};
    value.value = on ? 1 : 0;
    return Access(graph, number, kPropFill, 0, true, value);
}

int WINAPI WGGetFillFlag(GrDesc* graph, int number)
{
    // A null graph and a failed read both give 0, the same as an unset flag.
    if (graph == nullptr)
        return 0;
    PropertyValue value{};
    return Access(graph, number, kPropFill, 0, false, value) ? value.value : 0;
}

int WINAPI WGChangeMarkerColor(GrDesc* graph, int number, int index)
{
    PropertyValue value{};
    value.value = index;
    return Access(graph, number, kPropMarkerColor, 0, true, value);
}

int WINAPI WGGetMarkerColor(GrDesc* graph, int number)
{
    if (graph == nullptr)
        return 0;
    PropertyValue value{};
    return Access(graph, number, kPropMarkerColor, 0, false, value) ? value.value : 0;
}

int WINAPI WGChangeMarkerType(GrDesc* graph, int number, int type, int size, int fill)
{
    PropertyValue value{};
    value.value = type;
    value.size = size;
    value.fill = fill;
    // Type, size and fill travel together in one property call, so a handler sees all three at
    // once.
    return Access(graph, number, kPropMarkerType, 0, true, value);
}

int WINAPI WGGetMarkerType(GrDesc* graph, int number, int* type, int* fill, int* size)
{
    PropertyValue value{};
    // The out parameters are written only on success. Note their order: type, fill, size, which
    // differs from the change call's type, size, fill.
    if (!Access(graph, number, kPropMarkerType, 0, false, value))
        return 0;
    if (type)
        *type = value.value;
    if (fill)
        *fill = value.fill;
    if (size)
        *size = value.size;
    return 1;
}

int WINAPI WGChangePlotType(GrDesc* graph, int number, int kind)
{
    PropertyValue value{};
    value.value = kind;
    return Access(graph, number, kPropPlotType, 0, true, value);
}

int WINAPI WGGetPlotType(GrDesc* graph, int number)
{
    // Failure and a stored kind of 0 both return 0.
    if (graph == nullptr)
        return 0;
    PropertyValue value{};
    return Access(graph, number, kPropPlotType, 0, false, value) ? value.value : 0;
}
