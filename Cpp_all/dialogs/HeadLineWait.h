// CHeadLineWait: how a head line waits on the programs' user-interface thread. The thread's
// messages are dispatched meanwhile as its message loop would (repaints, timers, menus, commands,
// the prompts of other threads, the command states of the bars), so the window keeps working
// however late the head answers. The head refuses a second exchange on the line meanwhile
// (CHead::IsBusyOnUiThread). CHeadDialogs::Install installs it.
#pragma once

#include "comm/LineWait.h"

class CHeadLineWait : public ILineWait
{
public:
    static CHeadLineWait& Instance();

    bool Dispatches() override;
    DWORD Wait(DWORD count, const HANDLE* handles, DWORD ms) override;
};
