// What the scan engine holds of a scan's modeless dialog (its parameter or its schedule dialog).
// The dialogs themselves live in the user-interface library above the engine; a scan owns its
// dialogs through this and deletes them with itself.
#pragma once

#include <windows.h>

#include <cstdint>

class IScanDialog
{
public:
    virtual ~IScanDialog() = default;

    // The dialog's window exists.
    virtual BOOL IsOpen() = 0;
    // Creates the window from the dialog's template unless it exists, puts it at the placement
    // its kind remembers and shows it (show) or keeps it hidden. FALSE when it cannot be created.
    virtual BOOL Open(BOOL show) = 0;
    // Destroys the window (its result; 0 when there is none) and undocks what was docked to it or
    // it to.
    virtual BOOL Close() = 0;
    // ShowWindow on the window (SW_*).
    virtual void ShowAs(int show) = 0;
    virtual BOOL IsShown() = 0;
    // Greys (0) or enables the controls; IsActive tells which the dialog was set to last.
    virtual void Activate(int enable) = 0;
    virtual BOOL IsActive() = 0;
    // Expanded, not folded to its caption.
    virtual BOOL IsExpanded() = 0;
    // The controls (and a docked dialog's) from the values they stand for.
    virtual void Refresh() = 0;
    // Records where the dialog stands, or moves it back there.
    virtual void KeepPlace() = 0;
    virtual void TakePlace() = 0;
    // Docks lower below this dialog as one block (both parameter dialogs of a split).
    virtual void DockBelow(IScanDialog* lower) = 0;
    // Hands the dialog the four parameter words as the parameter hub would.
    virtual void PassWords(const int32_t words[4]) = 0;
};
