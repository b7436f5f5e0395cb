// The openings the exported functions share: the graph, the data set and the object they work on,
// checked and reported alike.
#include "TrendkitInternal.h"

#include <cmath>

namespace trendkit
{

bool LiveGraph(const GrDesc* graph)
{
    return graph != nullptr && WGIsGraphDescValid(const_cast<GrDesc*>(graph));
}

DynDataSetDesc* EntrySet(int slot, const char* name, WhileAborting aborting)
{
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr &&
        (aborting == WhileAborting::Report || Lib().top == nullptr || !Lib().top->abortFlag))
        ErrHdlr(PK_MSG_BAD_DATA_SET, 2, name);
    return set;
}

double TimeAxisRange(const GrDesc* graph, int direction)
{
    return direction == 1 ? std::fabs(graph->worldXTo - graph->worldXFrom)
                          : std::fabs(graph->worldYTo - graph->worldYFrom);
}

ObjDesc* EntryObject(GrDesc* graph, int number, const char* name)
{
    ObjDesc* object = GetObjDesc(graph, number, nullptr);
    if (object == nullptr)
        ErrHdlr(PK_MSG_BAD_OBJECT, name ? 2 : 0, name);
    return object;
}

} // namespace trendkit
