// Ui tests. A test executable made with kel_add_gtest(... UI ...) has Qt started on its main thread before
// the first test (offscreen under CTest) and ended after the last.
#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace kel::testkit
{

// Each test runs with a fresh window manager on the Qt driver; it is shut down after the test
// (windows left over are destroyed).
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Runs Qt's events and dispatches this thread's messages until pred() holds or timeoutMs (real
    // time) passes; returns pred(). pred() is looked at after every message, so a stream of them
    // (a scan's data, the paints it causes) cannot hold the answer back. The time-out only bounds
    // a wait for what never comes: a busy machine may take seconds for what takes milliseconds.
    static bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 30000);
    // Runs events and messages for at least ms milliseconds, and until what is queued has been
    // served: a command posted before it has been handled when it returns.
    static void Pump(int ms = 20);
};

} // namespace kel::testkit
