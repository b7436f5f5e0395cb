// Serial line settings and calls.
#include "WinRef.h"

WINREF_CASE(BuildCommDcbFromText)
{
    const char* texts[] = {"baud=9600 parity=N data=8 stop=1", "19200,e,7,2", "baud=1200 parity=O data=7 stop=1.5"};
    for (const char* text : texts)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        const BOOL ok = BuildCommDCBA(text, &dcb);
        log("%s -> %d baud=%lu parity=%d bits=%d stop=%d", text, ok, static_cast<unsigned long>(dcb.BaudRate),
            dcb.Parity, dcb.ByteSize, dcb.StopBits);
    }
}
