// The names of the system's window messages, for the message trace.
#include "user_internal.h"

namespace kel::ui
{

// Maps a window message number to the spelled-out name of its constant, for trace output. The
// result is either a string literal or nullptr when the number matches no listed case. A string
// literal has static storage, so callers may keep the pointer as long as they like and must never
// free it. Callers that print the result have to check for nullptr first and fall back to
// something else, such as the raw number. Only the message number is inspected, so a given value
// always yields the same text, whatever window or parameters came with it.
const char* MessageName(UINT msg)
{
// NAME expands to one case label followed by a return. The # operator turns the argument into a
// string exactly as it was written, before any macro expansion. So NAME(WM_PAINT) becomes case
// WM_PAINT: return "WM_PAINT"; and the text returned is the constant's name, never its numeric
// value. Because every expansion returns, no case can fall through into the next one, and the
// macro needs no break. The #undef after the switch keeps this short macro name from leaking into
// code compiled later in the same translation unit.
#define NAME(m)                                                                                              \
    case m:                                                                                                  \
        return #m;
    // Every name listed must be an integral constant visible through the included header, or
    // compilation fails. Two names that expand to the same number would be duplicate case labels,
    // which C++ rejects. So a message whose value merely aliases one already listed cannot be
    // added here, and only one of its names can be reported. The order of the cases has no effect
    // on the result, because the switch selects the label whose value matches msg.
    switch (msg)
    {
        // The names run back to back across very long, unevenly wrapped lines; only the token
        // sequence matters, not the layout. To add a message, insert one more NAME(...) anywhere
        // before the default label, keeping its value distinct from every other entry. Any number
        // with no case here reaches the default and yields nullptr, including application-defined
        // messages and system messages not in this list. The trace therefore sees no name at all
        // rather than a wrong one.
        NAME(WM_NULL)
        NAME(WM_CREATE) NAME(WM_DESTROY) NAME(WM_MOVE) NAME(WM_SIZE) NAME(WM_ACTIVATE) NAME(WM_SETFOCUS) NAME(
            WM_KILLFOCUS) NAME(WM_ENABLE) NAME(WM_SETREDRAW) NAME(WM_SETTEXT) NAME(WM_GETTEXT) NAME(WM_GETTEXTLENGTH)
            NAME(WM_PAINT) NAME(WM_CLOSE) NAME(WM_QUERYENDSESSION) NAME(WM_QUIT) NAME(WM_QUERYOPEN) NAME(
                WM_ERASEBKGND) NAME(WM_SYSCOLORCHANGE) NAME(WM_ENDSESSION) NAME(WM_SHOWWINDOW) NAME(WM_CTLCOLOR)
                NAME(WM_WININICHANGE) NAME(WM_DEVMODECHANGE) NAME(WM_ACTIVATEAPP) NAME(WM_FONTCHANGE) NAME(WM_TIMECHANGE) NAME(WM_CANCELMODE) NAME(
                    WM_SETCURSOR) NAME(WM_MOUSEACTIVATE) NAME(WM_CHILDACTIVATE) NAME(WM_QUEUESYNC) NAME(WM_GETMINMAXINFO)
                    NAME(WM_PAINTICON) NAME(WM_ICONERASEBKGND) NAME(WM_NEXTDLGCTL) NAME(WM_SPOOLERSTATUS) NAME(WM_DRAWITEM) NAME(
                        WM_MEASUREITEM) NAME(WM_DELETEITEM) NAME(WM_VKEYTOITEM) NAME(WM_CHARTOITEM) NAME(WM_SETFONT) NAME(WM_GETFONT)
                        NAME(WM_SETHOTKEY) NAME(WM_GETHOTKEY) NAME(WM_QUERYDRAGICON) NAME(WM_COMPAREITEM) NAME(
                            WM_GETOBJECT) NAME(WM_COMPACTING) NAME(WM_WINDOWPOSCHANGING) NAME(WM_WINDOWPOSCHANGED) NAME(WM_POWER) NAME(WM_COPYDATA)
                            NAME(WM_CANCELJOURNAL) NAME(WM_NOTIFY) NAME(WM_INPUTLANGCHANGEREQUEST) NAME(WM_INPUTLANGCHANGE) NAME(WM_TCARD) NAME(
                                WM_HELP) NAME(WM_USERCHANGED) NAME(WM_NOTIFYFORMAT) NAME(WM_CONTEXTMENU) NAME(WM_STYLECHANGING)
                                NAME(WM_STYLECHANGED) NAME(WM_DISPLAYCHANGE) NAME(WM_GETICON) NAME(WM_SETICON) NAME(
                                    WM_NCCREATE) NAME(WM_NCDESTROY) NAME(WM_NCCALCSIZE) NAME(WM_NCHITTEST)
                                    NAME(WM_NCPAINT) NAME(WM_NCACTIVATE) NAME(WM_GETDLGCODE) NAME(
                                        WM_SYNCPAINT) NAME(WM_NCMOUSEMOVE) NAME(WM_NCLBUTTONDOWN)
                                        NAME(WM_NCLBUTTONUP) NAME(WM_NCLBUTTONDBLCLK) NAME(WM_NCRBUTTONDOWN) NAME(
                                            WM_NCRBUTTONUP) NAME(WM_NCRBUTTONDBLCLK) NAME(WM_NCMBUTTONDOWN)
                                            NAME(WM_NCMBUTTONUP) NAME(WM_NCMBUTTONDBLCLK) NAME(WM_KEYDOWN) NAME(
                                                WM_KEYUP) NAME(WM_CHAR) NAME(WM_DEADCHAR) NAME(WM_SYSKEYDOWN) NAME(WM_SYSKEYUP)
                                                NAME(WM_SYSCHAR) NAME(WM_SYSDEADCHAR) NAME(WM_INITDIALOG) NAME(
                                                    WM_COMMAND) NAME(WM_SYSCOMMAND) NAME(WM_TIMER) NAME(WM_HSCROLL)
                                                    NAME(WM_VSCROLL) NAME(WM_INITMENU) NAME(WM_INITMENUPOPUP) NAME(WM_MENUSELECT) NAME(
                                                        WM_MENUCHAR) NAME(WM_ENTERIDLE) NAME(WM_UNINITMENUPOPUP) NAME(WM_MENUCOMMAND)
                                                        NAME(WM_CHANGEUISTATE) NAME(WM_UPDATEUISTATE) NAME(
                                                            WM_QUERYUISTATE) NAME(WM_CTLCOLORMSGBOX) NAME(WM_CTLCOLOREDIT)
                                                            NAME(WM_CTLCOLORLISTBOX) NAME(WM_CTLCOLORBTN) NAME(WM_CTLCOLORDLG) NAME(
                                                                WM_CTLCOLORSCROLLBAR) NAME(WM_CTLCOLORSTATIC) NAME(WM_MOUSEMOVE) NAME(WM_LBUTTONDOWN)
                                                                NAME(WM_LBUTTONUP) NAME(WM_LBUTTONDBLCLK) NAME(WM_RBUTTONDOWN) NAME(
                                                                    WM_RBUTTONUP) NAME(WM_RBUTTONDBLCLK) NAME(WM_MBUTTONDOWN)
                                                                    NAME(WM_MBUTTONUP) NAME(WM_MBUTTONDBLCLK) NAME(WM_MOUSEWHEEL) NAME(
                                                                        WM_MOUSEHWHEEL) NAME(WM_PARENTNOTIFY) NAME(WM_ENTERMENULOOP) NAME(WM_EXITMENULOOP)
                                                                        NAME(WM_NEXTMENU) NAME(WM_SIZING) NAME(WM_CAPTURECHANGED) NAME(
                                                                            WM_MOVING) NAME(WM_POWERBROADCAST)
                                                                            NAME(WM_DEVICECHANGE) NAME(
                                                                                WM_MDICREATE) NAME(WM_MDIDESTROY)
                                                                                NAME(WM_MDIACTIVATE) NAME(WM_MDIRESTORE) NAME(
                                                                                    WM_MDINEXT) NAME(WM_MDIMAXIMIZE)
                                                                                    NAME(WM_MDITILE) NAME(WM_MDICASCADE) NAME(WM_MDIICONARRANGE) NAME(
                                                                                        WM_MDIGETACTIVE) NAME(WM_MDISETMENU) NAME(WM_ENTERSIZEMOVE) NAME(WM_EXITSIZEMOVE) NAME(WM_DROPFILES) NAME(WM_MDIREFRESHMENU) NAME(WM_MOUSEHOVER) NAME(WM_NCMOUSELEAVE) NAME(WM_MOUSELEAVE) NAME(WM_CUT) NAME(WM_COPY) NAME(WM_PASTE) NAME(WM_CLEAR) NAME(WM_UNDO) NAME(WM_RENDERFORMAT) NAME(WM_RENDERALLFORMATS) NAME(WM_DESTROYCLIPBOARD) NAME(WM_DRAWCLIPBOARD) NAME(WM_PAINTCLIPBOARD) NAME(WM_VSCROLLCLIPBOARD) NAME(WM_SIZECLIPBOARD) NAME(WM_ASKCBFORMATNAME) NAME(WM_CHANGECBCHAIN) NAME(WM_HSCROLLCLIPBOARD) NAME(WM_QUERYNEWPALETTE) NAME(WM_PALETTEISCHANGING) NAME(WM_PALETTECHANGED) NAME(WM_HOTKEY) NAME(WM_PRINT) NAME(WM_PRINTCLIENT) NAME(WM_APPCOMMAND) NAME(WM_THEMECHANGED) NAME(WM_QUERYAFXWNDPROC) NAME(WM_SIZEPARENT) NAME(WM_SETMESSAGESTRING) NAME(WM_IDLEUPDATECMDUI)
                                                                                        NAME(WM_INITIALUPDATE) NAME(
                                                                                            WM_COMMANDHELP) NAME(WM_HELPHITTEST)
                                                                                            NAME(WM_EXITHELPMODE) NAME(
                                                                                                WM_RECALCPARENT)
                                                                                                NAME(WM_SIZECHILD) NAME(
                                                                                                    WM_KICKIDLE)
                                                                                                    NAME(WM_QUERYCENTERWND) NAME(
                                                                                                        WM_DISABLEMODAL)
                                                                                                        NAME(
                                                                                                            WM_FLOATSTATUS)
                                                                                                            NAME(
                                                                                                                WM_ACTIVATETOPLEVEL) default
            : return nullptr;
    }
#undef NAME
}

} // namespace kel::ui
