// The text parameter dialog: face, size, colour, style and text of a font block. It edits a working
// copy and writes it over the caller's block only on OK.
#include "PlotkitInternal.h"
#include "res/resource.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

// One dialog at a time.
struct TextDialogState
{
    // Set in WM_INITDIALOG and cleared by Close, so a second text dialog is refused while one is
    // showing.
    bool open = false;
    // The block passed as the dialog's lParam. Only Accept writes to it. It is null outside a
    // dialog, which makes TextDlgProc ignore commands.
    FontDesc* caller = nullptr;
    // Starts as a copy of the caller's block. The style check boxes toggle it directly, and Accept
    // fills in the rest before copying it back.
    FontDesc working{};
    // Holds the text box's contents, with room for PK_TEXT_MAX characters and a terminator.
    char text[PK_TEXT_MAX + 1] = {};
};

TextDialogState& State()
{
    // A function-local static, so every dialog shares this one state.
    static TextDialogState state;
    return state;
}

// Sizes in points that a face offers, measured in twips on the display; a face that reports a
// single size (or repeats one) offers 8, 10 and 14.
std::vector<int> EnumFaceSizes(const char* face)
{
    std::vector<int> sizes;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic)
    {
        SetMapMode(ic, MM_ANISOTROPIC);
        SetWindowExtEx(ic, 1440, 1440, nullptr);
        SetViewportExtEx(ic, GetDeviceCaps(ic, LOGPIXELSX), GetDeviceCaps(ic, LOGPIXELSY), nullptr);
        EnumFonts(
            ic, face,
            [](const LOGFONT*, const TEXTMETRIC* tm, DWORD, LPARAM data) -> int
            {
                auto* list = reinterpret_cast<std::vector<int>*>(data);
                list->push_back((tm->tmHeight - tm->tmInternalLeading) / 20);
                // A non-zero result continues the enumeration, so it stops once eight sizes are
                // collected.
                return list->size() < 8;
            },
            reinterpret_cast<LPARAM>(&sizes));
        DeleteDC(ic);
    }
    // Short-circuiting reads sizes[1] only when there are at least two entries, and sizes[2] only
    // when there are at least three.
    if (sizes.size() <= 1 || sizes[0] == sizes[1] || (sizes.size() > 2 && sizes[1] == sizes[2]))
        sizes = {8, 10, 14};
    return sizes;
}

void FillSizes(HWND dialog, const char* face)
{
    // The typed size stays when the list changes.
    char typed[16] = {};
    GetDlgItemText(dialog, IDC_TEXT_SIZE, typed, sizeof typed);
    SendDlgItemMessage(dialog, IDC_TEXT_SIZE, CB_RESETCONTENT, 0, 0);
    for (int size : EnumFaceSizes(face))
        SendDlgItemMessage(dialog, IDC_TEXT_SIZE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    SetDlgItemText(dialog, IDC_TEXT_SIZE, typed);
}

// What a drop-down combo box shows: the typed text, or the selected item's.
std::string ComboText(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    const LRESULT sel = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    // The selected item's text is used only when nothing is typed and the item fits in the 64-byte
    // buffer with its terminator. Otherwise the result is the typed text, or empty.
    if (text[0] == 0 && sel != CB_ERR &&
        SendDlgItemMessage(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < LRESULT(sizeof text))
        SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                           reinterpret_cast<LPARAM>(text));
    return text;
}

std::string FaceText(HWND dialog)
{
    return ComboText(dialog, IDC_TEXT_FACE);
}

void InitDialog(HWND dialog)
{
    TextDialogState& s = State();
    FontDesc& f = s.working;
    // A negative index marks a block whose colour can't be edited, so the combo box and its label
    // are disabled.
    if (f.colorIndex < 0)
    {
        EnableWindow(GetDlgItem(dialog, IDC_TEXT_COLOR), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_TEXT_COLOR_LABEL), FALSE);
    }
    else
    {
        // Twenty names from string resources 112 to 131, so colour index i selects the entry from
        // resource 112 + i.
        for (int i = 0; i < 20; ++i)
            SendDlgItemMessage(dialog, IDC_TEXT_COLOR, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(LoadText(112 + i).c_str()));
        SendDlgItemMessage(dialog, IDC_TEXT_COLOR, CB_SETCURSEL, static_cast<WPARAM>(f.colorIndex), 0);
    }
    for (int i = 0; i < FaceCount(); ++i)
        SendDlgItemMessage(dialog, IDC_TEXT_FACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FaceName(i)));
    // The face list was filled in FaceName order, so the found index selects that entry. A face
    // not in the list is shown as typed text instead.
    const int face = FindFaceByName(f.logFont.lfFaceName);
    if (face >= 0)
        SendDlgItemMessage(dialog, IDC_TEXT_FACE, CB_SETCURSEL, static_cast<WPARAM>(face), 0);
    else
        SetDlgItemText(dialog, IDC_TEXT_FACE, f.logFont.lfFaceName);
    FillSizes(dialog, f.logFont.lfFaceName);
    // Set after FillSizes, so the block's size replaces whatever text FillSizes restored. A
    // negative size shows as 0.
    SetDlgItemInt(dialog, IDC_TEXT_SIZE, static_cast<UINT>(std::max<int>(f.currentSize, 0)), FALSE);
    CheckDlgButton(dialog, IDC_TEXT_BOLD, f.logFont.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_TEXT_ITALIC, f.logFont.lfItalic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_TEXT_UNDERLINE, f.logFont.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    if (f.text == nullptr)
    {
        EnableWindow(GetDlgItem(dialog, IDC_TEXT_TEXT), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_TEXT_TEXT_LABEL), FALSE);
    }
    else
    {
        // What the caller's block holds, up to its capacity; the box then takes no more.
        const int capacity = std::clamp(f.textCapacity, 0, static_cast<INT>(PK_TEXT_MAX));
        // strnlen stops at the capacity even if the caller's text has no terminator. A negative
        // capacity clamps to 0 and copies nothing.
        kel::CopyToField(s.text, std::string_view(f.text, strnlen(f.text, static_cast<size_t>(capacity))));
        SendDlgItemMessage(dialog, IDC_TEXT_TEXT, EM_LIMITTEXT, static_cast<WPARAM>(capacity), 0);
        SetDlgItemText(dialog, IDC_TEXT_TEXT, s.text);
    }
}

void Accept(HWND dialog)
{
    TextDialogState& s = State();
    FontDesc& f = s.working;
    if (f.colorIndex >= 0)
    {
        const LRESULT colour = SendDlgItemMessage(dialog, IDC_TEXT_COLOR, CB_GETCURSEL, 0, 0);
        if (colour != CB_ERR)
            f.colorIndex = static_cast<SHORT>(colour);
    }
    const std::string size = ComboText(dialog, IDC_TEXT_SIZE);
    // atoi reads a leading number, so "12pt" gives 12. Text that gives zero or less keeps the old
    // size, and anything above 1000 is stored as 1000.
    const int points = std::atoi(size.c_str());
    if (points > 0)
        f.currentSize = static_cast<SHORT>(std::min(points, 1000));
    const LRESULT listed =
        SendDlgItemMessage(dialog, IDC_TEXT_SIZE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(size.c_str()));
    // The typed size's position in the list, or -1 when it isn't one of the listed sizes.
    f.sizeIndex = static_cast<SHORT>(listed == CB_ERR ? -1 : listed);
    const int face = FindFaceByName(FaceText(dialog).c_str());
    // A face name that isn't found leaves the working copy's face unchanged.
    if (face >= 0)
        TakeFace(f, face);
    f.changed = 1;
    char* text = s.caller->text;
    const INT capacity = s.caller->textCapacity;
    *s.caller = f;
    if (text && capacity > 0)
    {
        // The box is limited to the block's capacity, which has room for a terminator behind it.
        GetDlgItemText(dialog, IDC_TEXT_TEXT, s.text, sizeof s.text);
        // The destination holds the clamped capacity plus its terminator. For example, a capacity
        // of 40 gives 41 bytes.
        kel::CopyToField(text, static_cast<size_t>(std::min(capacity, static_cast<INT>(PK_TEXT_MAX))) + 1, s.text);
    }
}

void Close(HWND dialog, INT_PTR result)
{
    // Cleared before EndDialog, so any later command finds no caller and another dialog may open.
    State().open = false;
    State().caller = nullptr;
    EndDialog(dialog, result);
}

} // namespace
} // namespace plotkit

using namespace plotkit;

INT_PTR CALLBACK TextDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TextDialogState& s = State();
    switch (message)
    {
    case WM_INITDIALOG:
        // Refused when a text dialog is already open or no block was passed.
        if (s.open || lParam == 0)
            return RefuseDialog(dialog);
        s.open = true;
        s.caller = reinterpret_cast<FontDesc*>(lParam);
        s.working = *s.caller;
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        // Commands that arrive before initialisation or after Close are ignored.
        if (s.caller == nullptr)
            break;
        switch (LOWORD(wParam))
        {
        case IDC_TEXT_FACE:
            if (HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == CBN_EDITCHANGE)
                FillSizes(dialog, FaceText(dialog).c_str());
            return TRUE;
        case IDC_TEXT_BOLD:
            // Each click flips the working copy between FW_NORMAL and FW_BOLD. The check box and
            // this flag stay in step because InitDialog set both from the same weight.
            s.working.logFont.lfWeight = s.working.logFont.lfWeight >= FW_BOLD ? FW_NORMAL : FW_BOLD;
            return TRUE;
        case IDC_TEXT_ITALIC:
            s.working.logFont.lfItalic = s.working.logFont.lfItalic ? 0 : 1;
            return TRUE;
        case IDC_TEXT_UNDERLINE:
            s.working.logFont.lfUnderline = s.working.logFont.lfUnderline ? 0 : 1;
            return TRUE;
        case IDOK:
            Accept(dialog);
            // OK ends the dialog with 3 after writing the block. Cancel ends it with 2 and leaves
            // the block untouched.
            Close(dialog, 3);
            return TRUE;
        case IDCANCEL:
            Close(dialog, 2);
            return TRUE;
        }
        break;
    }
    // FALSE leaves the message to the default dialog handling.
    return FALSE;
}
