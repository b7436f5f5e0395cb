// Tests: the serial path a program's tests run a whole job on. The test kit's virtual null modem is
// registered as COM<com>, and the head emulator answers on its far end noise-free (every reading of
// a mass is the same) with its filament on. Make it before the port list that is to hold the port.
#pragma once

#include "HeadEmulator.h"

#include "testkit/VirtualSerial.h"

#include <string>

namespace kel::testkit
{

struct EmulatedLine
{
    explicit EmulatedLine(int number) : com(number), emulator(modem)
    {
        modem.RegisterAs(com);
        emulator.SetNoiseModel(2);
        emulator.SetSetting("FL", "1.00");
    }
    // The connector's name in the port list.
    std::string Connector() const { return "COM" + std::to_string(com); }
    // The port index CHead::Connect takes for it.
    int Port() const { return com - 1; }

    const int com;
    VirtualNullModem modem;
    HeadEmulator emulator;
};

} // namespace kel::testkit
