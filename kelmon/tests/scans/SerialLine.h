// What the scan tests on the real serial path share: CHead and CComm on the emulated line, and a
// fixture wrapper that points a scan fixture's head and connector at it.
#pragma once

#include "EmulatedLine.h"

#include "head/Head.h"
#include "head/HeadBoxPolicy.h"

namespace scantest
{

struct SerialLine : kel::testkit::EmulatedLine
{
    using EmulatedLine::EmulatedLine;
    // The multiplier's gain while its high voltage is on, else 1.
    float Gain()
    {
        return head.IsCemPresent() && head.GetHighVoltageState() && head.GetCemGain() > 0 ? head.GetCemGain()
                                                                                          : 1.0f;
    }

    CHead head;
};

// While it lives the head asks the user through boxes, as the program's does (else nobody is asked
// and a time-out gives up at once).
struct AskingTheUser
{
    AskingTheUser() { CHeadBoxPolicy::Install(); }
    ~AskingTheUser() { CHead::SetAskPolicy(nullptr); }
    AskingTheUser(const AskingTheUser&) = delete;
    AskingTheUser& operator=(const AskingTheUser&) = delete;
};

// Fixture (ScanFixture or ChannelScanFixture) with its scan on m_line's head. SetUp connects the
// head (m_line.head.Connect(m_line.Port())) before it builds; TearDown lets the line go after the
// fixture's own.
template <class Fixture> class OnSerialLine : public Fixture
{
protected:
    explicit OnSerialLine(int com) : m_line(com)
    {
        this->m_pHead = &m_line.head;
        this->m_connector = m_line.Connector();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        m_line.head.Disconnect();
    }

    SerialLine m_line;
};

} // namespace scantest
