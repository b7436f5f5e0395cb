// The window cases' logging procedure and names.
//
// Every message a logged window receives is a line, "name: MESSAGE parameters -> result", written
// as the message arrives (so the messages it causes follow it) and completed with its result when
// its procedure returns. Parameters are shown where they are values, never where they are handles
// or addresses. Left out are only the messages that Windows itself sends or not by the machine it
// runs on (see Varies), and painting unless a case asks for it.
#include "WindowLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace wlog
{

namespace
{

winref::Log* g_log = nullptr;
winref::Log* g_muted = nullptr;
bool g_logPainting = false;
std::map<HWND, std::string> g_names;
std::map<HWND, WNDPROC> g_oldProcs;
std::set<HWND> g_swallow;
std::set<HWND> g_quiet;
std::string g_creating;
Hook g_hook = nullptr;
char g_other[32];

const char* const kClass = "WinRefLog";
const size_t kNotLogged = static_cast<size_t>(-1);

// Messages Windows sends or not, or answers differently, by the machine rather than by what the
// program did; none of them is what a case is about.
bool Varies(UINT message)
{
    switch (message)
    {
    // The dialog manager's questions to a control: when and how often it asks is its own and
    // differs between Windows versions; the answers are what the cases log themselves.
    case WM_GETDLGCODE:
    // Asked by the shell and by accessibility tools when they look at a window.
    case WM_GETICON:
    case WM_GETOBJECT:
    // The pointer's position over the window: wherever the real mouse happens to be.
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE:
    // The frame's drawing belongs to the desktop's theme.
    case WM_NCPAINT:
    case WM_SYNCPAINT:
    // Keyboard cues (underlined access keys, focus rectangles) follow the user's settings.
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
    case WM_QUERYUISTATE:
    // The display: palettes, themes, settings and devices changing on the machine.
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DEVICECHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_FONTCHANGE:
    case WM_TIMECHANGE:
    case WM_INPUTLANGCHANGE:
    case WM_INPUTLANGCHANGEREQUEST:
    // An input method's messages, where one is installed.
    case 0x0281: // WM_IME_SETCONTEXT
    case 0x0282: // WM_IME_NOTIFY
    case 0x0288: // WM_IME_REQUEST
    // Desktop composition.
    case 0x031E: // WM_DWMCOMPOSITIONCHANGED
    case 0x031F: // WM_DWMNCRENDERINGCHANGED
        return true;
    default:
        return false;
    }
}

// The painting messages, logged only where a case asks for them: when the system paints on its
// own is not what the other cases are about.
bool Painting(UINT message)
{
    switch (message)
    {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

// The name of a message; those of WM_USER and above are the window class's own.
std::string MessageName(HWND hwnd, UINT message)
{
#define WLOG_NAME(m)                                                                                         \
    case m:                                                                                                  \
        return #m
    switch (message)
    {
        WLOG_NAME(WM_NULL);
        WLOG_NAME(WM_CREATE);
        WLOG_NAME(WM_DESTROY);
        WLOG_NAME(WM_MOVE);
        WLOG_NAME(WM_SIZE);
        WLOG_NAME(WM_ACTIVATE);
        WLOG_NAME(WM_SETFOCUS);
        WLOG_NAME(WM_KILLFOCUS);
        WLOG_NAME(WM_ENABLE);
        WLOG_NAME(WM_SETREDRAW);
        WLOG_NAME(WM_SETTEXT);
        WLOG_NAME(WM_GETTEXT);
        WLOG_NAME(WM_GETTEXTLENGTH);
        WLOG_NAME(WM_PAINT);
        WLOG_NAME(WM_CLOSE);
        WLOG_NAME(WM_QUIT);
        WLOG_NAME(WM_ERASEBKGND);
        WLOG_NAME(WM_SHOWWINDOW);
        WLOG_NAME(WM_ACTIVATEAPP);
        WLOG_NAME(WM_CANCELMODE);
        WLOG_NAME(WM_MOUSEACTIVATE);
        WLOG_NAME(WM_CHILDACTIVATE);
        WLOG_NAME(WM_GETMINMAXINFO);
        WLOG_NAME(WM_NEXTDLGCTL);
        WLOG_NAME(WM_DRAWITEM);
        WLOG_NAME(WM_MEASUREITEM);
        WLOG_NAME(WM_DELETEITEM);
        WLOG_NAME(WM_VKEYTOITEM);
        WLOG_NAME(WM_CHARTOITEM);
        WLOG_NAME(WM_SETFONT);
        WLOG_NAME(WM_GETFONT);
        WLOG_NAME(WM_QUERYDRAGICON);
        WLOG_NAME(WM_COMPAREITEM);
        WLOG_NAME(WM_WINDOWPOSCHANGING);
        WLOG_NAME(WM_WINDOWPOSCHANGED);
        WLOG_NAME(WM_NOTIFY);
        WLOG_NAME(WM_HELP);
        WLOG_NAME(WM_NOTIFYFORMAT);
        WLOG_NAME(WM_CONTEXTMENU);
        WLOG_NAME(WM_STYLECHANGING);
        WLOG_NAME(WM_STYLECHANGED);
        WLOG_NAME(WM_SETICON);
        WLOG_NAME(WM_NCCREATE);
        WLOG_NAME(WM_NCDESTROY);
        WLOG_NAME(WM_NCCALCSIZE);
        WLOG_NAME(WM_NCACTIVATE);
        WLOG_NAME(WM_GETDLGCODE);
        WLOG_NAME(WM_NCLBUTTONDOWN);
        WLOG_NAME(WM_KEYDOWN);
        WLOG_NAME(WM_KEYUP);
        WLOG_NAME(WM_CHAR);
        WLOG_NAME(WM_DEADCHAR);
        WLOG_NAME(WM_SYSKEYDOWN);
        WLOG_NAME(WM_SYSKEYUP);
        WLOG_NAME(WM_SYSCHAR);
        WLOG_NAME(WM_INITDIALOG);
        WLOG_NAME(WM_COMMAND);
        WLOG_NAME(WM_SYSCOMMAND);
        WLOG_NAME(WM_TIMER);
        WLOG_NAME(WM_HSCROLL);
        WLOG_NAME(WM_VSCROLL);
        WLOG_NAME(WM_INITMENU);
        WLOG_NAME(WM_INITMENUPOPUP);
        WLOG_NAME(WM_MENUSELECT);
        WLOG_NAME(WM_MENUCHAR);
        WLOG_NAME(WM_ENTERIDLE);
        WLOG_NAME(WM_UNINITMENUPOPUP);
        WLOG_NAME(WM_CTLCOLORMSGBOX);
        WLOG_NAME(WM_CTLCOLOREDIT);
        WLOG_NAME(WM_CTLCOLORLISTBOX);
        WLOG_NAME(WM_CTLCOLORBTN);
        WLOG_NAME(WM_CTLCOLORDLG);
        WLOG_NAME(WM_CTLCOLORSCROLLBAR);
        WLOG_NAME(WM_CTLCOLORSTATIC);
        WLOG_NAME(WM_LBUTTONDOWN);
        WLOG_NAME(WM_LBUTTONUP);
        WLOG_NAME(WM_LBUTTONDBLCLK);
        WLOG_NAME(WM_RBUTTONDOWN);
        WLOG_NAME(WM_RBUTTONUP);
        WLOG_NAME(WM_MOUSEWHEEL);
        WLOG_NAME(WM_PARENTNOTIFY);
        WLOG_NAME(WM_ENTERMENULOOP);
        WLOG_NAME(WM_EXITMENULOOP);
        WLOG_NAME(WM_CAPTURECHANGED);
        WLOG_NAME(WM_ENTERSIZEMOVE);
        WLOG_NAME(WM_EXITSIZEMOVE);
        WLOG_NAME(WM_CUT);
        WLOG_NAME(WM_COPY);
        WLOG_NAME(WM_PASTE);
        WLOG_NAME(WM_CLEAR);
        WLOG_NAME(WM_UNDO);
        WLOG_NAME(WM_PRINTCLIENT);
        WLOG_NAME(BM_GETCHECK);
        WLOG_NAME(BM_SETCHECK);
        WLOG_NAME(BM_GETSTATE);
        WLOG_NAME(BM_SETSTATE);
        WLOG_NAME(BM_SETSTYLE);
        WLOG_NAME(BM_CLICK);
        WLOG_NAME(BM_GETIMAGE);
        WLOG_NAME(BM_SETIMAGE);
        WLOG_NAME(EM_GETSEL);
        WLOG_NAME(EM_SETSEL);
        WLOG_NAME(EM_GETRECT);
        WLOG_NAME(EM_SETRECT);
        WLOG_NAME(EM_SETRECTNP);
        WLOG_NAME(EM_SCROLL);
        WLOG_NAME(EM_LINESCROLL);
        WLOG_NAME(EM_SCROLLCARET);
        WLOG_NAME(EM_GETMODIFY);
        WLOG_NAME(EM_SETMODIFY);
        WLOG_NAME(EM_GETLINECOUNT);
        WLOG_NAME(EM_LINEINDEX);
        WLOG_NAME(EM_LINELENGTH);
        WLOG_NAME(EM_REPLACESEL);
        WLOG_NAME(EM_GETLINE);
        WLOG_NAME(EM_LIMITTEXT);
        WLOG_NAME(EM_CANUNDO);
        WLOG_NAME(EM_UNDO);
        WLOG_NAME(EM_LINEFROMCHAR);
        WLOG_NAME(EM_EMPTYUNDOBUFFER);
        WLOG_NAME(EM_GETFIRSTVISIBLELINE);
        WLOG_NAME(EM_SETREADONLY);
        WLOG_NAME(EM_SETMARGINS);
        WLOG_NAME(EM_GETMARGINS);
        WLOG_NAME(EM_GETLIMITTEXT);
        WLOG_NAME(EM_POSFROMCHAR);
        WLOG_NAME(EM_CHARFROMPOS);
        WLOG_NAME(LB_ADDSTRING);
        WLOG_NAME(LB_INSERTSTRING);
        WLOG_NAME(LB_DELETESTRING);
        WLOG_NAME(LB_RESETCONTENT);
        WLOG_NAME(LB_SETSEL);
        WLOG_NAME(LB_SETCURSEL);
        WLOG_NAME(LB_GETSEL);
        WLOG_NAME(LB_GETCURSEL);
        WLOG_NAME(LB_GETTEXT);
        WLOG_NAME(LB_GETTEXTLEN);
        WLOG_NAME(LB_GETCOUNT);
        WLOG_NAME(LB_SELECTSTRING);
        WLOG_NAME(LB_GETTOPINDEX);
        WLOG_NAME(LB_FINDSTRING);
        WLOG_NAME(LB_SETTOPINDEX);
        WLOG_NAME(LB_GETITEMRECT);
        WLOG_NAME(LB_GETITEMDATA);
        WLOG_NAME(LB_SETITEMDATA);
        WLOG_NAME(LB_SETCARETINDEX);
        WLOG_NAME(LB_GETCARETINDEX);
        WLOG_NAME(LB_SETITEMHEIGHT);
        WLOG_NAME(LB_GETITEMHEIGHT);
        WLOG_NAME(LB_FINDSTRINGEXACT);
        WLOG_NAME(CB_GETEDITSEL);
        WLOG_NAME(CB_LIMITTEXT);
        WLOG_NAME(CB_SETEDITSEL);
        WLOG_NAME(CB_ADDSTRING);
        WLOG_NAME(CB_DELETESTRING);
        WLOG_NAME(CB_GETCOUNT);
        WLOG_NAME(CB_GETCURSEL);
        WLOG_NAME(CB_GETLBTEXT);
        WLOG_NAME(CB_GETLBTEXTLEN);
        WLOG_NAME(CB_INSERTSTRING);
        WLOG_NAME(CB_RESETCONTENT);
        WLOG_NAME(CB_FINDSTRING);
        WLOG_NAME(CB_SELECTSTRING);
        WLOG_NAME(CB_SETCURSEL);
        WLOG_NAME(CB_SHOWDROPDOWN);
        WLOG_NAME(CB_GETITEMDATA);
        WLOG_NAME(CB_SETITEMDATA);
        WLOG_NAME(CB_GETDROPPEDCONTROLRECT);
        WLOG_NAME(CB_SETITEMHEIGHT);
        WLOG_NAME(CB_GETITEMHEIGHT);
        WLOG_NAME(CB_SETEXTENDEDUI);
        WLOG_NAME(CB_GETEXTENDEDUI);
        WLOG_NAME(CB_GETDROPPEDSTATE);
        WLOG_NAME(CB_FINDSTRINGEXACT);
        WLOG_NAME(SBM_SETPOS);
        WLOG_NAME(SBM_GETPOS);
        WLOG_NAME(SBM_SETRANGE);
        WLOG_NAME(SBM_GETRANGE);
        WLOG_NAME(SBM_ENABLE_ARROWS);
        WLOG_NAME(SBM_SETRANGEREDRAW);
        WLOG_NAME(SBM_SETSCROLLINFO);
        WLOG_NAME(SBM_GETSCROLLINFO);
    default:
        break;
    }
    if (message >= WM_USER && message < WM_APP)
    {
        const std::string cls = ClassOf(hwnd);
        if (cls == "msctls_trackbar32")
        {
            switch (message)
            {
                WLOG_NAME(TBM_GETPOS);
                WLOG_NAME(TBM_GETRANGEMIN);
                WLOG_NAME(TBM_GETRANGEMAX);
                WLOG_NAME(TBM_SETPOS);
                WLOG_NAME(TBM_SETRANGE);
                WLOG_NAME(TBM_SETRANGEMIN);
                WLOG_NAME(TBM_SETRANGEMAX);
                WLOG_NAME(TBM_SETPAGESIZE);
                WLOG_NAME(TBM_GETPAGESIZE);
                WLOG_NAME(TBM_SETLINESIZE);
                WLOG_NAME(TBM_GETLINESIZE);
                WLOG_NAME(TBM_SETBUDDY);
                WLOG_NAME(TBM_GETBUDDY);
            default:
                break;
            }
        }
        else if (cls == "msctls_updown32")
        {
            switch (message)
            {
                WLOG_NAME(UDM_SETRANGE);
                WLOG_NAME(UDM_GETRANGE);
                WLOG_NAME(UDM_SETPOS);
                WLOG_NAME(UDM_GETPOS);
                WLOG_NAME(UDM_SETBUDDY);
                WLOG_NAME(UDM_GETBUDDY);
                WLOG_NAME(UDM_SETRANGE32);
                WLOG_NAME(UDM_GETRANGE32);
                WLOG_NAME(UDM_SETPOS32);
                WLOG_NAME(UDM_GETPOS32);
            default:
                break;
            }
        }
        else if (cls == "#32770")
        {
            switch (message)
            {
                WLOG_NAME(DM_GETDEFID);
                WLOG_NAME(DM_SETDEFID);
                WLOG_NAME(DM_REPOSITION);
            default:
                break;
            }
        }
        return "WM_USER+" + std::to_string(message - WM_USER);
    }
#undef WLOG_NAME
    if (message >= WM_APP && message < 0xC000)
        return "WM_APP+" + std::to_string(message - WM_APP);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", message);
    return hex;
}

// How a message's result reads: a value, a handle (shown only as there or not), a window, or
// nothing for a result no caller reads.
enum class ResultKind
{
    Value,
    Handle,
    Window,
    Unread
};

ResultKind ResultOf(HWND hwnd, UINT message)
{
    switch (message)
    {
    // Documented as returning no value: what a control hands back is its own.
    case EM_SETSEL:
    case EM_REPLACESEL:
    case EM_SCROLLCARET:
    case EM_SETMODIFY:
    case EM_LIMITTEXT:
    case SBM_GETRANGE:
    case BM_CLICK:
    case WM_SETFONT:
    // Input and notices whose result the system does not read ("return zero if it processes
    // this message").
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_TIMER:
        return ResultKind::Unread;
    case WM_GETFONT:
    case WM_QUERYDRAGICON:
    case WM_SETICON:
    case BM_GETIMAGE:
    case BM_SETIMAGE:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return ResultKind::Handle;
    case UDM_SETBUDDY:
    case UDM_GETBUDDY:
        return ClassOf(hwnd) == "msctls_updown32" ? ResultKind::Window : ResultKind::Value;
    case TBM_SETBUDDY:
    case TBM_GETBUDDY:
        return ClassOf(hwnd) == "msctls_trackbar32" ? ResultKind::Window : ResultKind::Value;
    default:
        return ResultKind::Value;
    }
}

// The flags a program passes or reads; the rest are the system's own bookkeeping.
UINT PosFlags(UINT flags)
{
    return flags & (SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                    SWP_SHOWWINDOW | SWP_HIDEWINDOW);
}

std::string PosText(HWND hwnd, LPARAM lParam)
{
    WINDOWPOS pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
    if (g_quiet.count(hwnd))
        pos.flags |= SWP_NOMOVE | SWP_NOSIZE; // where a dialog lands depends on its font
    char part[64];
    std::snprintf(part, sizeof part, "flags=%#x", PosFlags(pos.flags));
    std::string text = part;
    if (!(pos.flags & SWP_NOMOVE))
    {
        std::snprintf(part, sizeof part, " pos=%d,%d", pos.x, pos.y);
        text += part;
    }
    if (!(pos.flags & SWP_NOSIZE))
    {
        std::snprintf(part, sizeof part, " size=%d,%d", pos.cx, pos.cy);
        text += part;
    }
    return text;
}

std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A string parameter, quoted, line ends as \r and \n (null shown as such).
std::string Quoted(LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text)
        return "null";
    std::string out = "\"";
    for (; *text; ++text)
        out += *text == '\r' ? "\\r" : *text == '\n' ? "\\n" : std::string(1, *text);
    return out + "\"";
}

// What follows a message's name: its parameters where they are values.
std::string Parameters(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool quiet = g_quiet.count(hwnd) != 0;
    const int w = static_cast<int>(wParam);
    const int l = static_cast<int>(lParam);
    switch (message)
    {
    case WM_SHOWWINDOW:
        return Format(" %d %d", w, l);
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
        return " " + PosText(hwnd, lParam);
    case WM_SIZE:
        return quiet ? "" : Format(" %d %d,%d", w, LOWORD(lParam), HIWORD(lParam));
    case WM_MOVE:
        return quiet
                   ? ""
                   : Format(" %d,%d", static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case WM_ACTIVATE:
        return Format(" %d other=%s", LOWORD(wParam), NameOf(reinterpret_cast<HWND>(lParam)));
    case WM_SETFOCUS:
        return Format(" from=%s", NameOf(reinterpret_cast<HWND>(wParam)));
    case WM_KILLFOCUS:
        return Format(" to=%s", NameOf(reinterpret_cast<HWND>(wParam)));
    case WM_COMMAND:
        return Format(" id=%d code=%d from=%s", LOWORD(wParam), HIWORD(wParam),
                      NameOf(reinterpret_cast<HWND>(lParam)));
    case WM_NOTIFY:
    {
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        return Format(" id=%d code=%d", static_cast<int>(h->idFrom), static_cast<int>(h->code));
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        return Format(" code=%d pos=%d from=%s", LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                      NameOf(reinterpret_cast<HWND>(lParam)));
    case WM_PARENTNOTIFY:
        return Format(" %d id=%d", LOWORD(wParam), HIWORD(wParam));
    case WM_INITDIALOG:
        return Format(" focus=%s", NameOf(reinterpret_cast<HWND>(wParam)));
    case WM_ENTERIDLE:
        return Format(" %d from=%s", w, NameOf(reinterpret_cast<HWND>(lParam)));
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return Format(" %#x", static_cast<unsigned>(wParam));
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    {
        const auto* ss = reinterpret_cast<const STYLESTRUCT*>(lParam);
        return Format(" %s %#lx to %#lx", w == GWL_STYLE ? "style" : "exstyle",
                      static_cast<unsigned long>(ss->styleOld), static_cast<unsigned long>(ss->styleNew));
    }
    case WM_SETTEXT:
        return " " + Quoted(lParam);
    case WM_SETFONT:
        return Format(" redraw=%d", l != 0);
    case WM_NCACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_ENABLE:
    case WM_SETREDRAW:
    case WM_NCCALCSIZE:
    case WM_CHAR:
    case WM_TIMER:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case EM_SETMODIFY:
    case EM_SETREADONLY:
    case EM_LIMITTEXT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case LB_DELETESTRING:
    case LB_SETCURSEL:
    case LB_GETTEXTLEN:
    case LB_GETITEMDATA:
    case CB_DELETESTRING:
    case CB_SETCURSEL:
    case CB_GETLBTEXTLEN:
    case CB_GETITEMDATA:
    case CB_SHOWDROPDOWN:
        return Format(" %d", w);
    case WM_GETDLGCODE:
        return Format(" %#x", static_cast<unsigned>(wParam));
    case WM_MOUSEACTIVATE:
        return Format(" hit=%d message=%#x", static_cast<short>(LOWORD(lParam)), HIWORD(lParam));
    case WM_SYSCOMMAND:
        return Format(" %#x", static_cast<unsigned>(wParam & 0xFFF0));
    case WM_NEXTDLGCTL:
        return l ? Format(" to=%s", NameOf(reinterpret_cast<HWND>(wParam))) : Format(" %d", w);
    case BM_SETSTYLE:
    case EM_SETSEL:
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        return Format(" %d %d", w, l);
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
        return Format(" %d ", w) + Quoted(lParam);
    default:
        break;
    }
    if (message >= WM_APP && message < WM_APP + 0x100)
        return Format(" %d %d", w, l);
    return "";
}

std::string ResultText(HWND hwnd, UINT message, LRESULT result)
{
    switch (ResultOf(hwnd, message))
    {
    case ResultKind::Unread:
        return "";
    case ResultKind::Handle:
        return result ? " -> handle" : " -> 0";
    case ResultKind::Window:
        return std::string(" -> ") + NameOf(reinterpret_cast<HWND>(result));
    case ResultKind::Value:
    default:
        return Format(" -> %lld", static_cast<long long>(result));
    }
}

LRESULT CALLBACK LogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_creating.empty() && !g_names.count(hwnd)) // the window being made: its first message
    {
        g_names[hwnd] = g_creating;
        g_creating.clear();
    }
    const size_t line = Begin(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (!(g_hook && g_hook(hwnd, message, wParam, lParam, &result)))
    {
        if (message == WM_WINDOWPOSCHANGED && g_swallow.count(hwnd))
            result = 0;
        else
            result = DefWindowProcA(hwnd, message, wParam, lParam);
    }
    End(line, hwnd, message, result);
    return result;
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const size_t line = Begin(hwnd, message, wParam, lParam);
    auto it = g_oldProcs.find(hwnd);
    LRESULT result;
    if (it == g_oldProcs.end())
        result = DefWindowProcA(hwnd, message, wParam, lParam);
    else
    {
        WNDPROC old = it->second;
        if (message == WM_NCDESTROY)
            g_oldProcs.erase(it);
        result = CallWindowProcA(old, hwnd, message, wParam, lParam);
    }
    End(line, hwnd, message, result);
    return result;
}

} // namespace

void Start(winref::Log& log)
{
    g_log = &log;
    WNDCLASSA wc{};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClass, &wc))
    {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = LogProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    }
}

void Stop()
{
    Pump();
    g_log = nullptr;
    g_muted = nullptr;
    g_logPainting = false;
    g_names.clear();
    g_swallow.clear();
    g_quiet.clear();
    g_hook = nullptr;
}

void SetHook(Hook hook)
{
    g_hook = hook;
}

void Line(const char* format, ...)
{
    if (!g_log)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (*g_log)("%s", text);
}

void Name(HWND hwnd, const char* name)
{
    g_names[hwnd] = name;
}

const char* NameOf(HWND hwnd)
{
    if (!hwnd)
        return "0";
    auto it = g_names.find(hwnd);
    if (it != g_names.end())
        return it->second.c_str();
    if (IsWindow(hwnd) && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
    {
        std::snprintf(g_other, sizeof g_other, "id%d", GetDlgCtrlID(hwnd));
        return g_other;
    }
    return "?";
}

std::string RectText(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d %d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    return text;
}

size_t Begin(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_log || Varies(message) || (Painting(message) && !g_logPainting))
        return kNotLogged;
    const std::string name = NameOf(hwnd);
    const std::string text = MessageName(hwnd, message) + Parameters(hwnd, message, wParam, lParam);
    (*g_log)("%s: %s", name.c_str(), text.c_str());
    return g_log->Lines().size() - 1;
}

void End(size_t line, HWND hwnd, UINT message, LRESULT result)
{
    // A line written while logging was on, to the log still in use.
    if (line != kNotLogged && g_log)
        g_log->Append(line, ResultText(hwnd, message, result));
}

HWND Create(const char* name, DWORD style, int x, int y, int cx, int cy, HWND parent, int id, DWORD exStyle)
{
    g_creating = name;
    HWND hwnd = CreateWindowExA(exStyle, kClass, name, style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                nullptr);
    g_creating.clear();
    if (hwnd)
        g_names[hwnd] = name;
    return hwnd;
}

HWND Control(const char* name, const char* className, const char* text, DWORD style, int x, int y, int cx,
             int cy, HWND parent, int id)
{
    HWND hwnd = CreateWindowExA(0, className, text, style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                nullptr);
    if (hwnd)
        Subclass(hwnd, name);
    return hwnd;
}

void Subclass(HWND hwnd, const char* name)
{
    g_names[hwnd] = name;
    g_oldProcs[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
}

void SwallowWindowPosChanged(HWND hwnd)
{
    g_swallow.insert(hwnd);
}

void QuietSizes(HWND hwnd)
{
    g_quiet.insert(hwnd);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            Line("(WM_QUIT %d)", static_cast<int>(msg.wParam));
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Settle()
{
    const bool muted = g_muted != nullptr;
    Mute(true);
    Pump();
    if (!muted)
        Mute(false);
}

void LogPainting(bool on)
{
    g_logPainting = on;
}

void Mute(bool on)
{
    if (on && g_log)
    {
        g_muted = g_log;
        g_log = nullptr;
    }
    else if (!on && g_muted)
    {
        g_log = g_muted;
        g_muted = nullptr;
    }
}

void Finish(HWND hwnd)
{
    Mute(true);
    DestroyWindow(hwnd);
    Pump();
    Mute(false);
    Stop();
}

void LoadCommonControls()
{
#ifdef _WIN32
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
#endif
}

HWND Host(int cx, int cy)
{
    Mute(true);
    HWND host = Create("host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, cx, cy);
    SetForegroundWindow(host);
    SetActiveWindow(host);
    Pump();
    Mute(false);
    return host;
}

} // namespace wlog
