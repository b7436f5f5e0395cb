// What a user looks for in the texts of a display, read from one full repaint with the real fonts:
// every text lies whole in its window, clear of its edges (no window edge or clip cuts it), nothing
// drawn after it lies over it, no other chart window of the page hides it, and no two texts overlap.
#pragma once

#include "testkit/PaintRecorder.h"
#include "testkit/UiTest.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kel::e2e
{

struct DrawnText
{
    std::string text;
    RECT box{}; // in the client coordinates of the window the check started from
    HWND window = NULL;
};

struct TextLayout
{
    std::vector<DrawnText> texts;
    std::vector<std::string> faults; // one line per fault, naming the texts
};

namespace layout_detail
{

inline bool Intersect(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline RECT Moved(RECT r, const RECT& by)
{
    r.left += by.left, r.right += by.left;
    r.top += by.top, r.bottom += by.top;
    return r;
}

inline std::string Describe(const std::string& text, const RECT& r)
{
    char box[64];
    std::snprintf(box, sizeof box, " (%ld,%ld-%ld,%ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return "\"" + text + "\"" + box;
}

inline void Collect(HWND parent, std::vector<HWND>& windows)
{
    for (HWND w = ::GetWindow(parent, GW_CHILD); w != NULL; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::IsWindowVisible(w))
        {
            windows.push_back(w);
            Collect(w, windows);
        }
}

// The window's client rectangle in root's client coordinates.
inline RECT ClientIn(HWND window, HWND root)
{
    RECT r{};
    ::GetClientRect(window, &r);
    ::MapWindowPoints(window, root, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline bool IsAncestor(HWND ancestor, HWND window)
{
    for (HWND w = ::GetParent(window); w != NULL; w = ::GetParent(w))
        if (w == ancestor)
            return true;
    return false;
}

} // namespace layout_detail

// Repaints every window under root and reads the texts the paint drew.
inline TextLayout CheckTextLayout(HWND root, kel::testkit::PaintRecorder& recorder)
{
    using namespace layout_detail;
    std::vector<HWND> windows;
    Collect(root, windows);
    kel::testkit::UiTest::Pump();
    recorder.Clear();
    for (HWND w : windows)
        ::InvalidateRect(w, nullptr, TRUE);
    for (HWND w : windows)
        ::UpdateWindow(w);
    // Texts laid out anew ask for their new place to be painted too.
    kel::testkit::UiTest::Pump();

    TextLayout layout;
    for (HWND w : windows)
    {
        const std::vector<kel::testkit::PaintMark> marks = recorder.On(w);
        RECT client{};
        ::GetClientRect(w, &client);
        const RECT inRoot = ClientIn(w, root);
        for (size_t i = 0; i < marks.size(); ++i)
        {
            const kel::testkit::PaintMark& mark = marks[i];
            if (!mark.isText || mark.text.find_first_not_of(' ') == std::string::npos ||
                mark.box.right <= mark.box.left || mark.box.bottom <= mark.box.top)
                continue;
            // A text drawn again in the same place counts once, as drawn the last time.
            bool later = false;
            for (size_t j = i + 1; j < marks.size() && !later; ++j)
                later = marks[j].isText && marks[j].text == mark.text && Same(marks[j].box, mark.box);
            if (later)
                continue;
            const RECT box = Moved(mark.box, inRoot);
            layout.texts.push_back({mark.text, box, w});
            const std::string name = Describe(mark.text, box);
            if (!Inside(mark.box, client))
                layout.faults.push_back(name + " is cut by the edge of its window");
            else if (!Inside(mark.box, RECT{2, 2, client.right - 2, client.bottom - 2}))
                layout.faults.push_back(name + " touches the edge of its window");
            else if (!Inside(box, ClientIn(root, root)))
                layout.faults.push_back(name + " is cut by the edge of the view");
            else if (mark.clipped)
                layout.faults.push_back(name + " is cut by its clip");
            for (size_t j = i + 1; j < marks.size(); ++j)
                if (Intersect(marks[j].box, mark.box))
                {
                    const RECT over = Moved(marks[j].box, inRoot);
                    layout.faults.push_back(
                        name + " is drawn over by " +
                        (marks[j].isText ? Describe(marks[j].text, over) : Describe("a box", over)));
                    break;
                }
            for (HWND other : windows)
            {
                const RECT rect = ClientIn(other, root);
                if (other == w || IsAncestor(other, w) || IsAncestor(w, other) || Inside(inRoot, rect))
                    continue;
                if (Intersect(rect, box))
                {
                    char kind[64] = {};
                    ::GetClassName(other, kind, sizeof kind);
                    layout.faults.push_back(name + " is hidden by another window (" + kind + ")" +
                                            Describe("", rect));
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < layout.texts.size(); ++i)
        for (size_t j = i + 1; j < layout.texts.size(); ++j)
            if (Intersect(layout.texts[i].box, layout.texts[j].box))
                layout.faults.push_back(Describe(layout.texts[i].text, layout.texts[i].box) + " overlaps " +
                                        Describe(layout.texts[j].text, layout.texts[j].box));
    return layout;
}

// The faults as one message, a line each.
inline std::string Lines(const std::vector<std::string>& faults)
{
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    return all;
}

} // namespace kel::e2e
