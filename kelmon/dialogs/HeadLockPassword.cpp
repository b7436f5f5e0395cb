#include "dialogs/HeadLockPassword.h"

#include "dialogs/HeadLockDlg.h"
#include "res/resource.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <string>

namespace
{
// The scrambling mask of the stored head-lock password (only its first characters are used).
constexpr char kLockMask[] = "Qm7#vTz2Lp9@Xc4!Rb8%Nh1&Kd6*Gw3+Js5=Fy0?Ua_Ve^Io-Eq}Ot{Zr]Ps[HxY";
static_assert(sizeof kLockMask == 65, "the mask holds 64 characters");

constexpr size_t kMaxStoredLockChars = 50;

// One stored character at position p read back.
char UnscrambleLockChar(char stored, size_t p)
{
    const int c = static_cast<signed char>(stored);
    int plain = c - static_cast<int>(p) - 66;
    if (static_cast<signed char>(plain) < 32)
        plain = c - static_cast<int>(p) + 28;
    return static_cast<char>(plain);
}

// One character at position p scrambled. The plain rule stores '~' like a space, and some
// characters above 127 so that they read back as others; such a character takes a byte that
// reads back as itself where there is one.
char ScrambleLockChar(char plain, size_t p)
{
    int c = static_cast<signed char>(plain) + static_cast<int>(p) + 66;
    if (c > 126)
        c -= 94;
    if (UnscrambleLockChar(static_cast<char>(c), p) == plain)
        return static_cast<char>(c);
    for (int b = 0; b < 256; ++b)
        if (UnscrambleLockChar(static_cast<char>(b), p) == plain)
            return static_cast<char>(b);
    return static_cast<char>(c);
}

} // namespace

void StoreHeadLockPassword()
{
    CAppSettings* settings = CAppSettings::GetInstance();
    if (!CHeadLockDlg::IsLocked())
    {
        settings->m_headProtection.clear();
        return;
    }
    const CString password = CHeadLockDlg::GetPassword();
    // Longer passwords than the mask cannot be stored; the lock dialog allows far fewer.
    const size_t n = std::min<size_t>(static_cast<size_t>(password.GetLength()), sizeof kLockMask - 1);
    std::string text(2 * n, '\0');
    for (size_t i = 0; i < n; ++i)
    {
        text[2 * i] = kLockMask[i];
        text[2 * i + 1] = password[static_cast<int>(i)];
    }
    for (size_t p = 0; p < text.size(); ++p)
        text[p] = ScrambleLockChar(text[p], p);
    settings->m_headProtection = text;
}

void LoadHeadLockPassword()
{
    const std::string stored = CAppSettings::GetInstance()->m_headProtection;
    if (stored.empty() || stored.size() > kMaxStoredLockChars)
    {
        CHeadLockDlg::SetLockState(0, CString());
        return;
    }
    std::string text = stored;
    for (size_t p = 0; p < text.size(); ++p)
        text[p] = UnscrambleLockChar(text[p], p);
    const size_t half = text.size() / 2;
    // A stored value without one whole mask-and-password pair holds no password: it would read as
    // a lock with an empty password that storing again writes as no lock at all.
    if (half == 0)
    {
        CHeadLockDlg::SetLockState(0, CString());
        CString message;
        message.LoadString(IDS_HEAD_LOCK_CORRUPTED);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string mask, password;
    for (size_t i = 0; i < half; ++i)
    {
        mask += text[2 * i];
        password += text[2 * i + 1];
    }
    // A password holds no NUL: one read back as such could never be typed nor stored again.
    if (mask == std::string(kLockMask, half) && password.find('\0') == std::string::npos)
    {
        CHeadLockDlg::SetLockState(1, CString(password.c_str()));
        return;
    }
    CString message;
    message.LoadString(IDS_HEAD_LOCK_CORRUPTED);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}
