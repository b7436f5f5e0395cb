#include "PrintLineWidths.h"

#include "PlotkitInternal.h"

namespace plotkit
{
namespace
{

// The lines of an object: 0 its own, 1 and 2 an axis's major and minor grid lines, from 3 on its
// members' lines. Null past the last.
LineDesc* LineAt(ObjDesc* object, int line)
{
    if (line == 0)
        return &object->line;
    if (object->type == PK_TYPE_AXIS && line <= 2)
    {
        auto* axis = reinterpret_cast<AxisDesc*>(object);
        return line == 1 ? &axis->majorGridLine : &axis->minorGridLine;
    }
    if (line < 3)
        return nullptr;
    if (const PlotPropertyOps* ops = FindPropertyOps(object->type); ops && ops->memberLine)
        return ops->memberLine(object, line - 3);
    if (const PlotObjectType* type = FindObjectType(object->type); type && type->memberLine)
        return type->memberLine(object, line - 3);
    return nullptr;
}

} // namespace

PrintLineWidths::PrintLineWidths(GrDesc* graph, HDC dc) : graph_(graph)
{
    const int unit = LinePixelWidth(graph, dc);
    for (int n = 1; n <= graph->capacity; ++n)
    {
        ObjDesc* object = ObjectAt(graph, n);
        if (object == nullptr)
            continue;
        for (int k = 0;; ++k)
        {
            LineDesc* line = LineAt(object, k);
            if (line == nullptr)
            {
                if (k < 3)
                    continue; // an object without grid lines may still have members
                break;
            }
            // A one-pixel pen (width 0) is one pixel wherever it is drawn.
            if (line->widthX == 0 || line->pixelWidth <= 0)
                continue;
            kept_.push_back(Kept{n, k, line->widthX});
            line->widthX = line->pixelWidth * unit;
        }
    }
}

PrintLineWidths::~PrintLineWidths()
{
    for (const Kept& k : kept_)
        if (ObjDesc* object = ObjectAt(graph_, k.object))
            if (LineDesc* line = LineAt(object, k.line))
                line->widthX = k.widthX;
}

} // namespace plotkit
