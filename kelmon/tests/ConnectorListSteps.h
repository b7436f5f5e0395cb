// The user's steps in the connector list. The list opens at once and its rows come as the port
// list's refresh finds the instruments; a row's Connect button is enabled once its port has been
// looked at, so the user (and a test) waits for that before clicking.
#pragma once

#include "res/resource.h"
#include "testkit/DialogDriver.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>

namespace kel::kelmontest
{

// Waits (messages served) until the selected row can be connected, then clicks Connect.
inline void ClickConnectWhenReady(kel::testkit::DialogDriver& d)
{
    ASSERT_TRUE(kel::testkit::UiTest::PumpUntil(
        [&] { return IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)) != 0; }, 60000))
        << "the selected row never became connectable";
    d.Click(IDC_CONNECTOR_CONNECT);
}

} // namespace kel::kelmontest
