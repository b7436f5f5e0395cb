/*
 * Stands in for the common file, colour and font dialogs. Each DoModal turns its Win32-style
 * record (m_ofn, m_cc or m_cf) into a kel::PromptRequest, runs kel::Prompt, and writes an accepted
 * reply back into that record. The file dialog keeps the returned paths in m_paths, and both the
 * Get... accessors and the position walk read from there, so they answer only after a DoModal that
 * returned IDOK. A name too long for its fixed buffer is refused rather than cut.
 */
#include "mfc/CommonDialogs.h"
#include "mfc/ModuleState.h"
#include "mfc/Templates.h"
#include "win32/prompt.h"
#include "win32/textfield.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

namespace
{

// The filter in its '|' form, from the NUL-separated one the settings may hold.
std::string FilterFromPairs(LPCSTR pairs)
{
    std::string out;
    // Each NUL-terminated piece is followed by '|', and the walk stops at the empty piece that
    // ends the list. For example, "Text\0*.txt\0\0" becomes "Text|*.txt|", and the step below adds
    // a second '|'. A null or empty list yields an empty string.
    for (LPCSTR p = pairs; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
        out.append(p).push_back('|');
    if (!out.empty())
        out.push_back('|');
    return out;
}

// The record's own hwndOwner comes first, then the parent window's handle, then the window active
// on the calling thread.
HWND OwnerOf(CWnd* pParentWnd, HWND hwndOwner)
{
    if (hwndOwner != nullptr)
        return hwndOwner;
    return pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : ::GetActiveWindow();
}

// Splits on '/' only. A path without one is returned whole, and one ending in '/' yields an empty
// name.
std::string NamePart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---- CFileDialog ---------------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    if (lpszDefExt != nullptr)
        m_defExt = lpszDefExt;
    if (lpszFilter != nullptr)
        m_filter = lpszFilter;
    // A proposed name too long for the buffer is not proposed (a cut one would name another file).
    kel::CopyToField(m_szFileName, kel::FieldText(lpszFileName));
    // OFN_EXPLORER is always added. The object's own buffer and its size go into m_ofn, so DoModal
    // treats them like a caller-supplied buffer.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
}

INT_PTR CFileDialog::DoModal()
{
    kel::PromptRequest request;
    request.kind = m_bOpenFileDialog ? kel::PromptKind::FileOpen : kel::PromptKind::FileSave;
    request.owner = OwnerOf(m_pParentWnd, m_ofn.hwndOwner);
    request.flags = m_ofn.Flags;
    if (m_ofn.lpstrTitle != nullptr)
        request.caption = request.text = m_ofn.lpstrTitle;
    request.fileName = m_ofn.lpstrFile != nullptr ? m_ofn.lpstrFile : "";
    // A pair-form lpstrFilter set on m_ofn after construction wins over the '|' filter given to
    // the constructor.
    request.filter = m_ofn.lpstrFilter != nullptr ? FilterFromPairs(m_ofn.lpstrFilter) : m_filter;
    request.defaultExt = m_ofn.lpstrDefExt != nullptr ? m_ofn.lpstrDefExt : "";
    if (m_ofn.lpstrInitialDir != nullptr)
        request.initialDir = m_ofn.lpstrInitialDir;
    const kel::PromptReply reply = kel::Prompt(request);
    // Cleared before the result is checked, so after a cancel every accessor returns empty and the
    // position walk ends at once.
    m_paths.clear();
    if (reply.result != IDOK || reply.paths.empty())
        return IDCANCEL;
    // Without OFN_ALLOWMULTISELECT, only the first of several returned paths is kept.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0 && reply.paths.size() > 1)
        m_paths.assign(reply.paths.begin(), reply.paths.begin() + 1);
    else
        m_paths = reply.paths;
    // The program's buffer gets the first path; one that does not fit is refused, not cut.
    const std::string& first = m_paths.front();
    if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0)
    {
        if (first.size() >= m_ofn.nMaxFile)
        {
            AfxMessageBox(("The path is too long:\n" + first).c_str(), MB_ICONEXCLAMATION);
            m_paths.clear();
            return IDCANCEL;
        }
        std::memcpy(m_ofn.lpstrFile, first.c_str(), first.size() + 1);
        const auto slash = first.find_last_of('/');
        // For "/a/b.txt" the name offset is 3 and the extension offset is 5. For "/a.d/b" the dot
        // lies before the name, so the extension offset is the length, 6, which points at the
        // terminator.
        m_ofn.nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        const auto dot = first.find_last_of('.');
        m_ofn.nFileExtension =
            static_cast<WORD>(dot == std::string::npos || dot < m_ofn.nFileOffset ? first.size() : dot + 1);
    }
    if (m_ofn.lpstrFileTitle != nullptr && m_ofn.nMaxFileTitle > 0)
    {
        // A title buffer too short for the name gets none, not a cut one (the path has it whole).
        if (!kel::CopyToField(m_ofn.lpstrFileTitle, m_ofn.nMaxFileTitle, NamePart(first)))
            m_ofn.lpstrFileTitle[0] = '\0';
    }
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : CString(m_paths.front().c_str());
}

CString CFileDialog::GetFileName() const
{
    return m_paths.empty() ? CString() : CString(NamePart(m_paths.front()).c_str());
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = m_paths.empty() ? std::string() : NamePart(m_paths.front());
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = m_paths.empty() ? std::string() : NamePart(m_paths.front());
    const auto dot = name.find_last_of('.');
    return CString(name.substr(0, dot).c_str());
}

CString CFileDialog::GetFolderPath() const
{
    if (m_paths.empty())
        return CString();
    const auto slash = m_paths.front().find_last_of('/');
    return slash == std::string::npos ? CString() : CString(m_paths.front().substr(0, slash).c_str());
}

POSITION CFileDialog::GetStartPosition() const
{
    // Positions are one-based indexes into m_paths cast to POSITION, so null can mark the end.
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const auto index = static_cast<size_t>(reinterpret_cast<INT_PTR>(pos)) - 1;
    if (pos == nullptr || index >= m_paths.size())
    {
        pos = nullptr;
        return CString();
    }
    // With two paths, position 1 returns the first path and moves to 2; position 2 returns the
    // second and sets null.
    pos = index + 1 < m_paths.size() ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(index + 2)) : nullptr;
    return CString(m_paths[index].c_str());
}

// ---- CColorDialog --------------------------------------------------------------------------------------

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    m_cc.Flags = dwFlags;
    m_cc.rgbResult = clrInit;
    // A starting colour of 0 is passed without CC_RGBINIT, the same as giving no initial colour.
    if (clrInit != 0)
        m_cc.Flags |= CC_RGBINIT;
}

void CColorDialog::SetCurrentColor(COLORREF clr)
{
    m_cc.rgbResult = clr;
}

INT_PTR CColorDialog::DoModal()
{
    kel::PromptRequest request;
    request.kind = kel::PromptKind::Color;
    request.owner = OwnerOf(m_pParentWnd, m_cc.hwndOwner);
    request.flags = m_cc.Flags;
    request.color = m_cc.rgbResult;
    const kel::PromptReply reply = kel::Prompt(request);
    if (reply.result != IDOK)
        return IDCANCEL;
    // rgbResult changes only on IDOK; a cancel leaves the starting colour in place.
    m_cc.rgbResult = reply.color;
    return IDOK;
}

CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    m_cf.Flags = dwFlags;
    m_cf.hDC = hdcPrinter;
    m_cf.lpLogFont = &m_lf;
    if (lplfInitial != nullptr)
    {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    kel::PromptRequest request;
    request.kind = kel::PromptKind::Font;
    request.owner = OwnerOf(m_pParentWnd, m_cf.hwndOwner);
    request.flags = m_cf.Flags;
    request.color = m_cf.rgbColors;
    // Only with CF_INITTOLOGFONTSTRUCT does the prompt receive a starting face and style.
    if (m_cf.Flags & CF_INITTOLOGFONTSTRUCT)
    {
        request.font.face = m_lf.lfFaceName;
        request.font.height = m_lf.lfHeight;
        request.font.weight = m_lf.lfWeight;
        request.font.italic = m_lf.lfItalic != 0;
        request.font.underline = m_lf.lfUnderline != 0;
    }
    const kel::PromptReply reply = kel::Prompt(request);
    if (reply.result != IDOK)
        return IDCANCEL;
    // A face that does not fit the record is refused rather than cut to another name.
    if (reply.font.face.size() >= LF_FACESIZE)
    {
        AfxMessageBox("The chosen font name is too long.", MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    // Zeroing the whole array first supplies the terminator and clears any tail of a longer
    // earlier face. The check above keeps the copied length under LF_FACESIZE.
    std::memset(m_lf.lfFaceName, 0, sizeof m_lf.lfFaceName);
    std::memcpy(m_lf.lfFaceName, reply.font.face.c_str(), reply.font.face.size());
    m_lf.lfHeight = reply.font.height;
    m_lf.lfWidth = 0;
    m_lf.lfWeight = reply.font.weight;
    m_lf.lfItalic = reply.font.italic ? 1 : 0;
    m_lf.lfUnderline = reply.font.underline ? 1 : 0;
    m_cf.iPointSize = reply.font.pointSize10;
    // The chosen colour is taken back only when CF_EFFECTS is set.
    if (m_cf.Flags & CF_EFFECTS)
        m_cf.rgbColors = reply.color;
    return IDOK;
}
