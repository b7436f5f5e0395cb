// The MDI client: a child of a frame whose children are the document windows. It keeps them in
// activation order, numbers them for the frame's window list, and arranges them. All of it runs on
// the thread that owns the windows; the table lock is never held across a message.
#include "win32/mdi.h"

#include "user_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Per-client state kept in g_clients; code reads it through Snapshot copies and changes it only
// inside Update. A copy can go stale as soon as a message is sent, so callers take a new Snapshot
// after sending one.
struct Client
{
    HWND frame = nullptr;
    HMENU windowMenu = nullptr;
    UINT idFirst = 0;
    // Forget renumbers the GWLP_ID of the windows left after an erase, so the rule still holds
    // after a close. For example, with idFirst 100 and three children, closing the second makes
    // the third id 101.
    std::vector<HWND> children; // creation order: child i has id idFirst + i
    // Activate moves a window to the front (and, for WM_MDINEXT, the old one to the back);
    // CreateChild appends new windows at the back until they are activated.
    std::vector<HWND> order;    // activation order, the active one first
    // Null when no document window is active; Forget and WM_MDIDESTROY clear it before choosing a
    // successor.
    HWND active = nullptr;
    // Client-wide flag, not per window: while it is set, CreateChild maximizes each new child and
    // Activate passes the maximized state to the newly active one. RestoreAll, Restore without
    // keepMaximized, and removal of the last child clear it.
    bool maximized = false;
    std::map<HWND, RECT> normal; // rectangles of maximized children before they were maximized
    std::map<HWND, RECT> iconic; // rectangles of minimized children before they were minimized
    // RefreshMenu stores the whole child count here whenever it added at least one entry, so
    // RemoveList tries DeleteMenu on every id from idFirst up; ids of hidden windows simply fail.
    int listed = 0;              // window-list entries now in windowMenu
    // RemoveList deletes a trailing separator only while this is set, so a separator the
    // application put last itself stays.
    bool separator = false;      // the separator before them is ours
    // CreateChild takes this modulo 8, so default positions cycle through eight diagonal slots;
    // the ninth window reuses slot 0.
    int cascade = 0;             // next default position slot
};

// Posted by a document window when it is shown, so it can be listed (and activated) once visible.
const UINT kShownMessage = WM_USER + 0x7F0;

// Guards g_clients only. It is a plain std::mutex, so code running inside Update must not call
// Snapshot, Update or IsClient again.
std::mutex g_mutex;
// Keyed by client window; WM_CREATE adds the entry and WM_NCDESTROY erases it, so IsClient is
// false outside that span.
std::map<HWND, Client> g_clients;

// A copy of the client's state (empty frame when hWnd is no MDI client).
Client Snapshot(HWND hWnd)
{
    std::lock_guard lock(g_mutex);
    auto it = g_clients.find(hWnd);
    // The copy includes the vectors and maps, so callers can loop over them and send messages with
    // the lock released.
    return it == g_clients.end() ? Client{} : it->second;
}

// Runs f on the live entry under the lock and silently skips unknown clients. f must stay short
// and must not send messages.
template <class F> void Update(HWND hWnd, F&& f)
{
    std::lock_guard lock(g_mutex);
    auto it = g_clients.find(hWnd);
    if (it != g_clients.end())
        f(it->second);
}

// A document window counts as shown by its own style, whatever its frame's state.
bool Shown(HWND hWnd)
{
    return (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsClient(HWND hWnd)
{
    std::lock_guard lock(g_mutex);
    return g_clients.count(hWnd) != 0;
}

HWND ClientOf(HWND hChild)
{
    // A window counts as a document window only while its direct parent is a registered client.
    HWND hParent = GetParent(hChild);
    return hParent && IsClient(hParent) ? hParent : nullptr;
}

int Step()
{
    // Offset between cascaded windows and the base of the icon height: a 23-pixel caption gives
    // 27, and a 12-pixel one is raised to 18 and gives 22.
    return std::max(GetSystemMetrics(SM_CYCAPTION), 18) + 4;
}

// Takes the window list out of the Window popup (the entries and the separator before them).
void RemoveList(HWND hClient)
{
    // Works from a copy, because DeleteMenu and GetMenuState take the menu lock themselves.
    Client c = Snapshot(hClient);
    if (c.windowMenu && IsMenu(c.windowMenu))
    {
        for (int i = 0; i < c.listed; ++i)
            DeleteMenu(c.windowMenu, c.idFirst + static_cast<UINT>(i), MF_BYCOMMAND);
        const int count = GetMenuItemCount(c.windowMenu);
        // GetMenuState is asked by position for the last item; only a separator there that this
        // client added is removed.
        if (c.separator && count > 0 && (GetMenuState(c.windowMenu, count - 1, MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(c.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION);
    }
    // The counters are reset even when the popup no longer exists, so a later refresh does not
    // delete ids in some other menu.
    Update(hClient,
           [](Client& s)
           {
               s.listed = 0;
               s.separator = false;
           });
}

// Rebuilds the window list at the end of the Window popup: a separator, then "&1 title" for each
// visible document window (at most MDI_MAXLISTED), the active one checked.
void RefreshMenu(HWND hClient)
{
    // Old entries go first, so repeated refreshes never duplicate the list.
    RemoveList(hClient);
    Client c = Snapshot(hClient);
    if (!c.windowMenu || !IsMenu(c.windowMenu))
        return;
    int listed = 0;
    bool separator = false;
    // Walks creation order, not activation order. Entry numbers count only listed windows, while
    // ids use the child index. For example, with A hidden and B and C shown, B becomes "&1 B" with
    // id idFirst+1 and C becomes "&2 C" with id idFirst+2.
    for (size_t i = 0; i < c.children.size() && listed < MDI_MAXLISTED; ++i)
    {
        HWND h = c.children[i];
        if (!Shown(h))
            continue;
        // No separator is added in front of the list when the popup is otherwise empty.
        if (!separator && GetMenuItemCount(c.windowMenu) > 0)
        {
            AppendMenu(c.windowMenu, MF_SEPARATOR, 0, nullptr);
            separator = true;
        }
        // Titles longer than 255 characters are cut short in the list.
        char title[256] = {};
        GetWindowText(h, title, sizeof title);
        std::string text = std::string("&").append(std::to_string(listed + 1)).append(" ");
        // Doubling each ampersand keeps titles from creating mnemonics: "A&B" is listed as "&1
        // A&&B".
        for (const char* p = title; *p; ++p)
            text += *p == '&' ? std::string("&&") : std::string(1, *p);
        AppendMenu(c.windowMenu, MF_STRING | (h == c.active ? MF_CHECKED : MF_UNCHECKED),
                   c.idFirst + static_cast<UINT>(i), text.c_str());
        ++listed;
    }
    // Entries keep the ids of their windows, so removing goes up to the highest id used.
    const int span = listed ? static_cast<int>(c.children.size()) : 0;
    Update(hClient,
           [&](Client& s)
           {
               s.listed = span;
               s.separator = separator;
           });
}

RECT ClientArea(HWND hClient)
{
    RECT r{};
    GetClientRect(hClient, &r);
    return r;
}

// A maximized document window fills the client area with its frame outside it.
RECT MaximizedRect(HWND hClient, HWND hChild)
{
    // AdjustWindowRectEx grows the client rectangle by the child's own border and caption, so left
    // and top go negative and the frame falls outside the client.
    RECT r = ClientArea(hClient);
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtr(hChild, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtr(hChild, GWL_EXSTYLE)));
    return r;
}

// The frame's menu bar carries the buttons of the maximized document window, if one is.
void ShowFrameControls(HWND hClient)
{
    Client c = Snapshot(hClient);
    if (!c.frame)
        return;
    // Buttons are shown only when the flag is set and the active window really has WS_MAXIMIZE;
    // otherwise null is passed, which clears them.
    HWND maximized = c.maximized && c.active && IsZoomed(c.active) ? c.active : nullptr;
    // Frames without a native surface get no buttons.
    if (kel::ui::NativeSurface s = kel::ui::GetSurface(c.frame))
        kel::ui::GetDriver().SetMaximizedChild(s, maximized);
}

void Maximize(HWND hClient, HWND hChild)
{
    RECT r{};
    GetWindowRect(hChild, &r);
    // Two points convert the screen RECT into client coordinates, matching the rectangles
    // MoveWindow takes later.
    MapWindowPoints(nullptr, hClient, reinterpret_cast<POINT*>(&r), 2);
    // For a minimized window, the rectangle saved at minimize time replaces its icon rectangle.
    // normal is written only when empty, so maximizing twice keeps the first pre-maximize
    // rectangle.
    Update(hClient,
           [&](Client& s)
           {
               // A minimized one goes back to where it was before it was minimized.
               if (auto it = s.iconic.find(hChild); it != s.iconic.end())
               {
                   r = it->second;
                   s.iconic.erase(it);
               }
               if (!s.normal.count(hChild))
                   s.normal[hChild] = r;
               s.maximized = true;
           });
    // The state lives in style bits only: WS_MAXIMIZE is set and WS_MINIMIZE cleared here, with no
    // ShowWindow call.
    SetWindowLongPtr(hChild, GWL_STYLE, (GetWindowLongPtr(hChild, GWL_STYLE) | WS_MAXIMIZE) & ~WS_MINIMIZE);
    const RECT area = MaximizedRect(hClient, hChild);
    MoveWindow(hChild, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ShowFrameControls(hClient);
}

// Takes the state bit `style` off hChild and moves it back to the rectangle kept for it in the
// client's `saved` map, if one is.
void LeaveState(HWND hClient, HWND hChild, std::map<HWND, RECT> Client::*saved, LONG_PTR style)
{
    // The member pointer lets one routine serve both normal (after maximize) and iconic (after
    // minimize).
    RECT r{};
    bool had = false;
    Update(hClient,
           [&](Client& s)
           {
               auto it = (s.*saved).find(hChild);
               if (it != (s.*saved).end())
               {
                   r = it->second;
                   had = true;
                   (s.*saved).erase(it);
               }
           });
    // The bit is cleared even without a saved rectangle; the window then stays where it is.
    SetWindowLongPtr(hChild, GWL_STYLE, GetWindowLongPtr(hChild, GWL_STYLE) & ~style);
    if (had)
        MoveWindow(hChild, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// keepMaximized leaves the client flag set; Activate uses it while passing the maximized state
// from the old window to the new one.
void Restore(HWND hClient, HWND hChild, bool keepMaximized)
{
    if (!keepMaximized)
        Update(hClient, [](Client& s) { s.maximized = false; });
    LeaveState(hClient, hChild, &Client::normal, WS_MAXIMIZE);
    ShowFrameControls(hClient);
}

// Makes hChild the active document window. toBottom: the one active before goes behind all others
// (cycling with WM_MDINEXT).
void Activate(HWND hClient, HWND hChild, bool toBottom = false)
{
    // Does nothing for an unknown client or window, or when hChild is already active, so
    // re-activation sends no messages.
    Client c = Snapshot(hClient);
    if (!c.frame || std::find(c.children.begin(), c.children.end(), hChild) == c.children.end())
        return;
    HWND hOld = c.active;
    if (hOld == hChild)
        return;
    // Example: order [A,B,C] with A active and Activate(B, toBottom) becomes [A,C], then [C,A],
    // then [B,C,A].
    Update(hClient,
           [&](Client& s)
           {
               s.active = hChild;
               auto& o = s.order;
               o.erase(std::remove(o.begin(), o.end(), hChild), o.end());
               if (toBottom && hOld)
               {
                   o.erase(std::remove(o.begin(), o.end(), hOld), o.end());
                   o.push_back(hOld);
               }
               o.insert(o.begin(), hChild);
           });
    // The old window gives up its maximized size and the new one takes it, so only one is ever
    // zoomed.
    if (c.maximized && hOld && IsZoomed(hOld))
    {
        Restore(hClient, hOld, true);
        Maximize(hClient, hChild);
    }
    // Brings the child to the top of its siblings without changing Windows activation.
    SetWindowPos(hChild, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (hOld && IsWindow(hOld))
    {
        // The losing window is told first. Both windows get the same wParam (losing) and lParam
        // (gaining) pair.
        SendMessage(hOld, WM_NCACTIVATE, FALSE, 0);
        SendMessage(hOld, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld), reinterpret_cast<LPARAM>(hChild));
    }
    SendMessage(hChild, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hChild, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld), reinterpret_cast<LPARAM>(hChild));
    // Focus moves only when the application's top-level window is active, so activating in the
    // background does not steal focus.
    HWND hTop = GetAncestor(hClient, GA_ROOT);
    if (hTop && GetActiveWindow() == hTop && IsWindowVisible(hChild))
        SetFocus(hChild);
    RefreshMenu(hClient);
    ShowFrameControls(hClient);
}

// Takes a document window out of the client's lists; the next one in activation order becomes
// active when it was the active one.
void Forget(HWND hClient, HWND hChild)
{
    // Returns early when the window is not listed. This makes a second call harmless, such as the
    // WM_DESTROY that follows WM_MDIDESTROY.
    bool wasActive = false;
    HWND hNext = nullptr;
    bool known = false;
    Update(hClient,
           [&](Client& s)
           {
               auto it = std::find(s.children.begin(), s.children.end(), hChild);
               if (it == s.children.end())
                   return;
               known = true;
               s.children.erase(it);
               s.order.erase(std::remove(s.order.begin(), s.order.end(), hChild), s.order.end());
               s.normal.erase(hChild);
               s.iconic.erase(hChild);
               wasActive = s.active == hChild;
               if (wasActive)
               {
                   s.active = nullptr;
                   // The successor is the next window in activation order whether or not it is
                   // visible.
                   hNext = s.order.empty() ? nullptr : s.order.front();
               }
               if (s.children.empty())
                   s.maximized = false;
           });
    if (!known)
        return;
    Client c = Snapshot(hClient);
    // Ids are reassigned after every removal so each child's id equals idFirst plus its new index,
    // which DefFrameProc relies on.
    for (size_t i = 0; i < c.children.size(); ++i)
        SetWindowLongPtr(c.children[i], GWLP_ID, static_cast<LONG_PTR>(c.idFirst + i));
    // active was cleared above, so Activate sees no old window and sends nothing to the one being
    // removed.
    if (wasActive && hNext)
        Activate(hClient, hNext);
    RefreshMenu(hClient);
    ShowFrameControls(hClient);
}

// The children to arrange: visible ones, in activation order (active first).
std::vector<HWND> Arrangeable(const Client& c, bool minimized)
{
    // Keeps only visible windows whose minimized state matches the argument, in activation order.
    std::vector<HWND> out;
    for (HWND h : c.order)
        if (Shown(h) && (IsIconic(h) != FALSE) == minimized)
            out.push_back(h);
    return out;
}

// Only windows with a saved normal rectangle are restored; the flag is cleared at the end even if
// none were.
void RestoreAll(HWND hClient)
{
    Client c = Snapshot(hClient);
    for (HWND h : c.children)
        if (c.normal.count(h))
            Restore(hClient, h, false);
    Update(hClient, [](Client& s) { s.maximized = false; });
}

LRESULT Cascade(HWND hClient)
{
    RestoreAll(hClient);
    Client c = Snapshot(hClient);
    std::vector<HWND> wins = Arrangeable(c, false);
    if (wins.empty())
        return FALSE;
    const RECT area = ClientArea(hClient);
    const int step = Step();
    const int n = static_cast<int>(wins.size());
    // Each window is the area minus the total offset, but at least half the area. For example,
    // width 800 with step 27: four windows get 800-81=719, and twenty get max(800-513, 400)=400.
    const int cw = std::max<int>(area.right - area.left - step * (n - 1), (area.right - area.left) / 2);
    const int ch = std::max<int>(area.bottom - area.top - step * (n - 1), (area.bottom - area.top) / 2);
    // The active window ends on top, at the last position.
    for (int i = 0; i < n; ++i)
    {
        // i=0 takes the least recently active window at the top left; the active one is moved and
        // raised last, so it ends on top.
        HWND h = wins[static_cast<size_t>(n - 1 - i)];
        MoveWindow(h, area.left + i * step, area.top + i * step, cw, ch, TRUE);
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Returns FALSE when nothing is visible and not minimized.
    return TRUE;
}

LRESULT Tile(HWND hClient, UINT how)
{
    RestoreAll(hClient);
    Client c = Snapshot(hClient);
    std::vector<HWND> wins = Arrangeable(c, false);
    if (wins.empty())
        return FALSE;
    const RECT area = ClientArea(hClient);
    const int n = static_cast<int>(wins.size());
    // A grid: horizontal tiling stacks rows of full width first, vertical puts columns side by side.
    int rows, cols;
    // Up to three windows form a single row or column.
    if (n <= 3)
    {
        rows = (how & MDITILE_HORIZONTAL) ? n : 1;
        cols = (how & MDITILE_HORIZONTAL) ? 1 : n;
    }
    else
    {
        // Otherwise k is the ceiling of the square root. For example, with n=5: vertical tiling
        // gives 3 columns and 2 rows, and horizontal tiling gives max(1, 5/3)=1 column and 5 rows.
        const int k = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        cols = (how & MDITILE_HORIZONTAL) ? std::max(1, n / k) : k;
        rows = (n + cols - 1) / cols;
    }
    const int w = area.right - area.left, h = area.bottom - area.top;
    for (int i = 0; i < n; ++i)
    {
        const int row = i / cols, col = i % cols;
        // The last row's windows share its width.
        const int inRow = row == rows - 1 ? n - row * cols : cols;
        // Multiplying before dividing makes each edge equal the next window's start, so there are
        // no gaps. For example, width 800 in three columns gives 0, 266, 533, 800.
        const int x0 = area.left + col * w / inRow, x1 = area.left + (col + 1) * w / inRow;
        const int y0 = area.top + row * h / rows, y1 = area.top + (row + 1) * h / rows;
        MoveWindow(wins[static_cast<size_t>(i)], x0, y0, x1 - x0, y1 - y0, TRUE);
    }
    return TRUE;
}

LRESULT ArrangeIcons(HWND hClient)
{
    Client c = Snapshot(hClient);
    std::vector<HWND> icons = Arrangeable(c, true);
    const RECT area = ClientArea(hClient);
    // Icons are 160 pixels wide and Step()+2 high, filling rows from the bottom left toward the
    // right and then upward.
    const int iw = 160, ih = Step() + 2;
    int x = area.left, y = area.bottom - ih;
    for (HWND h : icons)
    {
        // The x > area.left test keeps at least one icon per row when the client is narrower than
        // 160.
        if (x + iw > area.right && x > area.left)
        {
            x = area.left;
            y -= ih;
        }
        MoveWindow(h, x, y, iw, ih, TRUE);
        x += iw;
    }
    // Returns TRUE even when there are no icons.
    return TRUE;
}

// A minimized document window becomes a caption in the row of icons at the client's bottom.
void Minimize(HWND hClient, HWND hChild)
{
    // Minimizing twice would overwrite the saved rectangle with the icon's.
    if (IsIconic(hChild))
        return;
    // A maximized window is restored first so the saved rectangle is its normal one; this also
    // clears the client's maximized flag.
    if (IsZoomed(hChild))
        Restore(hClient, hChild, false);
    RECT r{};
    GetWindowRect(hChild, &r);
    MapWindowPoints(nullptr, hClient, reinterpret_cast<POINT*>(&r), 2);
    // Saved in client coordinates, for LeaveState and Maximize to reuse.
    Update(hClient, [&](Client& s) { s.iconic[hChild] = r; });
    SetWindowLongPtr(hChild, GWL_STYLE, GetWindowLongPtr(hChild, GWL_STYLE) | WS_MINIMIZE);
    ArrangeIcons(hClient);
}

// Brings a minimized document window back to where it was.
void RestoreIconic(HWND hClient, HWND hChild)
{
    LeaveState(hClient, hChild, &Client::iconic, WS_MINIMIZE);
    // The remaining icons are laid out again to close the gap.
    ArrangeIcons(hClient);
}

HWND CreateChild(HWND hClient, const MDICREATESTRUCT& in)
{
    Client c = Snapshot(hClient);
    // Returns null for an unknown client or when no class is given.
    if (!c.frame || !in.szClass)
        return nullptr;
    MDICREATESTRUCT mcs = in;
    const RECT area = ClientArea(hClient);
    int slot = 0;
    // The slot advances even when the caller supplies a position.
    Update(hClient, [&](Client& s) { slot = s.cascade++ % 8; });
    // A default x also replaces y, and a default or non-positive cx also replaces cy. The default
    // size is three quarters of the area, at least 160 by 120.
    if (mcs.x == CW_USEDEFAULT)
    {
        mcs.x = area.left + slot * Step();
        mcs.y = area.top + slot * Step();
    }
    if (mcs.cx == CW_USEDEFAULT || mcs.cx <= 0)
    {
        mcs.cx = std::max<int>((area.right - area.left) * 3 / 4, 160);
        mcs.cy = std::max<int>((area.bottom - area.top) * 3 / 4, 120);
    }
    // The maximize and minimize bits are stripped; the maximized state is applied after creation
    // through Maximize so a rectangle gets saved.
    DWORD style = (mcs.style | WS_CHILD | WS_CLIPSIBLINGS) & ~(WS_POPUP | WS_MAXIMIZE | WS_MINIMIZE);
    if (!(GetWindowLongPtr(hClient, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // The new id equals the index the window gets when pushed below.
    const UINT id = c.idFirst + static_cast<UINT>(c.children.size());
    HWND h = CreateWindowEx(WS_EX_MDICHILD, mcs.szClass, mcs.szTitle, style, mcs.x, mcs.y, mcs.cx, mcs.cy,
                            hClient, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                            static_cast<HINSTANCE>(mcs.hOwner), &mcs);
    // A failed creation leaves the lists untouched; only the cascade slot has advanced.
    if (!h)
        return nullptr;
    Update(hClient,
           [&](Client& s)
           {
               s.children.push_back(h);
               s.order.push_back(h);
           });
    SetWindowLongPtr(h, GWLP_ID, static_cast<LONG_PTR>(id));
    if (c.maximized || (in.style & WS_MAXIMIZE))
        Maximize(hClient, h);
    // A hidden window is only listed; once shown, kShownMessage activates it if nothing else is
    // active.
    if (Shown(h))
        Activate(hClient, h);
    else
        RefreshMenu(hClient);
    return h;
}

LRESULT CALLBACK MdiClientProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        // Without a CLIENTCREATESTRUCT there is no window menu and idFirst is 0, so no window list
        // is kept.
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        Client c;
        c.frame = GetParent(hWnd);
        if (ccs)
        {
            c.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
            c.idFirst = ccs->idFirstChild;
        }
        std::lock_guard lock(g_mutex);
        g_clients[hWnd] = c;
        // Returns 0 without DefWindowProc once the entry is registered.
        return 0;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard lock(g_mutex);
        g_clients.erase(hWnd);
        break;
    }
    case WM_MDICREATE:
        return lParam
                   ? reinterpret_cast<LRESULT>(CreateChild(hWnd, *reinterpret_cast<MDICREATESTRUCT*>(lParam)))
                   : 0;
    case WM_MDIDESTROY:
    {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        Client c = Snapshot(hWnd);
        // A window of another client, or one already forgotten, is ignored.
        if (std::find(c.children.begin(), c.children.end(), hChild) == c.children.end())
            return 0;
        // A successor is chosen among visible windows before Forget runs. Because active then no
        // longer equals hChild, Forget does not activate anything again.
        if (c.active == hChild)
        {
            HWND hNext = nullptr;
            for (HWND h : c.order)
                if (h != hChild && Shown(h))
                {
                    hNext = h;
                    break;
                }
            if (hNext)
                Activate(hWnd, hNext);
            else
            {
                Update(hWnd, [](Client& s) { s.active = nullptr; });
                // With no successor, the closing window alone is told it is deactivated; lParam 0
                // means no window gains activation.
                SendMessage(hChild, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hChild), 0);
            }
        }
        Forget(hWnd, hChild);
        DestroyWindow(hChild);
        return 0;
    }
    case WM_MDIACTIVATE:
        Activate(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE:
    {
        Client c = Snapshot(hWnd);
        // The optional BOOL* receives whether an active window exists while the client flag is
        // set.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = c.active && c.maximized;
        return reinterpret_cast<LRESULT>(c.active);
    }
    case WM_MDINEXT:
    {
        // wParam is ignored; cycling always starts from the active window.
        Client c = Snapshot(hWnd);
        std::vector<HWND> wins;
        for (HWND h : c.order)
            if (Shown(h))
                wins.push_back(h);
        if (wins.size() < 2)
            return 0;
        // Example: order [A,B,C]. Next activates B and sends A to the bottom, giving [B,C,A].
        // Previous activates C, giving [C,A,B].
        if (lParam) // previous: the one at the bottom
            Activate(hWnd, wins.back());
        else
            Activate(hWnd, wins[1], true);
        return 0;
    }
    case WM_MDICASCADE:
        return Cascade(hWnd);
    case WM_MDITILE:
        return Tile(hWnd, static_cast<UINT>(wParam));
    case WM_MDIICONARRANGE:
        return ArrangeIcons(hWnd);
    case WM_MDIMAXIMIZE:
    {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        // Windows belonging to another client are ignored.
        if (ClientOf(hChild) == hWnd)
        {
            Maximize(hWnd, hChild);
            Activate(hWnd, hChild);
        }
        return 0;
    }
    case WM_MDIRESTORE:
    {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        if (ClientOf(hChild) == hWnd)
        {
            // A window that is neither minimized nor maximized is left alone.
            if (IsIconic(hChild))
                RestoreIconic(hWnd, hChild);
            else if (IsZoomed(hChild))
                Restore(hWnd, hChild, false);
        }
        return 0;
    }
    case WM_MDISETMENU:
    {
        HMENU hFrameMenu = reinterpret_cast<HMENU>(wParam);
        HMENU hWindowMenu = reinterpret_cast<HMENU>(lParam);
        Client c = Snapshot(hWnd);
        HMENU hOld = GetMenu(c.frame);
        // The list is taken out of the old popup before switching. A null wParam or lParam keeps
        // the current menu.
        if (hWindowMenu && hWindowMenu != c.windowMenu)
        {
            RemoveList(hWnd);
            Update(hWnd, [&](Client& s) { s.windowMenu = hWindowMenu; });
        }
        if (hFrameMenu && hFrameMenu != hOld)
            SetMenu(c.frame, hFrameMenu);
        RefreshMenu(hWnd);
        // Returns the frame menu that was in place before the call.
        return reinterpret_cast<LRESULT>(hOld);
    }
    case kShownMessage:
    {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        Client c = Snapshot(hWnd);
        const bool known = std::find(c.children.begin(), c.children.end(), hChild) != c.children.end();
        // Posted from WM_SHOWWINDOW, so it arrives after the current call returns, for example
        // after CreateChild has recorded a window shown during its own creation.
        if (known && !c.active && Shown(hChild))
            Activate(hWnd, hChild);
        else
            RefreshMenu(hWnd);
        return 0;
    }
    case WM_MDIREFRESHMENU:
        RefreshMenu(hWnd);
        return reinterpret_cast<LRESULT>(GetMenu(Snapshot(hWnd).frame));
    case WM_SIZE:
    {
        Client c = Snapshot(hWnd);
        // The maximized window is refitted to the new size, and the icon row is rebuilt along the
        // new bottom edge.
        if (c.maximized && c.active && IsZoomed(c.active))
        {
            const RECT r = MaximizedRect(hWnd, c.active);
            MoveWindow(c.active, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
        ArrangeIcons(hWnd);
        break;
    }
    case WM_SETFOCUS:
    {
        Client c = Snapshot(hWnd);
        // Focus given to the client passes to the active document window.
        if (c.active && Shown(c.active))
            SetFocus(c.active);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

} // namespace

namespace kel::ui
{

bool IsDocumentWindow(HWND hwnd)
{
    return ClientOf(hwnd) != nullptr;
}

// Maximizing goes through WM_MDIMAXIMIZE, which also activates. Minimizing is done directly. Every
// other command, including SW_HIDE, becomes WM_MDIRESTORE, which leaves a normal window alone.
void ShowDocumentWindow(HWND hChild, int cmd)
{
    HWND hClient = ClientOf(hChild);
    if (!hClient)
        return;
    switch (cmd)
    {
    case SW_SHOWMAXIMIZED:
        SendMessage(hClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hChild), 0);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        Minimize(hClient, hChild);
        break;
    default:
        SendMessage(hClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hChild), 0);
        break;
    }
}

// Replaces the rectangle a maximized or minimized window will return to; has no effect when
// neither map holds one.
void SetDocumentWindowNormal(HWND hChild, const RECT& rect)
{
    if (HWND hClient = ClientOf(hChild))
        Update(hClient,
               [&](Client& s)
               {
                   for (auto* saved : {&s.normal, &s.iconic})
                       if (auto it = saved->find(hChild); it != saved->end())
                           it->second = rect;
               });
}

bool RegisterMdiClientClass()
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    // An already registered class counts as success.
    if (GetClassInfoEx(nullptr, MDICLIENT_CLASS, &wc))
        return true;
    wc = WNDCLASSEX{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MdiClientProc;
    // A system color index plus one used as a brush, as window classes accept.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = MDICLIENT_CLASS;
    return RegisterSystemClass(wc) != 0;
}

} // namespace kel::ui

LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWndMDIClient && IsClient(hWndMDIClient))
    {
        switch (uMsg)
        {
        case WM_COMMAND:
            // lParam 0 marks a menu or accelerator command rather than a control notification. For
            // example, with idFirst 100 and three children, ids 100 to 102 select a document
            // window.
            if (lParam == 0)
            {
                Client c = Snapshot(hWndMDIClient);
                const UINT id = LOWORD(wParam);
                if (id >= c.idFirst && id < c.idFirst + c.children.size())
                {
                    HWND hChild = c.children[id - c.idFirst];
                    if (IsIconic(hChild))
                        SendMessage(hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hChild), 0);
                    Activate(hWndMDIClient, hChild);
                    return 0;
                }
            }
            break;
        case WM_SIZE:
            // The client fills the frame's client area; a minimized frame leaves it as it was.
            if (wParam != SIZE_MINIMIZED)
                MoveWindow(hWndMDIClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            break;
        case WM_SETFOCUS:
            // The client passes focus on to the active document window.
            SetFocus(hWndMDIClient);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hClient = ClientOf(hWnd);
    if (!hClient)
        return DefWindowProc(hWnd, uMsg, wParam, lParam);
    switch (uMsg)
    {
    // Closing goes through the client so activation passes on before the window is destroyed.
    case WM_CLOSE:
        SendMessage(hClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
    case WM_SETTEXT:
    {
        // The default handler stores the new title before the window list is rebuilt from it.
        LRESULT r = DefWindowProc(hWnd, uMsg, wParam, lParam);
        RefreshMenu(hClient);
        return r;
    }
    case WM_CHILDACTIVATE:
    case WM_SETFOCUS:
    case WM_MOUSEACTIVATE:
        // The check ends the loop of Activate calling SetFocus, which brings back WM_SETFOCUS.
        if (Snapshot(hClient).active != hWnd)
            Activate(hClient, hWnd);
        break;
    case WM_SHOWWINDOW:
    {
        LRESULT r = DefWindowProc(hWnd, uMsg, wParam, lParam);
        // Once it is shown: the active one if there is none, and in the list either way.
        if (wParam)
            PostMessage(hClient, kShownMessage, reinterpret_cast<WPARAM>(hWnd), 0);
        return r;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing.
        switch (wParam & 0xFFF0)
        {
        case SC_MAXIMIZE:
            SendMessage(hClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_MINIMIZE:
            Minimize(hClient, hWnd);
            return 0;
        case SC_RESTORE:
            if (IsIconic(hWnd) || IsZoomed(hWnd))
            {
                SendMessage(hClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0);
                return 0;
            }
            // SC_RESTORE on a normal window falls through to DefWindowProc.
            break;
        case SC_NEXTWINDOW:
            SendMessage(hClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_PREVWINDOW:
            SendMessage(hClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 1);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        // Covers windows destroyed directly instead of through WM_MDIDESTROY.
        Forget(hClient, hWnd);
        break;
    default:
        break;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) || !IsClient(hWndClient))
        return FALSE;
    // GetKeyState is negative while a key is down: Ctrl must be held and Alt must not be.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return FALSE;
    HWND hActive = Snapshot(hWndClient).active;
    if (!hActive)
        return FALSE;
    switch (lpMsg->wParam)
    {
    case VK_F4:
        // Ctrl+F4 closes the active document window; Ctrl+F6 or Ctrl+Tab cycles, and with Shift it
        // goes backward.
        PostMessage(hActive, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    case VK_F6:
    case VK_TAB:
        SendMessage(hWndClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hActive), GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    default:
        return FALSE;
    }
}

HWND CreateMDIWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                     int nHeight, HWND hWndParent, HINSTANCE hInstance, LPARAM lParam)
{
    // Fields in MDICREATESTRUCT order: class, title, owner instance, position, size, style,
    // parameter. hWndParent must be the client, not the frame.
    MDICREATESTRUCT mcs{lpClassName, lpWindowName, hInstance, X, Y, nWidth, nHeight, dwStyle, lParam};
    return reinterpret_cast<HWND>(SendMessage(hWndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}
