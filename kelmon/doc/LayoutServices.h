// ILayoutServices: what the document's modes and split layouts offer its other roles: the table a
// layout's channel pane shows, a table coupled below a spectrum, the open channel editor shown
// again, and holding the Mode and Split commands while a page prints. CModeSwitcher implements it.
#pragma once

class CAnalogData;
class CTable;

class ILayoutServices
{
public:
    virtual ~ILayoutServices() = default;

    // The table whose channels the layout shows: in a split layout the table pane's (the layout's
    // copy unless the split works on the document's own), otherwise the document's.
    virtual CTable* PaneTable() = 0;
    // The spectrum settings' scan-speed index and the head's CEM state (as last queried) into the
    // table's common speed and CEM state.
    virtual void CopySpeedAndCemToTable(const CAnalogData& spectrum, CTable& table) = 0;
    // The open channel dialog that edits table shows it again.
    virtual void RefreshTableEditor(const CTable* table) = 0;
    // The Mode and Split commands wait while held (a page is printed).
    virtual void HoldModes(bool hold) = 0;
};
