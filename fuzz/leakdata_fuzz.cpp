// Fuzz target: the leak-test settings' part of a document file (the record with its units and head
// references, strings cut to their fields, levels, fonts, layout words and audio settings), then a
// leak scan that refers to it, loaded as the document loads them. Damaged input must end in an
// archive exception or a repaired record, never in a crash.
#include "FuzzSupport.h"

#include "displays/Display.h"
#include "head/Head.h"
#include "head/KELDummyHead.h"
#include "model/LeakData.h"
#include "scans/LeakScans.h"
#include "model/Units.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareProcess();
    // The simulated head the seeds name is made by its class record; keep it linked.
    static const bool headLinked = RUNTIME_CLASS(CKELDummyHead)->IsDerivedFrom(RUNTIME_CLASS(CHead));
    (void)headLinked;
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CLeakData* leak = nullptr;
    CScan* scan = nullptr;
    DWORD afterRecord = 0;
    try
    {
        ar >> leak;
        afterRecord = ar.GetLoadMark();
        scan = static_cast<CScan*>(ar.ReadObject(RUNTIME_CLASS(CScan)));
    }
    catch (CException* e)
    {
        e->Delete();
    }
    if (leak)
    {
        // A loaded record is used as the leak scan uses it.
        leak->UpdateTimeAxis();
        leak->CheckAlarm(1.0f);
        leak->StopAlarmSound();
    }
    // What the archive made is freed as a refused document frees it: the scan with what its read
    // made for the fields it does not own, then the record with its units and head, each once.
    FreeLoadedReference(ar, scan, afterRecord);
    FreeLoadedReference(ar, leak, 0);
    return 0;
}
