// The user's steps in the connector list, and what its rows say. The list opens at once and its
// rows come as the port list's refresh finds the instruments; a row's Connect button is enabled once
// its port has been looked at, so the user (and a test) waits for that before clicking.
#pragma once

#include "res/resource.h"
#include "testkit/DialogDriver.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel::kelmontest
{

// The texts of one row of the list, column by column.
inline std::vector<std::string> Row(HWND list, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < 6; ++column)
    {
        char text[128] = {};
        LVITEM item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        cells.emplace_back(text);
    }
    return cells;
}

// The row whose connector is connector, -1 when there is none.
inline int RowIndex(HWND list, const std::string& connector)
{
    const int rows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row)
        if (Row(list, row)[0] == connector)
            return row;
    return -1;
}

inline std::vector<std::string> RowOf(HWND list, const std::string& connector)
{
    const int row = RowIndex(list, connector);
    return row < 0 ? std::vector<std::string>{} : Row(list, row);
}

// Selects row alone, as a click on it does.
inline void SelectRow(kel::testkit::DialogDriver& d, int row)
{
    LVITEM state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(d.Item(IDC_CONNECTOR_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(d.Item(IDC_CONNECTOR_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                reinterpret_cast<LPARAM>(&state));
    d.Pump();
}

// Waits (messages served) until the selected row can be connected, then clicks Connect.
inline void ClickConnectWhenReady(kel::testkit::DialogDriver& d)
{
    ASSERT_TRUE(kel::testkit::UiTest::PumpUntil(
        [&] { return IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)) != 0; }, 240000))
        << "the selected row never became connectable";
    d.Click(IDC_CONNECTOR_CONNECT);
}

} // namespace kel::kelmontest
