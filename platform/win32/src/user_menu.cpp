// Menus and accelerator tables as data; popup menus run by the driver.
#include "user_internal.h"

#include "win32/resources.h"

#include <algorithm>
#include <cstring>

namespace kel::ui
{
namespace
{
// A popup entry uses sub and leaves id 0; any other entry uses id.
struct MenuItem
{
    UINT id = 0;
    UINT flags = 0; // MF_* type and state bits
    std::string text;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
};

struct Menu
{
    std::vector<MenuItem> items;
    bool popup = false;
    UINT defaultItem = static_cast<UINT>(-1);
};

// Menus and accelerator tables draw handles from one counter starting at 0x40000 in steps of 4.
// Handles are plain numbers that never repeat between the two kinds, because the counter only
// grows.
struct MenuTables
{
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    std::unordered_map<HACCEL, std::vector<ACCEL>> accels;
    uintptr_t next = 0x40000;
};

MenuTables& M()
{
    // Allocated once and never deleted, so it stays usable during static destruction.
    static auto* m = new MenuTables;
    return *m;
}

// The Locked suffix means the caller already holds KernelLock.
Menu* FindMenuLocked(HMENU h)
{
    auto it = M().menus.find(h);
    return it == M().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenuLocked(bool popup)
{
    HMENU h = reinterpret_cast<HMENU>(M().next);
    M().next += 4;
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    M().menus[h] = std::move(m);
    return h;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Finds an item by command id (searching submenus) or position. Returns its menu and index.
bool Locate(HMENU h, UINT item, UINT flags, Menu** menu, size_t* index)
{
    // Callers hold KernelLock, which is why this recursion takes no lock.
    Menu* m = FindMenuLocked(h);
    if (!m)
        return false;
    // By position, only the top level of h is searched.
    if (flags & MF_BYPOSITION)
    {
        if (item >= m->items.size())
            return false;
        *menu = m;
        *index = item;
        return true;
    }
    // By command, the search is depth-first and checks each leaf item before descending into a
    // submenu. A match found inside a submenu returns that submenu's Menu.
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        if (!m->items[i].sub && !(m->items[i].flags & MF_SEPARATOR) && m->items[i].id == item)
        {
            *menu = m;
            *index = i;
            return true;
        }
        if (m->items[i].sub && Locate(m->items[i].sub, item, flags, menu, index))
            return true;
    }
    // A submenu can be found by its handle as id too.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == item)
        {
            *menu = m;
            *index = i;
            return true;
        }
    return false;
}

// MF_BYPOSITION and MF_BITMAP are dropped from the stored flags. An owner-draw item keeps its text
// pointer as item data, and separators and bitmaps keep no text.
MenuItem MakeItem(UINT flags, UINT_PTR idOrSub, LPCSTR text)
{
    MenuItem it;
    it.flags = flags & ~(MF_BYPOSITION | MF_POPUP | MF_BITMAP | MF_OWNERDRAW);
    it.flags |= flags & (MF_POPUP | MF_OWNERDRAW);
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(idOrSub);
    else
        it.id = static_cast<UINT>(idOrSub);
    if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & (MF_SEPARATOR | MF_BITMAP)))
        it.text = text;
    return it;
}

HMENU Build(const kel::rc::MenuItem* items, size_t count, bool popup)
{
    HMENU h;
    {
        // The lock is held only for the handle: AppendMenu locks KernelLock itself, and holding it
        // here would deadlock.
        std::lock_guard<std::mutex> lk(KernelLock());
        h = NewMenuLocked(popup);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const auto& src = items[i];
        if (src.flags & MF_POPUP)
        {
            // Children are built first so the parent can append a finished popup; MF_END is
            // stripped from every entry.
            HMENU sub = Build(src.children, src.childCount, true);
            AppendMenu(h, (src.flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), src.text);
        }
        else
            AppendMenu(h, src.flags & ~MF_END, src.id, src.text);
    }
    return h;
}
} // namespace

bool IsMenuHandle(HMENU menu)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return FindMenuLocked(menu) != nullptr;
}

void DestroyMenuTree(HMENU menu)
{
    // Submenu handles are collected under the lock and destroyed after it is released, since each
    // recursive call locks again.
    std::vector<HMENU> subs;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Menu* m = FindMenuLocked(menu);
        if (!m)
            return;
        for (auto& it : m->items)
            if (it.sub)
                subs.push_back(it.sub);
        M().menus.erase(menu);
    }
    for (HMENU s : subs)
        DestroyMenuTree(s);
}

HMENU DuplicateSystemMenu()
{
    // Each call builds a new popup; callers own it.
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return m;
}

} // namespace kel::ui

using namespace kel;
using namespace kel::ui;

HMENU CreateMenu()
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return NewMenuLocked(false);
}

HMENU CreatePopupMenu()
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return NewMenuLocked(true);
}

HMENU LoadMenuIndirect(const MENUTEMPLATE* tmpl)
{
    if (!tmpl)
        return nullptr;
    return Build(tmpl->items, tmpl->itemCount, false);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    const kel::rc::Menu* m = kel::rc::FindMenu(instance, name);
    if (!m)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return LoadMenuIndirect(m);
}

BOOL DestroyMenu(HMENU menu)
{
    // Checking and destroying take the lock separately.
    if (!IsMenuHandle(menu))
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyMenuTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return IsMenuHandle(menu);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCSTR text)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m = FindMenuLocked(menu);
    if (!m)
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Menu* target = m;
    size_t index = m->items.size();
    // The sentinel -1 appends. A position that cannot be found also appends to this menu; a
    // command found inside a submenu inserts into that submenu, before the match.
    if (position != static_cast<UINT>(-1))
    {
        if (!Locate(menu, position, flags, &target, &index))
            target = m, index = m->items.size();
    }
    target->items.insert(target->items.begin() + static_cast<long>(index), MakeItem(flags, idOrSub, text));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCSTR text)
{
    // Always passes the -1 sentinel with MF_BYPOSITION, so the item goes at the end.
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrSub, text);
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCSTR text)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, position, flags, &m, &i))
    {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // The whole item is replaced, and any submenu it held stays allocated.
    m->items[i] = MakeItem(flags, idOrSub, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, position, flags, &m, &i))
    {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Unlike DeleteMenu, a submenu is only detached and stays usable.
    m->items.erase(m->items.begin() + static_cast<long>(i));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU sub = nullptr;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Menu* m;
        size_t i;
        if (!Locate(menu, position, flags, &m, &i))
        {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        // The submenu is destroyed after the lock is released, because DestroyMenuTree locks
        // itself.
        sub = m->items[i].sub;
        m->items.erase(m->items.begin() + static_cast<long>(i));
    }
    if (sub)
        DestroyMenuTree(sub);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    // The check argument also carries MF_BYPOSITION for the lookup. Returns the previous
    // MF_CHECKED bit, or -1 when not found.
    if (!Locate(menu, item, check, &m, &i))
        return static_cast<DWORD>(-1);
    DWORD old = m->items[i].flags & MF_CHECKED;
    m->items[i].flags = (m->items[i].flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    // Returns -1 when the item is missing, otherwise the previous gray and disable bits.
    if (!Locate(menu, item, enable, &m, &i))
        return -1;
    UINT old = m->items[i].flags & (MF_GRAYED | MF_DISABLED);
    m->items[i].flags =
        (m->items[i].flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    bool found = false;
    // Each id in the range found gets MF_CHECKED cleared, and the check id gets MF_CHECKED plus
    // MFT_RADIOCHECK. The explicit break stops the loop when last is the largest UINT, where ++id
    // would wrap. A range with first greater than last does nothing.
    for (UINT id = first; id <= last; ++id)
    {
        Menu* m;
        size_t i;
        if (!Locate(menu, id, flags, &m, &i))
            continue;
        m->items[i].flags =
            (m->items[i].flags & ~MF_CHECKED) | (id == check ? MF_CHECKED | MFT_RADIOCHECK : 0);
        found = found || id == check;
        if (id == last)
            break;
    }
    // TRUE only when the check id lay in the range and was found.
    return found;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m = FindMenuLocked(menu);
    if (!m)
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int pos)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m = FindMenuLocked(menu);
    // Popup items report -1, the same as an out-of-range position.
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size() ||
        m->items[static_cast<size_t>(pos)].sub)
        return static_cast<UINT>(-1);
    return m->items[static_cast<size_t>(pos)].id;
}

HMENU GetSubMenu(HMENU menu, int pos)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m = FindMenuLocked(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(pos)].sub;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, item, flags, &m, &i))
        return 0;
    const std::string& t = m->items[i].text;
    // A null buffer or non-positive max returns the full length. Otherwise the text is cut to
    // max-1: "Open" with max 3 gives "Op" and returns 2.
    if (!buffer || max <= 0)
        return static_cast<int>(t.size());
    size_t n = std::min(t.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, item, flags, &m, &i))
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[i];
    UINT state = it.flags & (kStateBits | MF_SEPARATOR | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK);
    if (it.sub)
    {
        Menu* sub = FindMenuLocked(it.sub);
        // Popup items carry their child count from bit 8 up; a submenu with 5 items gives MF_POPUP
        // | 0x500.
        state |= MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPos, LPMENUITEMINFO mii)
{
    if (!mii)
        return FALSE;
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND, &m, &i))
    {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const MenuItem& it = m->items[i];
    if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        mii->fType = it.flags & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_RADIOCHECK | MFT_MENUBREAK |
                                 MFT_MENUBARBREAK | MFT_RIGHTJUSTIFY);
    if (mii->fMask & MIIM_STATE)
        mii->fState = it.flags & kStateBits;
    if (mii->fMask & MIIM_ID)
        mii->wID = it.id;
    if (mii->fMask & MIIM_SUBMENU)
        mii->hSubMenu = it.sub;
    if (mii->fMask & MIIM_DATA)
        mii->dwItemData = it.data;
    if (mii->fMask & (MIIM_STRING | MIIM_TYPE))
    {
        if (mii->dwTypeData && mii->cch > 0)
        {
            // The copy is cut to cch-1 characters, but cch is then set to the full length.
            size_t n = std::min(it.text.size(), static_cast<size_t>(mii->cch - 1));
            std::memcpy(mii->dwTypeData, it.text.data(), n);
            mii->dwTypeData[n] = 0;
        }
        mii->cch = static_cast<UINT>(it.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPos, LPCMENUITEMINFO mii)
{
    if (!mii)
        return FALSE;
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m;
    size_t i;
    if (!Locate(menu, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND, &m, &i))
    {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    MenuItem& it = m->items[i];
    if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        it.flags = (it.flags & (kStateBits | MF_POPUP)) | mii->fType;
    if (mii->fMask & MIIM_STATE)
        it.flags = (it.flags & ~kStateBits) | (mii->fState & kStateBits);
    if (mii->fMask & MIIM_ID)
        it.id = mii->wID;
    if (mii->fMask & MIIM_SUBMENU)
    {
        it.sub = mii->hSubMenu;
        // MF_POPUP follows whether a submenu is set; a replaced submenu is not destroyed.
        it.flags = it.sub ? (it.flags | MF_POPUP) : (it.flags & ~MF_POPUP);
    }
    if (mii->fMask & MIIM_DATA)
        it.data = mii->dwItemData;
    if ((mii->fMask & (MIIM_STRING | MIIM_TYPE)) && mii->dwTypeData)
        it.text = mii->dwTypeData;
    return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPos, LPCMENUITEMINFO mii)
{
    if (!mii)
        return FALSE;
    UINT flags = (byPos ? MF_BYPOSITION : MF_BYCOMMAND);
    const bool isSub = (mii->fMask & MIIM_SUBMENU) && mii->hSubMenu;
    UINT type = (mii->fMask & (MIIM_TYPE | MIIM_FTYPE)) ? mii->fType : 0;
    LPCSTR text =
        (mii->fMask & (MIIM_STRING | MIIM_TYPE)) && !(type & MFT_SEPARATOR) ? mii->dwTypeData : nullptr;
    // A submenu handle travels in the id parameter, as InsertMenu expects with MF_POPUP;
    // separators carry no text.
    UINT_PTR id = isSub ? reinterpret_cast<UINT_PTR>(mii->hSubMenu) : ((mii->fMask & MIIM_ID) ? mii->wID : 0);
    return InsertMenu(menu, item,
                      flags | type | (isSub ? MF_POPUP : 0) | ((mii->fMask & MIIM_STATE) ? mii->fState : 0),
                      id, text);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPos)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Menu* m = FindMenuLocked(menu);
    if (!m)
        return FALSE;
    // Only the top level is searched, and MF_DEFAULT is cleared from every other item. An item
    // that is not found leaves no default, yet TRUE is returned.
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        bool is = byPos ? i == item : m->items[i].id == item;
        m->items[i].flags = is ? (m->items[i].flags | MF_DEFAULT) : (m->items[i].flags & ~MF_DEFAULT);
    }
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS)
{
    if (!IsMenuHandle(menu))
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (hwnd)
    {
        // The owner gets enter-menu and init-popup messages before the driver runs the menu, and
        // the exit message after it.
        SendMessage(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    UINT chosen = GetDriver().TrackPopupMenu(menu, flags, POINT{x, y}, hwnd);
    if (hwnd)
        SendMessage(hwnd, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD, the command is returned instead of posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && hwnd && !(flags & TPM_NONOTIFY))
        PostMessage(hwnd, (chosen & 0xF000) == 0xF000 ? WM_SYSCOMMAND : WM_COMMAND, chosen, 0);
    return chosen != 0;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL EndMenu()
{
    return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    NativeSurface surface = nullptr;
    DWORD style = 0, exStyle = 0;
    bool had = false;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Window* w = FindWindowLocked(hwnd);
        // Child windows can have no menu bar.
        if (!w || (w->style & WS_CHILD))
            return FALSE;
        style = w->style;
        exStyle = w->exStyle;
        had = w->menu != nullptr;
    }
    // The bar takes its height from the client area; the window rectangle stays.
    const LONG barHeight = GetDriver().FrameInsets(style, exStyle, true).top -
                           GetDriver().FrameInsets(style, exStyle, false).top;
    const bool has = menu != nullptr;
    RECT client{};
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FALSE;
        w->menu = menu;
        if (had != has)
        {
            // The top inset grows or shrinks by the bar height, so the client area changes while
            // the window rectangle stays the same.
            w->insets.top += has ? barHeight : -barHeight;
            GeometryChanged();
        }
        client = ClientRectLocked(*w);
        surface = w->surface;
    }
    // The driver is called after the lock is released.
    if (surface)
        GetDriver().SetMenuBar(surface, menu);
    if (had != has && barHeight != 0)
    {
        // The owner gets a WM_SIZE with the new client size, since adding or removing the bar
        // changed it.
        const WPARAM sizeType = IsIconic(hwnd)   ? SIZE_MINIMIZED
                                : IsZoomed(hwnd) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, sizeType, MAKELPARAM(client.right, client.bottom));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd)
{
    NativeSurface surface = GetSurface(hwnd);
    if (surface)
        GetDriver().SetMenuBar(surface, GetMenu(hwnd));
    // Returns whether the window exists, even when it has no surface.
    return IsWindow(hwnd);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    HMENU old = nullptr;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return nullptr;
        // Without revert, an existing system menu is returned as is. Otherwise the old one is
        // destroyed; revert returns null, and any other call builds a fresh copy.
        if (!revert && w->sysMenu)
            return w->sysMenu;
        old = w->sysMenu;
        w->sysMenu = nullptr;
    }
    if (old)
        DestroyMenuTree(old);
    if (revert)
        return nullptr;
    HMENU m = DuplicateSystemMenu();
    std::lock_guard<std::mutex> lk(KernelLock());
    // If the window vanished in the meantime, the new menu is returned but not stored.
    if (Window* w = FindWindowLocked(hwnd))
        w->sysMenu = m;
    return m;
}

DWORD GetMenuCheckMarkDimensions()
{
    return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}

// ---- Accelerators -----------------------------------------------------------------------------------------

HACCEL CreateAcceleratorTable(LPACCEL entries, int count)
{
    // Entries are copied into the table, and the handle comes from the same counter as menus.
    if (!entries || count <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(KernelLock());
    HACCEL h = reinterpret_cast<HACCEL>(M().next);
    M().next += 4;
    M().accels[h].assign(entries, entries + count);
    return h;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name)
{
    const kel::rc::AccelTable* t = kel::rc::FindAccelerators(instance, name);
    if (!t || !t->count)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::vector<ACCEL> v;
    // Resource entries are converted to ACCEL records and go through the same creation path.
    for (size_t i = 0; i < t->count; ++i)
        v.push_back(ACCEL{t->entries[i].fVirt, t->entries[i].key, t->entries[i].cmd});
    return CreateAcceleratorTable(v.data(), static_cast<int>(v.size()));
}

BOOL DestroyAcceleratorTable(HACCEL h)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return M().accels.erase(h) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL h, LPACCEL out, int count)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    auto it = M().accels.find(h);
    if (it == M().accels.end())
        return 0;
    // A null output returns the entry count; otherwise at most count entries are copied.
    if (!out)
        return static_cast<int>(it->second.size());
    int n = std::min(count, static_cast<int>(it->second.size()));
    std::copy_n(it->second.begin(), n, out);
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL h, LPMSG msg)
{
    if (!msg || !hwnd)
        return 0;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR)
        return 0;
    std::vector<ACCEL> table;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        auto it = M().accels.find(h);
        if (it == M().accels.end())
        {
            SetLastError(ERROR_INVALID_ACCEL_HANDLE);
            return 0;
        }
        // The table is copied so the lock is not held while SendMessage runs the handler.
        table = it->second;
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Alt counts as held for WM_SYSKEYDOWN and WM_SYSCHAR even when GetKeyState does not report
    // it.
    const bool alt = m == WM_SYSKEYDOWN || m == WM_SYSCHAR || GetKeyState(VK_MENU) < 0;
    const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    for (const ACCEL& a : table)
    {
        // Virtual-key entries match only key-down messages, with Shift, Ctrl and Alt exactly as
        // flagged. Character entries match only character messages, with FALT matched against
        // WM_SYSCHAR.
        if (a.fVirt & FVIRTKEY)
        {
            if (!keyDown || msg->wParam != a.key)
                continue;
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        else
        {
            if (keyDown || msg->wParam != a.key)
                continue;
            if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR))
                continue;
        }
        const bool sys = (a.cmd & 0xF000) == 0xF000;
        // The first match wins. Ids 0xF000 and up go as WM_SYSCOMMAND; all others go as WM_COMMAND
        // with 1 in the high word, which marks an accelerator.
        SendMessage(hwnd, sys ? WM_SYSCOMMAND : WM_COMMAND, sys ? a.cmd : MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
