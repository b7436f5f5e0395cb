// What plotkit reaches in the real-time objects through their type: the property accessors
// (WGChangeAreaColor, WGGetBarWidth, WGChangeHatchStyle, the line accessors), the selected member,
// the meter's layout and the data set a print copy draws from; each type's answer in a table.
#include "Bargraphs.h"
#include "Meters.h"

#include <cmath>

namespace trendkit
{
namespace
{

// The span of the axis a bar width is a fraction of: X when the bars stand on it (direction 1).
float CategorySpan(const RtRangedDesc& r)
{
    return r.direction == 1 ? r.xHigh - r.xLow : r.yHigh - r.yLow;
}

// A bar width in world units from its fraction of the span, and back. Dynamic bars keep the span's
// sign in the fraction (negative along a descending axis); the scroll bargraph keeps it positive.
int BarWidth(RtRangedDesc& r, float& fraction, bool signedFraction, bool change, PlotPropertyValue* v)
{
    const float span = signedFraction ? CategorySpan(r) : std::fabs(CategorySpan(r));
    if (!change)
        v->number = std::fabs(fraction * span);
    else if (span != 0)
        fraction = v->number / span;
    return 1;
}

// Scroll graphs: the scroll bargraph (subtype 2) has a bar colour and width; other kinds none.
int ScrollProperty(GrDesc*, RtObjDesc* o, int property, int, bool change, PlotPropertyValue* v)
{
    auto* s = reinterpret_cast<ScrollDesc*>(o);
    const bool bars = o->head.subKind == SCROLL_BARGRAPH;
    switch (property)
    {
    case PK_PROP_AREA_COLOR:
        if (!bars)
        {
            v->color = 0;
            return change ? 0 : 1;
        }
        if (change)
            s->barFill = v->color;
        else
            v->color = s->barFill;
        return 1;
    case PK_PROP_BAR_WIDTH:
        return bars ? BarWidth(s->r, s->barWidthFraction, false, change, v) : -1;
    default:
        return 0;
    }
}

// Dynamic bars: each bar's fill, hatch and border line, one width for all; a change makes the
// bars lay themselves out again.
int BarsProperty(GrDesc*, RtObjDesc* o, int property, int member, bool change, PlotPropertyValue* v)
{
    auto* b = reinterpret_cast<BarsDesc*>(o);
    const bool inRange = member >= 0 && member < b->count && member < RT_MAX_VALUES;
    switch (property)
    {
    case PK_PROP_AREA_COLOR:
        if (!inRange)
            return -1;
        if (change)
            b->fills[member] = v->color;
        else
            v->color = b->fills[member];
        return 1;
    case PK_PROP_HATCH:
        if (!inRange)
            return -1;
        if (change)
        {
            b->hatches[member] = static_cast<signed char>(v->value >= 0 && v->value <= 5 ? v->value : -1);
            b->g.dirty = 1;
        }
        else
            v->value = b->hatches[member] < 0 ? 255 : b->hatches[member];
        return 1;
    case PK_PROP_BAR_WIDTH:
        BarWidth(b->r, b->g.widthFraction, true, change, v);
        if (change)
            b->g.dirty = 1;
        return 1;
    default:
        return 0;
    }
}

// Dynamic texts and messages: the background, a palette index (the nearest to the colour given).
template <typename T>
int BackgroundProperty(GrDesc*, RtObjDesc* o, int property, int, bool change, PlotPropertyValue* v)
{
    if (property != PK_PROP_AREA_COLOR)
        return 0;
    auto* t = reinterpret_cast<T*>(o);
    if (change)
    {
        t->background = static_cast<SHORT>(WGGetPureColor(v->color));
        t->drawAll = 1;
    }
    else
        v->color = t->background >= 0 ? WGGetRGBColor(t->background) : 0;
    return 1;
}

// Meters: the face is the area; each needle's colour is its line colour.
int MeterProperty(GrDesc*, RtObjDesc* o, int property, int member, bool change, PlotPropertyValue* v)
{
    auto* m = reinterpret_cast<MeterDesc*>(o);
    switch (property)
    {
    case PK_PROP_AREA_COLOR:
        if (change)
            m->face = v->color;
        else
            v->color = m->face;
        return 1;
    case PK_PROP_LINE_COLOR:
    {
        if (member < 0 || member >= METER_MAX_NEEDLES)
            return -1;
        MeterNeedle& needle = m->needles[member];
        if (change)
        {
            needle.colour = v->color;
            needle.colourIndex = static_cast<SHORT>(v->value);
        }
        else
        {
            v->color = needle.colour;
            v->value = needle.colourIndex;
        }
        return 1;
    }
    default:
        return 0;
    }
}

LineDesc* AlarmLine(RtObjDesc* o, int member)
{
    if (member < 0 || member > 4)
        return nullptr;
    return o->head.type == RT_TYPE_ALARM_LINES ? &reinterpret_cast<AlarmLinesDesc*>(o)->lines[member].line
                                               : &reinterpret_cast<AlarmMarksDesc*>(o)->marks[member].line;
}

LineDesc* BarBorder(RtObjDesc* o, int member)
{
    auto* b = reinterpret_cast<BarsDesc*>(o);
    return b->borders && member >= 0 && member < b->count ? &b->borders[member] : nullptr;
}

LineDesc* Trace(RtObjDesc* o, int member)
{
    return TracePen(&o->head, member);
}

SHORT* CurrentBar(RtObjDesc* o)
{
    return &reinterpret_cast<BarsDesc*>(o)->current;
}

void MeterRegeometry(GrDesc*, RtObjDesc* o)
{
    reinterpret_cast<MeterDesc*>(o)->regeometry = 1;
}

struct TypeProperties
{
    int type;
    int (*property)(GrDesc*, RtObjDesc*, int, int, bool, PlotPropertyValue*);
    LineDesc* (*memberLine)(RtObjDesc*, int);
    SHORT* (*selected)(RtObjDesc*);
    void (*recompute)(GrDesc*, RtObjDesc*);
    bool printsCopiedSet; // a print copy of the graph draws it from a copy of its data set
};

const TypeProperties kTypes[] = {
    {RT_TYPE_ALARM_LINES, nullptr, AlarmLine, nullptr, nullptr, false},
    {RT_TYPE_ALARM_MARKS, nullptr, AlarmLine, nullptr, nullptr, false},
    {RT_TYPE_SCROLL, ScrollProperty, Trace, nullptr, nullptr, true},
    {RT_TYPE_XY, nullptr, Trace, nullptr, nullptr, true},
    {RT_TYPE_DYN_BARS, BarsProperty, BarBorder, CurrentBar, nullptr, true},
    {RT_TYPE_DYN_TEXT, BackgroundProperty<DynTextDesc>, nullptr, nullptr, LayoutDynamicText, true},
    {RT_TYPE_MESSAGE, BackgroundProperty<MessageDesc>, nullptr, nullptr, LayoutMessage, true},
    {RT_TYPE_ANNUNCIATOR, AnnunciatorProperty, nullptr, nullptr, nullptr, false},
    {RT_TYPE_METER, MeterProperty, nullptr, nullptr, MeterRegeometry, true},
};

const TypeProperties* Find(int type)
{
    for (const TypeProperties& t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

int Property(GrDesc* graph, ObjDesc* object, int property, int member, BOOL change, PlotPropertyValue* value)
{
    const TypeProperties* t = Find(object->type);
    return t && t->property ? t->property(graph, reinterpret_cast<RtObjDesc*>(object), property, member,
                                          change != FALSE, value)
                            : 0;
}

LineDesc* MemberLine(ObjDesc* object, int member)
{
    const TypeProperties* t = Find(object->type);
    return t && t->memberLine ? t->memberLine(reinterpret_cast<RtObjDesc*>(object), member) : &object->line;
}

SHORT* Selected(ObjDesc* object)
{
    const TypeProperties* t = Find(object->type);
    return t && t->selected ? t->selected(reinterpret_cast<RtObjDesc*>(object)) : nullptr;
}

void** BoundSet(ObjDesc* object)
{
    return reinterpret_cast<void**>(&reinterpret_cast<RtObjDesc*>(object)->dataSet);
}

void Recompute(GrDesc* graph, ObjDesc* object)
{
    if (const TypeProperties* t = Find(object->type); t && t->recompute)
        t->recompute(graph, reinterpret_cast<RtObjDesc*>(object));
}

} // namespace

void SetPropertyHooks(PlotObjectType& plot)
{
    const TypeProperties* t = Find(plot.type);
    if (t == nullptr)
        return;
    plot.property = t->property ? Property : nullptr;
    plot.memberLine = t->memberLine ? MemberLine : nullptr;
    plot.selectedMember = t->selected ? Selected : nullptr;
    plot.recompute = t->recompute ? Recompute : nullptr;
    if (t->printsCopiedSet)
    {
        plot.liveData = BoundSet;
        plot.copyLiveData = CopyDynDataSet;
        plot.freeLiveData = FreeDynDataSetCopy;
    }
}

} // namespace trendkit
