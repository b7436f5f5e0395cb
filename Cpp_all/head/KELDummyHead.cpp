/*
 * Simulates a head without hardware: setters store their value in a field (or the head's default
 * when passed kHeadDefaultValue), and queries read it back with the success codes a line would
 * give. Many line operations succeed only while m_pComm exists; Connect creates it and Disconnect
 * drops it. Data points flow through m_queue. The single-mass calls push one generated point, the
 * scan starts replace the queue with a whole sweep, and ReadDataPoint and MeasureMR pop points
 * oldest first, answering 0 once it is empty. StopScan, which IdentifyHead calls first, purges the
 * queue so later readings start fresh.
 */
#include "head/KELDummyHead.h"

#include "HeadSettings.h"
#include "KelException.h"
#include "comm/Comm.h"
#include "head/HeadTexts.h"
#include "head/SimSpectrum.h"
#include "mfc/ModuleState.h"
#include "win32/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

// Registers the class with MFC's runtime so a document being loaded can create it by class name;
// schema 1.
IMPLEMENT_SERIAL(CKELDummyHead, CHead, 1)

namespace
{
// The emission FilamentOn reports, regardless of any earlier setting.
constexpr float kFilamentOnCurrent = 0.995f; // mA
// The m_nCemHighVoltage answer while the multiplier is on; SetHighVoltage writes it for on and 0
// for off.
constexpr int kCemOnValue = 10;

// Reads the profile's last port; a stored value outside 0-15, e.g. 20 or -1, falls back to port 1.
int LastPortUsed()
{
    const int port = IHeadSettings::Current().GetInt("Last Port Used", "Com Port", 1);
    return port >= 0 && port <= 15 ? port : 1;
}

// value, or def when value asks for the head's own default.
template <typename T> T OrDefault(T value, T def)
{
    return value == T(kHeadDefaultValue) ? def : value;
}

// Snaps magnitudes below 0.0001 to exactly 0. The bounds are exclusive: 0.00005 stores as 0, but
// -0.0001 is kept.
float ZeroNearZero(float value)
{
    return value > -0.0001f && value < 0.0001f ? 0.0f : value;
}

// What every kept setting and every answer from one does: to = value, and success.
template <typename T> BOOL Put(T& to, std::type_identity_t<T> value)
{
    // T is deduced from the target alone, because type_identity_t blocks deduction from value, so
    // an int argument for a float field converts instead of failing to compile.
    to = value;
    return 1;
}
} // namespace

// The seed -1 makes the Gaussian noise start its sequence afresh; the point counts are only cached
// answers until QueryAP or QueryHP recomputes them.
CKELDummyHead::CKELDummyHead()
    : m_nInitialMass(100), m_nFinalMass(0), m_nStepsPerAmu(0), m_nNoiseFloor(0), m_fRS(1046.9376f),
      m_fRI(-10.24f), m_fDS(-0.07f), m_nDI(125), m_nIonEnergySetting(1), m_fXV(0.0f), m_nAnalogPoints(641),
      m_nElectronEnergySetting(70), m_nHistogramPoints(641), m_nReserved(0), m_nScanRunning(0),
      m_nCemHighVoltage(kCemOnValue), m_fIB(0.00001f), m_fTotalPressure(0.00001f), m_nCeAnswer(1),
      m_nNoiseSeed(-1), m_nNoiseModel(SIM_NOISE_GAUSSIAN), m_bDividePointTime(0)
{
    // A present, switched-on multiplier, so QueueScan uses the multiplier's noise scale from the
    // start.
    m_bCemPresent = 1;
    m_bHighVoltageOn = 1;
    m_nCemVoltage = 20;
    // The lowest gain a head takes, so that the CEM dialog's OK takes the values it opened with.
    m_fCemGain = kMinCemGain;
    m_fTotalSensitivity = 0.02f;
    m_fPartialSensitivity = 0.0001009f;
    m_nMassRange = 200;
    m_nPort = LastPortUsed();
    // Offline until Connect attaches a line object.
    m_bOnline = 0;
}

CKELDummyHead::~CKELDummyHead()
{
    m_queue.clear();
    m_pComm.reset();
}

void CKELDummyHead::Serialize(CArchive& ar)
{
    // Only CHead's fields are archived; the simulation fields take their constructor values on
    // load.
    CHead::Serialize(ar);
}

// =============================================================================================
// Line, identification, status

BOOL CKELDummyHead::IdentifyHead()
{
    // Without a line object nothing is identified and CHead's identity fields stay as they were.
    if (!m_pComm)
        return 0;
    // Empties the point queue so stale points cannot follow identification.
    StopScan();
    CString id;
    if (!QueryId(id))
        return 0;

    // Family, model and mass range come from the fixed kIdReply.
    return ApplyIdReply(id);
}

BOOL CKELDummyHead::CheckHeadPresent()
{
    m_bOnline = m_pComm ? 1 : 0;
    return m_bOnline;
}

BOOL CKELDummyHead::Disconnect()
{
    // With no CComm, every call guarded by m_pComm fails until the next Connect.
    m_pComm.reset();
    m_bOnline = 0;
    m_bNoResponse = 0;
    return 1;
}

BOOL CKELDummyHead::Connect(int port)
{
    // The line object exists only to say "connected"; it is never opened.
    if (!AttachLine(std::make_shared<CComm>(), port))
        return 0;

    BringOnline();
    m_bRfNotice = 0;
    return 1;
}

BOOL CKELDummyHead::ReadIntReply(int& value)
{
    return Put(value, 0);
}

BOOL CKELDummyHead::PollStatus(int& pending)
{
    return Put(pending, 1);
}

BOOL CKELDummyHead::GetCemOption(int& value)
{
    value = 0;
    // Offline the answer is 0 with failure; online it is m_nCeAnswer, which the constructor sets
    // to 1.
    if (!IsOnline())
        return 0;
    value = m_nCeAnswer;
    return 1;
}

BOOL CKELDummyHead::Initialize()
{
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::Calibrate()
{
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::Degas()
{
    // Degas fails for the DUX family even with a line object.
    return m_pComm && m_nFamily != HEAD_FAMILY_DUX ? 1 : 0;
}

BOOL CKELDummyHead::QueryId(CString& reply)
{
    reply.Empty();
    if (!m_pComm)
        return 0;
    reply = kIdReply;
    return 1;
}

// =============================================================================================
// Multiplier and filament

BOOL CKELDummyHead::RefreshCemState(int& present)
{
    return Put(present, m_bCemPresent);
}

BOOL CKELDummyHead::QueryHighVoltage(int& value)
{
    return Put(value, m_nCemHighVoltage);
}

BOOL CKELDummyHead::SetMultiplierVoltage(int volts)
{
    return Put(m_nCemVoltage, volts);
}

BOOL CKELDummyHead::QueryMultiplierVoltage(int& volts)
{
    return Put(volts, m_nCemVoltage);
}

BOOL CKELDummyHead::QueryMultiplierGain(float& gain)
{
    return Put(gain, m_fCemGain);
}

BOOL CKELDummyHead::SetMultiplierGain(float gain)
{
    return Put(m_fCemGain, gain);
}

BOOL CKELDummyHead::QueryCemOption(int& value)
{
    return Put(value, m_bCemPresent);
}

BOOL CKELDummyHead::SetHighVoltage(int on)
{
    // Both the flag and the request store a normalised 0/1, e.g. on = 5 stores 1.
    m_bHighVoltageOn = m_nHighVoltageRequest = on ? 1 : 0;
    m_nCemHighVoltage = on ? kCemOnValue : 0;
    return 1;
}

BOOL CKELDummyHead::HighVoltageOff()
{
    // Unlike SetHighVoltage(0), this leaves m_nHighVoltageRequest unchanged.
    m_bHighVoltageOn = 0;
    m_nCemHighVoltage = 0;
    return 1;
}

BOOL CKELDummyHead::FilamentOn()
{
    m_fEmission = kFilamentOnCurrent;
    m_bFilamentOn = 1;
    return 1;
}

BOOL CKELDummyHead::FilamentOff()
{
    m_fEmission = 0.0f;
    m_bFilamentOn = 0;
    return 1;
}

BOOL CKELDummyHead::QueryEmissionCurrent(float& milliamps)
{
    return Put(milliamps, m_fEmission);
}

// =============================================================================================
// Stored settings

BOOL CKELDummyHead::SetIonEnergy(int value)
{
    return Put(m_nIonEnergySetting, OrDefault(value, 1));
}

BOOL CKELDummyHead::QueryIonEnergy(int& value)
{
    // The stored setting collapses to 0/1, e.g. 3 reads as 1, and CHead's m_nIonEnergy takes the
    // same value.
    value = m_nIonEnergySetting != 0 ? 1 : 0;
    m_nIonEnergy = value;
    return 1;
}

BOOL CKELDummyHead::SetElectronEnergy(int value)
{
    return Put(m_nElectronEnergySetting, OrDefault(value, 70));
}

BOOL CKELDummyHead::QueryElectronEnergy(int& value)
{
    // Refreshes CHead's copy before answering.
    m_nElectronEnergy = m_nElectronEnergySetting;
    return Put(value, m_nElectronEnergy);
}

BOOL CKELDummyHead::SetFocusVoltage(int value)
{
    return Put(m_nFocusVoltage, OrDefault(value, 90));
}

BOOL CKELDummyHead::QueryFocusVoltage(int& value)
{
    return Put(value, m_nFocusVoltage);
}

BOOL CKELDummyHead::SetInitialMass(int mass)
{
    // Stored in head units; the default test applies to the converted value, and QueryInitialMass
    // converts back with FromHeadMass.
    return Put(m_nInitialMass, OrDefault(ToHeadMass(mass), 1));
}

BOOL CKELDummyHead::QueryInitialMass(int& mass)
{
    return Put(mass, FromHeadMass(m_nInitialMass));
}

BOOL CKELDummyHead::SetFinalMass(int mass)
{
    return Put(m_nFinalMass, OrDefault(ToHeadMass(mass), 200));
}

BOOL CKELDummyHead::QueryFinalMass(int& mass)
{
    return Put(mass, FromHeadMass(m_nFinalMass));
}

BOOL CKELDummyHead::SetStepsPerAmu(int steps)
{
    // For the JOV family the steps are divided by m_nJovS before storing, with integer division:
    // 20 with m_nJovS 4 stores 5, and 7 stores 1.
    return Put(m_nStepsPerAmu, OrDefault(m_nFamily == HEAD_FAMILY_JOV ? steps / m_nJovS : steps, 10));
}

BOOL CKELDummyHead::QueryStepsPerAmu(int& steps)
{
    return Put(steps, FromHeadSteps(m_nStepsPerAmu));
}

BOOL CKELDummyHead::SetNoiseFloor(int value)
{
    return Put(m_nNoiseFloor, OrDefault(value, 4));
}

BOOL CKELDummyHead::QueryNoiseFloor(int& value)
{
    return Put(value, m_nNoiseFloor);
}

BOOL CKELDummyHead::SetRS(float value)
{
    // Kept scaled by 128, e.g. 2.5 keeps 320. The default keeps 128, which QueryRS multiplies by
    // 0.0078125 (1/128) and answers as 1.0.
    return Put(m_fRS, value == float(kHeadDefaultValue) ? 128.0f : value * 128.0f);
}

BOOL CKELDummyHead::QueryRS(float& value)
{
    return Put(value, m_fRS * 0.0078125f);
}

BOOL CKELDummyHead::SetRI(float value)
{
    return Put(m_fRI, ZeroNearZero(OrDefault(value, 0.0f)));
}

BOOL CKELDummyHead::QueryRI(float& value)
{
    return Put(value, m_fRI);
}

BOOL CKELDummyHead::SetDS(float value)
{
    return Put(m_fDS, ZeroNearZero(OrDefault(value, 0.0f)));
}

BOOL CKELDummyHead::QueryDS(float& value)
{
    return Put(value, m_fDS);
}

BOOL CKELDummyHead::SetDI(int value)
{
    return Put(m_nDI, OrDefault(value, 0));
}

BOOL CKELDummyHead::QueryDI(int& value)
{
    return Put(value, m_nDI);
}

BOOL CKELDummyHead::QueryAP(int& value)
{
    // 64-bit arithmetic and saturation keep the product from overflowing int; e.g. stored masses 1
    // to 100 at 10 steps give 99 x 10 + 1 = 991.
    m_nAnalogPoints = SaturateToInt((int64_t(m_nFinalMass) - m_nInitialMass) * int64_t(m_nStepsPerAmu) + 1);
    return Put(value, m_nAnalogPoints);
}

BOOL CKELDummyHead::QueryHP(int& value)
{
    // E.g. 1 to 100 gives 100; a final mass below the initial one gives zero or less, such as -99
    // for 100 down to 0.
    m_nHistogramPoints = SaturateToInt(int64_t(m_nFinalMass) - m_nInitialMass + 1);
    return Put(value, m_nHistogramPoints);
}

BOOL CKELDummyHead::QueryST(float& value)
{
    return Put(value, m_fTotalSensitivity);
}

BOOL CKELDummyHead::SetST(float value)
{
    // DUX keeps its old total sensitivity but still reports success.
    if (m_nFamily != HEAD_FAMILY_DUX)
        m_fTotalSensitivity = value;
    return 1;
}

BOOL CKELDummyHead::QuerySP(float& value)
{
    return Put(value, m_fPartialSensitivity);
}

BOOL CKELDummyHead::SetSP(float value)
{
    return Put(m_fPartialSensitivity, value);
}

BOOL CKELDummyHead::QueryXV(int /*index*/, float& value)
{
    return Put(value, m_fXV);
}

BOOL CKELDummyHead::SetXV(int /*index*/, float value)
{
    return Put(m_fXV, value);
}

// =============================================================================================
// Data points

void CKELDummyHead::QueuePoint(int mass)
{
    int32_t point = 0;
    // Only a point MakeSimSinglePoint produces is queued; otherwise the queue is unchanged and the
    // next take may return an older point or 0.
    if (MakeSimSinglePoint(double(mass), m_nNoiseModel, m_nNoiseSeed, point))
        m_queue.push_back(point);
}

int32_t CKELDummyHead::TakePoint()
{
    int32_t point = 0;
    if (!m_queue.empty())
    {
        point = m_queue.front();
        m_queue.pop_front();
    }
    // Records every take, including the 0 from an empty queue.
    m_nLastDataPoint = point;
    return point;
}

void CKELDummyHead::QueueScan(bool analog)
{
    // The noise scale depends on whether the multiplier is both present and switched on.
    const double scale = SimScanNoiseScale(m_bCemPresent && m_bHighVoltageOn);
    const std::vector<int32_t> points =
        analog ? MakeSimAnalogScan(m_nInitialMass, m_nFinalMass, m_nStepsPerAmu, scale, m_nNoiseModel,
                                   m_nNoiseSeed)
               : MakeSimHistogramScan(m_nInitialMass, m_nFinalMass, scale, m_nNoiseModel, m_nNoiseSeed);
    // Replaces anything still queued.
    m_queue.assign(points.begin(), points.end());
}

BOOL CKELDummyHead::ReadDataPoint(float& value)
{
    // A simulated scan takes about as long as a real one at the same noise floor.
    DWORD ms = DWORD(m_nPointTime[std::clamp(m_nNoiseFloor, 0, 8)]);
    // After an analog start the wait is per step, with integer division: 200 ms at 10 steps waits
    // 20 ms.
    if (m_bDividePointTime && m_nStepsPerAmu > 0)
        ms /= DWORD(m_nStepsPerAmu);
    // A point that takes no time is there at once: no wait, not even a yield (a system call a
    // point would cost more than the rest of the point's way to the screen).
    if (ms > 0)
        Sleep(ms);
    value = float(TakePoint());
    return 1;
}

BOOL CKELDummyHead::MeasureIB(float& value)
{
    return Put(value, m_fIB);
}

BOOL CKELDummyHead::MeasureMR(float& value)
{
    return Put(value, float(TakePoint()));
}

BOOL CKELDummyHead::MeasureTotalPressure(float& value)
{
    return Put(value, m_fTotalPressure);
}

BOOL CKELDummyHead::MeasureSingleMass(int mass, int noiseFloor, float& value)
{
    // -1 keeps the current noise floor.
    if (noiseFloor != -1)
        SetNoiseFloor(noiseFloor);
    QueuePoint(mass);
    // Takes the oldest queued point, which is the new one only when the queue was empty.
    value = float(TakePoint());
    return 1;
}

BOOL CKELDummyHead::StartSingleMass(int mass, int noiseFloor)
{
    if (!m_pComm)
        return 0;
    if (noiseFloor != -1)
        SetNoiseFloor(noiseFloor);
    QueuePoint(mass);
    return 1;
}

BOOL CKELDummyHead::StartTotalPressure()
{
    if (m_pComm)
        return 1;
    // Without a line object it throws only when m_bThrowOnError is set; otherwise it returns 0.
    if (m_bThrowOnError)
        CKelException::Throw(1);
    return 0;
}

BOOL CKELDummyHead::StartAnalogScan(int n)
{
    // The queue is emptied whatever n is; only n == 1 generates a sweep, so other counts leave
    // ReadDataPoint answering 0.
    m_queue.clear();
    // Makes ReadDataPoint wait per step rather than per point.
    m_bDividePointTime = 1;
    if (n == 1)
        QueueScan(true);
    return 1;
}

BOOL CKELDummyHead::StartHistogramScan(int n)
{
    m_queue.clear();
    // Histogram points wait the full point time.
    m_bDividePointTime = 0;
    if (n == 1)
        QueueScan(false);
    return 1;
}

BOOL CKELDummyHead::StopScan()
{
    // A head purges what a stopped sweep still had to send: the next reading is a fresh one.
    m_queue.clear();
    return Put(m_nScanRunning, 0);
}

BOOL CKELDummyHead::EnableTotalPressure(int /*on*/)
{
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::CheckErrors()
{
    m_bAbort = 0;
    m_bFilamentError[0] = m_bFilamentError[1] = m_bFilamentError[2] = 0;
    m_bStatusTimedOut = 0;
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::CheckRfSupply()
{
    return m_pComm ? 1 : 0;
}

int CKELDummyHead::GetBytesWaiting()
{
    // A fixed 4, one point's bytes, so readers never wait.
    return 4;
}

BOOL CKELDummyHead::WaitForBytes(int /*count*/, DWORD /*timeoutMs*/)
{
    // Answers success from GetBytesWaiting regardless of count and timeout.
    return GetBytesWaiting();
}

BOOL CKELDummyHead::SendRaw(LPCTSTR /*text*/)
{
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::Reconnect()
{
    // Succeeds even without a CComm, since there is no line to reopen.
    return 1;
}

BOOL CKELDummyHead::SendAndQuery(LPCTSTR /*setCommand*/, LPCTSTR /*query*/, CString& reply)
{
    // The commands are ignored; only the reply is cleared.
    reply.Empty();
    return m_pComm ? 1 : 0;
}

BOOL CKELDummyHead::Query(LPCTSTR /*command*/, CString& reply)
{
    reply.Empty();
    return m_pComm ? 1 : 0;
}
