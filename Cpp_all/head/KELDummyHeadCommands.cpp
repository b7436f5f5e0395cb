// The simulated head's answers to command lines, for a terminal that talks to it as it would to a
// head on a serial line. Every answer comes from the head's own operations, so what the terminal
// sets, a scan reads back, and the other way round.
#include "head/KELDummyHead.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// A number as the head prints it.
template <typename T> std::string Printed(const char* format, T value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A 4-byte point, least significant byte first.
std::string Word(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// The integer settings, as the head speaks them: two letters, the query and the setter.
struct IntSetting
{
    const char* letters;
    BOOL (CKELDummyHead::*query)(int&);
    BOOL (CKELDummyHead::*set)(int); // null: read only
};
const IntSetting kIntSettings[] = {
    {"MI", &CKELDummyHead::QueryInitialMass, &CKELDummyHead::SetInitialMass},
    {"MF", &CKELDummyHead::QueryFinalMass, &CKELDummyHead::SetFinalMass},
    {"SA", &CKELDummyHead::QueryStepsPerAmu, &CKELDummyHead::SetStepsPerAmu},
    {"NF", &CKELDummyHead::QueryNoiseFloor, &CKELDummyHead::SetNoiseFloor},
    {"DI", &CKELDummyHead::QueryDI, &CKELDummyHead::SetDI},
    {"IE", &CKELDummyHead::QueryIonEnergy, &CKELDummyHead::SetIonEnergy},
    {"EE", &CKELDummyHead::QueryElectronEnergy, &CKELDummyHead::SetElectronEnergy},
    {"VF", &CKELDummyHead::QueryFocusVoltage, &CKELDummyHead::SetFocusVoltage},
    {"MV", &CKELDummyHead::QueryMultiplierVoltage, &CKELDummyHead::SetMultiplierVoltage},
    {"HV", &CKELDummyHead::QueryHighVoltage, nullptr},
    {"MO", &CKELDummyHead::QueryCemOption, nullptr},
    {"CE", &CKELDummyHead::GetCemOption, nullptr},
    {"AP", &CKELDummyHead::QueryAP, nullptr},
    {"HP", &CKELDummyHead::QueryHP, nullptr},
};

// The float settings: the head speaks value x scale in format.
struct FloatSetting
{
    const char* letters;
    BOOL (CKELDummyHead::*query)(float&);
    BOOL (CKELDummyHead::*set)(float);
    float scale;
    const char* format;
};
const FloatSetting kFloatSettings[] = {
    {"RS", &CKELDummyHead::QueryRS, &CKELDummyHead::SetRS, 128.0f, "%1.2f"},
    {"RI", &CKELDummyHead::QueryRI, &CKELDummyHead::SetRI, 1.0f, "%1.2f"},
    {"DS", &CKELDummyHead::QueryDS, &CKELDummyHead::SetDS, 1.0f, "%1.2f"},
    {"ST", &CKELDummyHead::QueryST, &CKELDummyHead::SetST, 1000.0f, "%1.4f"},
    {"SP", &CKELDummyHead::QuerySP, &CKELDummyHead::SetSP, 1000.0f, "%1.4f"},
    {"MG", &CKELDummyHead::QueryMultiplierGain, &CKELDummyHead::SetMultiplierGain, 0.001f, "%1.4f"},
    {"FL", &CKELDummyHead::QueryEmissionCurrent, nullptr, 1.0f, "%.2f"},
};

// Commands the head confirms with its status byte once done.
bool ConfirmedWithStatus(const std::string& letters)
{
    for (const char* l : {"IN", "CL", "DG", "FL", "HV", "IE", "EE", "VF"})
        if (letters == l)
            return true;
    return false;
}
} // namespace

std::string CKELDummyHead::SettingText(const std::string& letters)
{
    for (const IntSetting& s : kIntSettings)
    {
        int value = 0;
        if (letters == s.letters && (this->*s.query)(value))
            return std::to_string(value);
    }
    for (const FloatSetting& s : kFloatSettings)
    {
        float value = 0.0f;
        if (letters == s.letters && (this->*s.query)(value))
            return Printed(s.format, double(value * s.scale));
    }
    float xv = 0.0f;
    if (letters == "XV" && QueryXV(m_nXvIndex, xv))
        return Printed("%4.4f", double(xv));
    return {};
}

bool CKELDummyHead::StoreSetting(const std::string& letters, const std::string& arg)
{
    const bool byDefault = arg == "*";
    for (const IntSetting& s : kIntSettings)
        if (letters == s.letters && s.set)
        {
            (this->*s.set)(byDefault ? kHeadDefaultValue : std::atoi(arg.c_str()));
            return true;
        }
    for (const FloatSetting& s : kFloatSettings)
        if (letters == s.letters && s.set)
        {
            (this->*s.set)(byDefault ? float(kHeadDefaultValue) : float(std::atof(arg.c_str())) / s.scale);
            return true;
        }
    if (letters == "XA")
        m_nXvIndex = std::atoi(arg.c_str());
    else if (letters == "XV")
        SetXV(m_nXvIndex, float(std::atof(arg.c_str())));
    else if (letters == "FL" && std::atof(arg.c_str()) > 0.0)
        FilamentOn();
    else if (letters == "FL")
        FilamentOff();
    else if (letters == "HV" && std::atoi(arg.c_str()) != 0)
        SetHighVoltage(1);
    else if (letters == "HV")
        HighVoltageOff();
    else if (letters == "IN")
        Initialize();
    else if (letters == "CL")
        Calibrate();
    else if (letters == "DG")
        Degas();
    else
        return false;
    return true;
}

std::string CKELDummyHead::AnswerCommand(const std::string& command)
{
    if (!m_pComm || command.empty())
        return {};
    const std::string letters = command.substr(0, 2);
    const std::string arg = command.size() > 2 ? command.substr(2) : std::string();
    float value = 0.0f;
    CString id;

    if (command == "ID?")
        return QueryId(id) ? std::string(id.GetString()) + '\r' : std::string();
    // No error bits: the status byte and every group read 0.
    for (const char* query : {"ER?", "EP?", "ED?", "EQ?", "EM?", "EF?", "EC?"})
        if (command == query)
            return "0\r";
    // The RF readings of a healthy supply (level 6 x AD0 - 5 x AD1 above 2.2).
    if (command == "AD0")
        return "1.00\r";
    if (command == "AD1")
        return "0.50\r";
    if (command == "TP?")
        return MeasureTotalPressure(value) ? Word(int32_t(value)) : std::string();
    if (command == "IB?")
        return MeasureIB(value) ? Word(SaturateToInt(int64_t(double(value) / 1e-15))) : std::string();
    if (command == "MR?")
        return MeasureMR(value) ? Word(int32_t(value)) : std::string();
    if (letters == "MR")
    {
        const int mass = std::atoi(arg.c_str());
        if (mass <= 0)
        {
            StopScan();
            return {};
        }
        StartSingleMass(mass, -1);
        return Word(TakePoint());
    }
    if (letters == "SC" || letters == "HS")
    {
        const int sweeps = arg.empty() ? -1 : std::atoi(arg.c_str());
        if (letters == "SC")
            StartAnalogScan(sweeps);
        else
            StartHistogramScan(sweeps);
        std::string points;
        while (!m_queue.empty())
            points += Word(TakePoint());
        return points;
    }
    if (arg == "?")
    {
        const std::string text = SettingText(letters);
        return (text.empty() ? "0" : text) + '\r';
    }
    if (!StoreSetting(letters, arg) || !ConfirmedWithStatus(letters))
        return {};
    return "0\r";
}
