// Tests: steps that many dialog scripts take the same way.
#pragma once

#include "testkit/DialogDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::testkit
{

// Inside a modal dialog's script: types text into field and presses OK, which the dialog must
// refuse (the test expects its message), staying open with the focus on focus (the field itself
// when 0); then Cancel ends the dialog.
inline void RefuseThenCancel(DialogDriver& d, int field, const std::string& text, int focus = 0)
{
    d.SetText(field, text);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen()) << "OK took \"" << text << "\"";
    EXPECT_EQ(d.FocusedId(), focus ? focus : field) << "the focus after \"" << text << "\"";
    d.Click(IDCANCEL);
}

} // namespace kel::testkit
