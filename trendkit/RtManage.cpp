// Deleting real-time objects, graphs and pages with what only trendkit knows of them (periodic
// updates, data-set use counts, type buffers), and finding the object under the mouse.
#include "TrendkitInternal.h"

#include <algorithm>
#include <cstdlib>

namespace trendkit
{
namespace
{

// The graph of `handle` on the page, its real-time objects first, then the graph itself.
void DeleteRTGraphSlot(PgDesc* page, int handle)
{
    GrDesc* graph = GetGrDescNum(page, (handle - 60) % 16);
    if (graph == nullptr)
        return;
    for (int n = 1; n <= graph->capacity; ++n)
        WRDeleteRTObject(graph, static_cast<WORD>(n));
    WGDeleteGraph(graph);
}

// Inverted frame around an object's rectangle, drawn twice to flash it. While it shows, messages
// the wait handles (a pending paint, a timer's sample) run with the frame taken down: whatever they
// draw, the second frame does not invert it, and the picture ends as it would have without a flash.
void FlashFrame(GrDesc* graph, const RECT& r, DWORD ms, BOOL pump)
{
    if (graph->buildDc == nullptr)
        return;
    auto frame = [&]
    {
        HDC dc = graph->buildDc;
        const int rop = SetROP2(dc, R2_NOT);
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, brush);
        SelectObject(dc, pen);
        SetROP2(dc, rop);
    };
    frame();
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start)
    {
        MSG msg;
        if (!pump || !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            Delay(std::min<DWORD>(10, ms - elapsed), FALSE);
            continue;
        }
        frame();
        Delay(1, TRUE); // handles what waits
        if (!WGIsGraphDescValid(graph) || graph->buildDc == nullptr)
            return; // the graph went meanwhile, frame and all
        frame();
    }
    frame();
}

RECT& Picked()
{
    static RECT picked{};
    return picked;
}

POINT MousePoint(GrDesc* graph)
{
    const DevDesc* dev = GetDevDesc();
    POINT p{dev->mouseX, dev->mouseY};
    if (graph->buildDc)
    {
        MapGraph(graph, graph->buildDc);
        DPtoLP(graph->buildDc, &p, 1);
    }
    return p;
}

int FindRTLine(GrDesc* graph)
{
    const POINT p = MousePoint(graph);
    const int tolerance = 2 * graph->unitsPerPixelX;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        RtObjDesc* object = RtObjectAt(graph, n);
        if (object == nullptr || !object->head.visible)
            continue;
        const int type = object->head.type;
        if (type != RT_TYPE_ALARM_LINES && type != RT_TYPE_SCROLL && type != RT_TYPE_XY)
            continue;
        const RtObjectType* kind = FindRtType(type);
        RECT picked = object->head.extent;
        if (kind && kind->hitLine && kind->hitLine(graph, object, p, tolerance, &picked))
        {
            graph->selectedObject = static_cast<SHORT>(n);
            Picked() = picked;
            FlashFrame(graph, picked, 200, TRUE);
            return n;
        }
    }
    graph->selectedObject = 0;
    return 0;
}

int FindRTBox(GrDesc* graph)
{
    const POINT p = MousePoint(graph);
    for (int n = 1; n <= graph->capacity; ++n)
    {
        RtObjDesc* object = RtObjectAt(graph, n);
        if (object == nullptr || !object->head.visible)
            continue;
        const int type = object->head.type;
        if (type == RT_TYPE_ALARM_LINES || type == RT_TYPE_DYN_GRID || type == RT_TYPE_SCROLL ||
            type == RT_TYPE_XY)
            continue;
        const RtObjectType* kind = FindRtType(type);
        RECT picked = object->head.extent;
        const bool hit = kind && kind->hitBox ? kind->hitBox(graph, object, p, &picked) : PointInRect(picked, p);
        if (hit)
        {
            graph->selectedObject = static_cast<SHORT>(n);
            Picked() = picked;
            FlashFrame(graph, picked, 250, FALSE);
            return n;
        }
    }
    graph->selectedObject = 0;
    return 0;
}

} // namespace

RECT PickedRect()
{
    return Picked();
}

} // namespace trendkit

using namespace trendkit;

void WINAPI WRDeleteRTObject(GrDesc* graph, WORD number)
{
    if (!LiveGraph(graph))
        return;
    ObjDesc* head = GetObjDesc(graph, number, nullptr);
    if (head == nullptr)
        return;
    RemoveObjTimeUpdate(graph, number);
    DynDataSetDesc* bound = nullptr;
    if (head->type >= RT_TYPE_FIRST && head->type <= RT_TYPE_LAST)
    {
        auto* object = reinterpret_cast<RtObjDesc*>(head);
        const RtObjectType* kind = FindRtType(head->type);
        bound = kind && kind->boundSet ? kind->boundSet(object) : GetObjDataSet(object);
    }
    if (IsDynDataSetValid(bound) && bound->useCount > 0)
        --bound->useCount;
    // plotkit frees the record; the type's release frees its buffers.
    WGDeleteObject(graph, number);
}

void WINAPI WRDeleteRTGraph(GrDesc* graph)
{
    if (!LiveGraph(graph))
        return;
    DeleteRTGraphSlot(graph->page, graph->handle);
}

int WINAPI KillRTPage(SHORT number)
{
    if (number < 1 || number > PK_MAX_PAGES)
        return 0;
    PgDesc* page = GetPgDescPtr(number);
    if (page == nullptr)
        return 0;
    for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
        DeleteRTGraphSlot(page, number * 16 + slot + 60);
    // The graphs and the page descriptor go; the page window stays the host's.
    KillGraphPage(number);
    return 1;
}

WORD WINAPI rtObjFind(HWND window)
{
    auto* graph = window ? reinterpret_cast<GrDesc*>(GetWindowLongPtr(window, PK_GRAPH_WORD_DESC)) : nullptr;
    if (!LiveGraph(graph))
        return 0;
    HDC dc = graph->buildDc;
    RECT saved{};
    if (dc)
    {
        GetClipBox(dc, &saved);
        SetGraphClip(graph, dc);
    }
    int found = FindRTLine(graph);
    if (found == 0)
        found = ObjFind(window);
    // A passive rectangle is what real-time objects stand on too (an annunciator's cells, a
    // table's frame): one of them under the mouse is picked first.
    const ObjDesc* picked = found != 0 ? GetObjDesc(graph, found, nullptr) : nullptr;
    const bool beneath = picked != nullptr && picked->type == PK_TYPE_RECT && !picked->activation;
    if (found == 0 || beneath)
    {
        if (const int standing = FindRTBox(graph); standing != 0)
            found = standing;
        else if (beneath)
            graph->selectedObject = static_cast<SHORT>(found);
        if (dc)
            IntersectClipRect(dc, saved.left, saved.top, saved.right, saved.bottom);
    }
    return static_cast<WORD>(found);
}
