/*
 * Binds Win32 window handles to CWnd objects and routes each window message through them. Each
 * thread keeps two maps: permanent entries that Attach and SubclassWindow add and Detach removes,
 * and temporary wrappers that FromHandle makes for handles with no object, freed in one go by
 * DeleteTempMap. CreateEx hooks the object on the thread so the shared procedure AfxWndProc can
 * claim it at the window's first message. Windows of another procedure are subclassed after
 * creation instead. AfxCallWndProc records the current message per thread, so Default and
 * reflection can replay it; it also catches handler exceptions and finishes teardown at
 * WM_NCDESTROY. OnWndMsg routes commands, notifications and message-map entries, reflects
 * unclaimed child messages back to the control's own object, and leaves the rest to the saved or
 * default procedure.
 */
#include "mfc/Wnd.h"
#include "mfc/Controls.h"
#include "mfc/Exception.h"
#include "mfc/Menu.h"
#include "mfc/ModuleState.h"
#include "mfc/WinApp.h"
#include "win32/prompt.h"
#include "win32/shell.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace
{

// Handle maps are per thread, as windows belong to the thread that made them.
struct HandleMaps
{
    // Objects that own a window, keyed by handle. The map stores raw pointers and never deletes
    // them; Attach adds an entry and Detach removes it.
    std::unordered_map<HWND, CWnd*> permanent;
    // Wrappers made by FromHandle for handles that have no permanent object. The map owns them and
    // they live only until ClearTemporary, so a pointer from FromHandle must not be kept across a
    // DeleteTempMap call.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;

    // Runs when the thread's maps are destroyed, so wrappers left at thread exit go through the
    // same handle-clearing path as in DeleteTempMap.
    ~HandleMaps() { ClearTemporary(); }
    // Zeroing each wrapper's m_hWnd before it is destroyed means ~CWnd finds no handle, so neither
    // DestroyWindow nor Detach runs on a window the wrapper never owned.
    void ClearTemporary()
    {
        // A temporary object never owns its window.
        for (auto& [hWnd, pWnd] : temporary)
            pWnd->m_hWnd = nullptr;
        temporary.clear();
    }
};

// Being thread_local, a handle attached on one thread is unknown on another: there
// FromHandlePermanent returns null and FromHandle makes a separate wrapper.
thread_local HandleMaps t_maps;
// Set by HookWindowCreate just before CreateWindowEx, and taken by the first message AfxWndProc
// receives for a handle it does not know.
thread_local CWnd* t_pWndInit = nullptr; // the window being created on this thread
// Only hwnd, message, wParam and lParam are filled in. AfxCallWndProc saves and restores it around
// each call, so after a nested SendMessage returns, Default still replays the outer message.
thread_local MSG t_lastMsg{};            // the message being handled, for Default()

// Where a message a child sent to its parent came from, for reflection; NULL when it has none.
HWND ReflectSource(HWND hWndParent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DRAWITEM:
    {
        const auto* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // A menu item is drawn for a menu rather than a control, so it has no window to reflect
        // to.
        return p != nullptr && p->CtlType != ODT_MENU ? p->hwndItem : nullptr;
    }
    case WM_MEASUREITEM:
    {
        const auto* p = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT carries only the control's ID, so the control is looked up by that ID
        // under the parent.
        return p != nullptr && p->CtlType != ODT_MENU ? ::GetDlgItem(hWndParent, static_cast<int>(p->CtlID))
                                                      : nullptr;
    }
    case WM_COMPAREITEM:
    {
        const auto* p = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        // Compare and delete structures have no menu case: any non-null structure yields its item
        // window.
        return p != nullptr ? p->hwndItem : nullptr;
    }
    case WM_DELETEITEM:
    {
        const auto* p = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        return p != nullptr ? p->hwndItem : nullptr;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
        // These messages carry the control's handle in lParam. For a window's own scroll bars
        // lParam is null, so nothing is reflected.
        return reinterpret_cast<HWND>(lParam);
    default:
        // The WM_CTLCOLOR* messages form one contiguous range, and each carries the control's
        // handle in lParam.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return reinterpret_cast<HWND>(lParam);
        return nullptr;
    }
    (void)wParam;
}

} // namespace

namespace kel::mfc
{

// Only one pending window per thread: a second hook made before the first window's first message
// replaces the first.
void HookWindowCreate(CWnd* pWnd)
{
    t_pWndInit = pWnd;
}

// Returns true when a message already took the hook during creation, or when nothing was hooked.
// Returns false when no message claimed it, as with a class that has its own procedure. It clears
// the hook either way, so a stale object can never attach to the next window made on this thread.
bool UnhookWindowCreate()
{
    const bool taken = t_pWndInit == nullptr;
    t_pWndInit = nullptr;
    return taken;
}

// Refuses an object that already has a window, so the hooked object is attached only at the first
// message of the window being created. The hook is left in place in that case.
CWnd* TakeHookedWindow(HWND hWnd)
{
    CWnd* pWnd = t_pWndInit;
    if (pWnd == nullptr || pWnd->m_hWnd != nullptr)
        return nullptr;
    // Cleared before subclassing, so no other window's message can claim the same object while
    // SubclassWindow and PreSubclassWindow run.
    t_pWndInit = nullptr;
    // The window's procedure is already AfxWndProc here, so SubclassWindow records no superclass
    // procedure and DefWindowProc goes to the system default.
    pWnd->SubclassWindow(hWnd);
    return pWnd;
}

// Builds the scroll bar argument for scroll handlers. With no permanent object it reuses or makes
// a temporary in the same map FromHandle uses, so that object also lives only until DeleteTempMap.
CScrollBar* ScrollBarFromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    // A permanent slider or spin is handed over as the framework always did: the same object,
    // so handlers can compare it with their member controls.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        return reinterpret_cast<CScrollBar*>(pWnd);
    // operator[] inserts an empty entry for a new handle; the entry is filled just below.
    auto& temp = t_maps.temporary[hWnd];
    if (!temp)
    {
        temp = std::make_unique<CScrollBar>();
        temp->m_hWnd = hWnd;
    }
    return reinterpret_cast<CScrollBar*>(temp.get());
}

} // namespace kel::mfc

// ---- Window procedure ----------------------------------------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Known objects come first. An unknown handle is either the window CreateEx is creating on
    // this thread, claimed here at its first message, or a window of a framework class with no
    // object, which gets plain default processing.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
        pWnd = kel::mfc::TakeHookedWindow(hWnd);
    if (pWnd == nullptr)
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Saved by value and restored before returning, so each level of nested dispatch sees its own
    // message in Default and ReflectLastMsg.
    const MSG saved = t_lastMsg;
    t_lastMsg.hwnd = hWnd;
    t_lastMsg.message = message;
    t_lastMsg.wParam = wParam;
    t_lastMsg.lParam = lParam;
    LRESULT lResult = 0;
    TRY
    {
        lResult = pWnd->WindowProc(message, wParam, lParam);
    }
    CATCH_ALL(e)
    {
        // A handler's failure is told to the user; the window goes on.
        e->ReportError();
        // A WM_CREATE that returns -1 makes window creation fail. Any other failed message reports
        // 0.
        lResult = message == WM_CREATE ? -1 : 0;
    }
    END_CATCH_ALL
    // The object may have deleted itself in PostNcDestroy: look it up instead of touching it.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd)
        pWnd->FinishNcDestroy();
    t_lastMsg = saved;
    return lResult;
}

// The class name is built from the four arguments, so equal arguments give the same name and the
// same class. For example, CS_DBLCLKS, whose value is 8, produces a name that begins "Afx:8:",
// followed by the three handles.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex mutex;
    // A std::set keeps each string's storage in place, so the returned c_str() stays valid for the
    // life of the process and can serve as the registered class name.
    static std::set<std::string> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    // Guards the set and the check-then-register sequence, since windows may be created on several
    // threads.
    std::lock_guard lock(mutex);
    auto [it, inserted] = names.insert(name);
    WNDCLASS wc{};
    // The system is asked rather than the set, so a name whose earlier registration did not take
    // effect is registered again on the next call.
    if (!::GetClassInfo(AfxGetInstanceHandle(), it->c_str(), &wc))
    {
        wc.style = nClassStyle;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = it->c_str();
        ::RegisterClass(&wc);
    }
    (void)inserted;
    // Points into the static set, so callers may keep the name without copying it.
    return it->c_str();
}

// Returns TRUE at once when a class of that name already exists for the instance, without
// comparing its attributes with the ones given. A null structure or a null name gives FALSE.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass)
{
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr)
        return FALSE;
    WNDCLASS existing{};
    if (::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    // A class on the default procedure gets the framework's, which hands a window without an
    // object straight to DefWindowProc: so a CWnd created on it is attached from its first message.
    WNDCLASS wc = *lpWndClass;
    if (wc.lpfnWndProc == nullptr || wc.lpfnWndProc == ::DefWindowProc)
        wc.lpfnWndProc = AfxWndProc;
    return ::RegisterClass(&wc) != 0;
}

// ---- Handle maps ---------------------------------------------------------------------------------------

CWnd::CWnd() = default;

// Only the permanent owner destroys its window. A temporary wrapper, or an object that has already
// been detached, leaves the window alone.
CWnd::~CWnd()
{
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
    {
        // Destroying the object takes its window along; as the object is half gone, only the
        // base class sees the last messages.
        DestroyWindow();
    }
    // Checked again because DestroyWindow normally detaches through WM_NCDESTROY. If the window
    // survived, the entry is removed here so the map never keeps a pointer to a destroyed object.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        Detach();
}

// Never returns null for a non-null handle, even one that is not a window. The result may be a
// temporary owned by the thread's map, so it must not be stored past DeleteTempMap.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    // Repeated calls with the same handle return the same temporary until the map is cleared.
    auto& temp = t_maps.temporary[hWnd];
    if (!temp)
    {
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = hWnd;
    }
    return temp.get();
}

// Looks only in this thread's map and never creates anything; it returns null for any unknown
// handle, including null.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = t_maps.permanent.find(hWnd);
    return it == t_maps.permanent.end() ? nullptr : it->second;
}

void CWnd::DeleteTempMap()
{
    t_maps.ClearTemporary();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Fails on a null handle, on an object that already has a window, or on a handle another
    // object owns, so each handle maps to at most one permanent object.
    if (hWndNew == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWndNew) != nullptr)
        return FALSE;
    // A temporary object of the same handle goes: the permanent one takes over.
    auto it = t_maps.temporary.find(hWndNew);
    if (it != t_maps.temporary.end())
    {
        // The wrapper's handle is cleared before it is erased, so its destructor does not touch
        // the window that the permanent object now owns.
        it->second->m_hWnd = nullptr;
        t_maps.temporary.erase(it);
    }
    t_maps.permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

// The map entry is erased only when it points at this object, so detaching a wrapper or a stale
// object never unbinds the real owner.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr)
    {
        auto it = t_maps.permanent.find(hWnd);
        if (it != t_maps.permanent.end() && it->second == this)
            t_maps.permanent.erase(it);
    }
    m_hWnd = nullptr;
    // Dropped so that a later Attach to another handle does not forward messages to this window's
    // old procedure.
    m_pfnSuper = nullptr;
    return hWnd;
}

// ---- Creation ------------------------------------------------------------------------------------------

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext)
{
    (void)pContext;
    // WS_CHILD is always added, and the rectangle becomes a position and a size: {10, 20, 110, 70}
    // gives x 10, y 20, width 100 and height 50. The control ID travels in the menu parameter, as
    // CreateWindowEx expects for child windows.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // Fails at once when the object already has a window.
    if (m_hWnd != nullptr)
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // PreCreateWindow may change any field, including the class. If it refuses, PostNcDestroy runs
    // as it would after a destroyed window, so an override that deletes the object there frees it
    // on this path as well.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    // Hooked so that AfxWndProc can attach this object at the window's first message, before
    // WM_CREATE reaches the handlers.
    kel::mfc::HookWindowCreate(this);
    HWND hWnd =
        ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                         cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Always unhooked, whether or not the window ever called AfxWndProc, so a stale pointer cannot
    // attach to the next window made on this thread.
    kel::mfc::UnhookWindowCreate();
    if (hWnd == nullptr)
        return FALSE; // the object may be gone (PostNcDestroy) if the window saw WM_NCDESTROY
    // A window of another procedure (a control) never met the hook: take it over now.
    if (m_hWnd == nullptr)
        SubclassWindow(hWnd);
    // FALSE when the object did not end up owning the new handle, for example because
    // SubclassWindow's Attach refused it.
    return m_hWnd == hWnd;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // With no class given, a shared class is registered on demand with double-click messages, the
    // arrow cursor and the system window colour as background. The +1 follows the Win32 rule for
    // system-colour brushes.
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    // Recorded before the call, because the WM_NCDESTROY path removes the map entry.
    const bool permanent = FromHandlePermanent(hWnd) == this;
    const BOOL bResult = ::DestroyWindow(hWnd);
    // Still in the map: the window never saw WM_NCDESTROY here (gone already, or failed).
    if (permanent && FromHandlePermanent(hWnd) == this && !::IsWindow(hWnd))
        Detach();
    return bResult;
}

void CWnd::PostNcDestroy() {}

// Detach runs first, so PostNcDestroy may delete the object; nothing touches the object after it.
void CWnd::FinishNcDestroy()
{
    Detach();
    PostNcDestroy();
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg)
{
    (void)pMsg;
    // The base version translates nothing. CWinThread::PreTranslateMessage calls it for each
    // framework window from the target window outwards.
    return FALSE;
}

// ---- Subclassing ---------------------------------------------------------------------------------------

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attaches before replacing the procedure, so the first message routed through AfxWndProc
    // already finds this object.
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    // PreSubclassWindow sees the attached handle while the old procedure is still installed.
    PreSubclassWindow();
    auto oldProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // When the procedure already was AfxWndProc, as for a window of a framework class, no
    // superclass is kept and DefWindowProc falls through to ::DefWindowProc.
    if (oldProc != &AfxWndProc)
        m_pfnSuper = oldProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr)
        return FALSE;
    // A null parent, or no child with that ID, gives FALSE without attaching anything.
    HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return hWndControl != nullptr && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd == nullptr)
        return nullptr;
    // Restores the saved procedure only when one was saved. A framework-class window keeps
    // AfxWndProc and, once detached, gets plain default processing from it.
    if (m_pfnSuper != nullptr)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    return Detach();
}

void CWnd::PreSubclassWindow() {}

// ---- Message handling ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // Anything OnWndMsg does not claim goes to the superclass or the default procedure.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        // A WM_COMMAND that the routing took reports 1.
        lResult = 1;
    }
    else if (message == WM_NOTIFY)
    {
        const auto* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        // A WM_NOTIFY with no header or no sender is left unhandled, so OnNotify can rely on both
        // being present.
        if (pNMHDR == nullptr || pNMHDR->hwndFrom == nullptr || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
    }
    else
    {
        AFX_MSGCALL call;
        call.message = message;
        call.wParam = wParam;
        call.lParam = lParam;
        // All six control-colour messages share one WM_CTLCOLOR map entry, and nCode keeps which
        // one it was: WM_CTLCOLORMSGBOX gives 0 and WM_CTLCOLORSTATIC gives 6.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        {
            call.message = WM_CTLCOLOR;
            call.nCode = message - WM_CTLCOLORMSGBOX;
        }
        if (DispatchMsgCall(call))
        {
            lResult = call.result;
        }
        else
        {
            // Owner-draw, colour and scroll messages nobody here took go back to the control.
            HWND hWndChild = ReflectSource(m_hWnd, message, wParam, lParam);
            // ReflectLastMsg replays t_lastMsg, which AfxCallWndProc has set to this same message.
            if (hWndChild == nullptr || !ReflectLastMsg(hWndChild, &lResult))
                return FALSE;
        }
    }
    // Callers may pass null when they only need to know whether the message was handled.
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control goes back to its original procedure through CallWindowProc; any other
    // window goes to the system default.
    if (m_pfnSuper != nullptr)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message AfxCallWndProc is dispatching on this thread, which is why the default
    // handlers below can ignore their own arguments.
    return DefWindowProc(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // lParam holds the control's handle for control notifications and is null for menus and
    // accelerators.
    const UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr)
    {
        // Menus and accelerators: a command whose update handler disabled it is not run.
        struct Probe : CCmdUI
        {
            // Starts enabled, so a command with no update handler, or whose handler never calls
            // Enable, still runs.
            BOOL enabled = TRUE;
            void Enable(BOOL bOn) override
            {
                enabled = bOn;
                m_bEnableChanged = TRUE;
            }
            void SetCheck(int) override {}
            void SetText(LPCTSTR) override {}
        } probe;
        probe.m_nID = nID;
        // The command is swallowed and reported as handled only when an update handler was found
        // and it disabled the command.
        if (OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr) && !probe.enabled)
            return TRUE;
        // Menu and accelerator commands are routed as CN_COMMAND whatever the high word held;
        // accelerators set that word to 1.
        nCode = CN_COMMAND;
    }
    else
    {
        CWnd* pChild = FromHandlePermanent(hWndCtrl);
        // The control's own object gets the first chance at the command through reflection.
        if (pChild != nullptr && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Relies on OnWndMsg having checked that the header and its sender are non-null.
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    CWnd* pChild = FromHandlePermanent(pNMHDR->hwndFrom);
    if (pChild != nullptr && pChild->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    const UINT nID = static_cast<UINT>(pNMHDR->idFrom);
    // The notification code's low word is combined with WM_NOTIFY into one routing code, so map
    // entries for notifications are kept apart from commands that share the same ID.
    return OnCmdMsg(nID, static_cast<int>(MAKELONG(LOWORD(pNMHDR->code), WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Reflected messages are dispatched under WM_REFLECT_BASE plus the original message number, so a
// control's own map can handle what its parent received.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    AFX_MSGCALL call;
    call.message = WM_REFLECT_BASE + message;
    call.wParam = wParam;
    call.lParam = lParam;
    LRESULT notifyResult = 0;
    switch (message)
    {
    case WM_COMMAND:
        call.nCode = HIWORD(wParam);
        break;
    case WM_NOTIFY:
        call.nCode = reinterpret_cast<const NMHDR*>(lParam)->code;
        // The handler writes a notification's result through pExtra, into the caller's slot or
        // into a local one when the caller passed none. For that reason call.result is not copied
        // out on this path.
        call.pExtra = pResult != nullptr ? pResult : &notifyResult;
        if (!DispatchMsgCall(call))
            return FALSE;
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        break;
    default:
        // Messages outside the reflectable set are declined.
        if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC)
            return FALSE;
        call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
        call.nCode = message - WM_CTLCOLORMSGBOX;
        break;
    }
    if (!DispatchMsgCall(call))
        return FALSE;
    if (pResult != nullptr)
        *pResult = message == WM_COMMAND ? 1 : call.result;
    return TRUE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Only a control with a permanent object can take a reflected message. Because the message
    // replayed is the one being handled on this thread, this must be called from inside the
    // parent's handler.
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (pWnd == nullptr)
        return FALSE;
    return pWnd->OnChildNotify(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam, pResult);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    // Walks siblings in z-order starting from the first child. With bDeep it recurses into every
    // child that has children of its own, depth first.
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        // Framework windows are called directly through AfxCallWndProc, without going through the
        // window manager. Other windows get ::SendMessage only when bOnlyPerm is FALSE.
        if (CWnd* pWnd = FromHandlePermanent(hChild))
            AfxCallWndProc(pWnd, hChild, message, wParam, lParam);
        else if (!bOnlyPerm)
            ::SendMessage(hChild, message, wParam, lParam);
        // FromHandle may make a temporary object just to recurse; that object is freed with the
        // temporary map.
        if (bDeep && ::GetWindow(hChild, GW_CHILD) != nullptr)
            FromHandle(hChild)->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::DoDataExchange(CDataExchange* pDX)
{
    (void)pDX;
}

// ---- Dialog items --------------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing control gives an empty string and a length of 0.
    rString.Empty();
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd != nullptr)
        FromHandle(hWnd)->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // Checks IDs in ascending order, both ends included, and returns the first one that is
    // checked. It returns 0 when none is checked or when the first ID is above the last.
    for (int nID = nIDFirstButton; nID <= nIDLastButton; ++nID)
    {
        if (::IsDlgButtonChecked(m_hWnd, nID) == BST_CHECKED)
            return nID;
    }
    return 0;
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID)
{
    // Returns the previous ID, as SetWindowLong does.
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

// ---- Tree ----------------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}

CWnd* CWnd::GetOwner() const
{
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // Falls back to the parent when no owner is set, as is the case for child windows.
    return FromHandle(hOwner != nullptr ? hOwner : ::GetParent(m_hWnd));
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT,
                       reinterpret_cast<LONG_PTR>(pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr));
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    // Climbs while the window has WS_CHILD, stopping at the first non-child or at a child whose
    // parent is null.
    while ((::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) != 0)
    {
        HWND hParent = ::GetParent(hWnd);
        if (hParent == nullptr)
            break;
        hWnd = hParent;
    }
    return FromHandle(hWnd);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    // ::GetParent returns the owner for top-level windows, so this loop follows parents and owners
    // alike up to the last window that has neither.
    for (HWND hOwner; (hOwner = ::GetParent(hWnd)) != nullptr;)
        hWnd = hOwner;
    return FromHandle(hWnd);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts from the parent, never from this window, and skips windows that have no permanent
    // object.
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd != nullptr; hWnd = ::GetParent(hWnd))
    {
        if (CWnd* pWnd = FromHandlePermanent(hWnd))
        {
            if (CFrameWnd* pFrame = pWnd->GetFrameWndPtr())
                return pFrame;
        }
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* pTop = nullptr;
    // Starts at this window and keeps overwriting pTop, so the outermost frame found wins.
    for (HWND hWnd = m_hWnd; hWnd != nullptr; hWnd = ::GetParent(hWnd))
    {
        if (CWnd* pWnd = FromHandlePermanent(hWnd))
        {
            if (CFrameWnd* pFrame = pWnd->GetFrameWndPtr())
                pTop = pFrame;
        }
    }
    return pTop;
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const
{
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return pWnd != nullptr && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetForegroundWindow()
{
    return FromHandle(::GetForegroundWindow());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetDesktopWindow()
{
    return FromHandle(::GetDesktopWindow());
}

CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
{
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

// ---- State and styles ----------------------------------------------------------------------------------

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const
{
    return ::IsZoomed(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

static BOOL ModifyStyleImpl(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    // For example, WS_VISIBLE|WS_BORDER with dwRemove WS_BORDER and dwAdd WS_TABSTOP becomes
    // WS_VISIBLE|WS_TABSTOP.
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(hWnd, nStyleOffset));
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    // When nothing changes it returns FALSE and skips both the write and SetWindowPos.
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLong(hWnd, nStyleOffset, static_cast<LONG>(dwNewStyle));
    // The given flags are added to no-move, no-size, no-zorder and no-activate; passing
    // SWP_FRAMECHANGED, for instance, makes the frame take up border changes.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleImpl(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleImpl(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    // Kept on the object as well as passed to the shell.
    m_bAcceptFiles = bAccept;
    ::DragAcceptFiles(m_hWnd, bAccept);
}

// ---- Geometry ------------------------------------------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    // The rectangle is turned into a position and a size: {0, 0, 300, 200} becomes width 300 and
    // height 200.
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    // A child is centred in its parent's client area, in client coordinates, and is not clamped. A
    // top-level window is centred over the visible, non-minimised owner or parent, or over the
    // primary screen otherwise, and is kept on that screen.
    const bool child = (GetStyle() & WS_CHILD) != 0;
    RECT rcArea{};
    RECT rcCenter{};
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (child)
    {
        ::GetClientRect(hWndCenter, &rcArea);
        rcCenter = rcArea;
    }
    else
    {
        rcArea = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        if (hWndCenter != nullptr && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
            ::GetWindowRect(hWndCenter, &rcCenter);
        else
            rcCenter = rcArea;
    }
    RECT rcWindow{};
    ::GetWindowRect(m_hWnd, &rcWindow);
    const int width = rcWindow.right - rcWindow.left;
    const int height = rcWindow.bottom - rcWindow.top;
    // With a centre rectangle of {100, 100, 500, 400} and a window 200 by 100, x = 300 - 100 = 200
    // and y = 250 - 50 = 200.
    int x = (rcCenter.left + rcCenter.right) / 2 - width / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - height / 2;
    // Keep a top-level window on the screen.
    if (!child)
    {
        // The right and bottom edges are clamped first, then the left and top, so a window larger
        // than the screen ends at the left or top edge: a window 2000 wide on a 1920 screen gets x
        // = -80, then 0.
        if (x + width > rcArea.right)
            x = rcArea.right - width;
        if (x < rcArea.left)
            x = rcArea.left;
        if (y + height > rcArea.bottom)
            y = rcArea.bottom - height;
        if (y < rcArea.top)
            y = rcArea.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop()
{
    ::BringWindowToTop(m_hWnd);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const
{
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl)
{
    return ::SetWindowPlacement(m_hWnd, lpwndpl);
}

// ---- Painting ------------------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect)
{
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}

void CWnd::SetRedraw(BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETREDRAW, static_cast<WPARAM>(bRedraw), 0);
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase)
{
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}

// ---- Text and font -------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    const int nLen = ::GetWindowTextLength(m_hWnd);
    // A zero length returns an empty string without reading the text.
    if (nLen <= 0)
    {
        rString.Empty();
        return;
    }
    // The buffer holds nLen characters plus the terminator, hence nLen + 1 as the count. The
    // string is then cut to what was actually copied, in case the text shrank between the two
    // calls.
    const int nCopied = ::GetWindowText(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer(nCopied < 0 ? 0 : nCopied);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetFont(HFONT hFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw);
}

HFONT CWnd::GetFontHandle() const
{
    return reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
}

// ---- Timers, focus, capture ----------------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

CWnd* CWnd::SetFocus()
{
    // Returns the window that had the focus before, possibly as a temporary object.
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture()
{
    // Returns the window that had the capture before, possibly as a temporary object.
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

// ---- Menus and scroll bars -----------------------------------------------------------------------------

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu)
{
    return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr);
}

void CWnd::DrawMenuBar()
{
    ::DrawMenuBar(m_hWnd);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

int CWnd::GetScrollPos(int nBar) const
{
    return ::GetScrollPos(m_hWnd, nBar);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
{
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    // cbSize and fMask are filled in for the caller; nMask picks which fields are read.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    // cbSize is filled in for the caller; the caller's fMask chooses which fields are set.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow)
{
    ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (lpszCaption == nullptr)
    {
        CWinApp* pApp = AfxGetApp();
        // A null caption becomes the application name, or an empty string when there is no
        // application object or name.
        lpszCaption = pApp != nullptr && pApp->m_pszAppName != nullptr ? pApp->m_pszAppName : "";
    }
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- Default handlers ----------------------------------------------------------------------------------
// Each runs the default processing of the message being handled; the owner-draw, colour and
// scroll ones first offer it back to the control that sent it.

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // The default result of WM_CREATE passes through; an override that returns -1 makes creation
    // fail.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
    // After this the object is out of the map, so the WM_NCDESTROY check in AfxCallWndProc finds
    // nothing and PostNcDestroy runs only once.
    FinishNcDestroy();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // A scroll from a control with a permanent object is reflected to that control. The window's
    // own scroll bars, with a null pScrollBar, and controls that do not claim the message get
    // default processing.
    if (pScrollBar == nullptr || !ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar == nullptr || !ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT lResult = 0;
    // A control that handled the reflected colour message supplies the brush.
    if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &lResult))
        return reinterpret_cast<HBRUSH>(lResult);
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Menu items are never reflected; they go straight to default processing.
    if (lpDrawItemStruct == nullptr || lpDrawItemStruct->CtlType == ODT_MENU ||
        !ReflectLastMsg(lpDrawItemStruct->hwndItem))
        Default();
}
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // The control is found by ID, since the measure structure has no window handle.
    if (lpMeasureItemStruct == nullptr || lpMeasureItemStruct->CtlType == ODT_MENU ||
        !ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
        Default();
}
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct)
{
    LRESULT lResult = 0;
    // The control's comparison result is returned when the control took the message.
    if (lpCompareItemStruct != nullptr && ReflectLastMsg(lpCompareItemStruct->hwndItem, &lResult))
        return static_cast<int>(lResult);
    return static_cast<int>(Default());
}
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (lpDeleteItemStruct == nullptr || !ReflectLastMsg(lpDeleteItemStruct->hwndItem))
        Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
void CWnd::OnMenuSelect(UINT, UINT, HMENU)
{
    Default();
}
void CWnd::OnDropFiles(HDROP)
{
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}
LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnSizing(UINT, LPRECT)
{
    Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}
void CWnd::OnParentNotify(UINT, LPARAM)
{
    Default();
}
BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    return static_cast<BOOL>(Default());
}
BOOL CWnd::OnQueryEndSession()
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnEndSession(BOOL)
{
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD)
{
    Default();
}
