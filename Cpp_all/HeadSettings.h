// The program's settings (profile values by section and entry) as the head layer and the document's
// records read and write them, and the program's name. The programs install theirs, backed by their application object's profile
// (CAppHeadSettings); while none is installed, reads give their defaults, writes are dropped and the
// name is empty. The head layer asks from any thread: implementations must allow that.
#pragma once

#include "mfc/String.h"
#include "win32/types.h"

class IHeadSettings
{
public:
    virtual ~IHeadSettings() = default;

    virtual int GetInt(LPCTSTR section, LPCTSTR entry, int def) = 0;
    virtual CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) = 0;
    virtual void WriteInt(LPCTSTR section, LPCTSTR entry, int value) = 0;
    // The program's name, the caption of the line's plain boxes.
    virtual CString GetAppName() = 0;

    // Installs the program's settings (null: none); the installer keeps them alive until it
    // installs null or others.
    static void Install(IHeadSettings* settings);
    // The installed settings, or the defaults-only ones.
    static IHeadSettings& Current();
    // Installs null when `settings` are the installed ones (their owner is going).
    static void Uninstall(IHeadSettings* settings);
};
