// Finds the control texts a dialog's face cuts: a label, check box, radio button, push button or
// group box title wider than the room its control gives it, or a wrapped text with more lines than
// its height holds, measured as the window system draws them at the dialogs' default font.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

namespace kel::testkit
{

// One line per cut text of the dialog's controls: "1133 'Carbon monoxide' needs 97 x 15 px, has 90
// x 16" (without sizes: "1133 'Carbon monoxide'").
std::vector<std::string> CutControlTexts(HWND dialog, bool sizes = true);

// Every dialog template of every module registered now, each made hidden with a bare dialog
// procedure and measured: one line per cut text, led by the module's name and the template's,
// and one per template that could not be made. A library's module is named without the "d" of its
// debug build ("plotkit dialog LEGEND: 1355 'B&order'").
std::vector<std::string> CutTemplateTexts(bool sizes = true);

// The cut texts of the templates (without sizes) are those of stillCut: a test failure names each
// text newly cut and each one no longer cut, and every cut text is printed with its sizes.
void ExpectCutTemplateTexts(const std::vector<std::string>& stillCut);

} // namespace kel::testkit
