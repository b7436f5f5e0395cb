// ILineWait: how a head line waits on a thread that owns windows. A program with windows installs
// one (CComm::SetLineWait) that keeps the user-interface thread's messages dispatched while a line
// waits there, so the window paints and takes commands however long the head takes to answer.
#pragma once

#include "win32/types.h"

class ILineWait
{
public:
    virtual ~ILineWait() = default;
    // Whether waits on the calling thread dispatch its messages (the user-interface thread).
    virtual bool Dispatches() = 0;
    // Waits as WaitForMultipleObjects (any one of count handles, ms of layer time; with no handle
    // it lets ms pass and answers WAIT_TIMEOUT), dispatching the thread's messages meanwhile.
    virtual DWORD Wait(DWORD count, const HANDLE* handles, DWORD ms) = 0;
};
