// IDocRecords: what the document holds for its roles to work on: the bound head, the settings
// records, the gas library and the I/O board. CKelDoc implements it; the roles hold it without
// owning it.
#pragma once

class CAnalogData;
class CCbBoard;
class CHead;
class CLeakData;
class CLibrary;
class CTable;
class CUnits;

class IDocRecords
{
public:
    // The analog settings records: the analog scan's two (the second for a layout that shows it
    // twice), the histogram's two and the library view's.
    static constexpr int kAnalogSettings = 5;

    virtual ~IDocRecords() = default;

    // The bound head (null when none).
    virtual CHead* GetHead() = 0;
    virtual CUnits* GetUnits() = 0;
    // The analog settings record of index (0..kAnalogSettings-1), or null.
    virtual CAnalogData* GetAnalogSettings(int index) const = 0;
    virtual CTable* GetTable() = 0;
    virtual CLeakData* GetLeakData() = 0;
    virtual CLibrary* GetLibrary() = 0;
    // The gas library, read on first use; null when it cannot be read.
    virtual CLibrary* EnsureGasLibrary() = 0;
    virtual CCbBoard* GetIoBoard() = 0;
    // The I/O board over the table, made on first use; null when it cannot be made.
    virtual CCbBoard* EnsureIoBoard() = 0;
    // Hands head to everything of the document that works on one: the settings records, the split
    // layout's copies of them, the open Peak Tuning dialog and the scan.
    virtual void GiveHead(CHead* head) = 0;
};
