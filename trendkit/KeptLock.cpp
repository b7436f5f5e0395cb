// Records kept from one periodic look to the next.
#include "TrendkitInternal.h"

namespace trendkit
{

void* KeptLock::Lock(HGLOBAL current)
{
    if (current == nullptr)
        return nullptr;
    const uint64_t now = kel::MemoryBlocksSerial();
    if (current != block || serial != now)
    {
        record = GlobalLock(current);
        block = record ? current : nullptr; // a failed look is looked at again
        serial = now;
    }
    return record;
}

ObjDesc* KeptObject(const GrDesc* graph, int number, KeptLock& kept)
{
    if (number < 1 || number > graph->capacity)
        return nullptr;
    return static_cast<ObjDesc*>(kept.Lock(graph->objects[number - 1]));
}

} // namespace trendkit
