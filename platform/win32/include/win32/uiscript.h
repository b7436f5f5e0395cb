// A scripted user for end-to-end runs of a whole program: with KEL_UI_SCRIPT naming a script file,
// the program's user-interface thread plays it step by step, so a test can start the real
// executable headless and use it as a person would. One step per line; '#' starts a comment; ids
// are numbers (command, control and dialog template ids); texts may use \r, \n, \t, \\.
//
//   command <id>             a menu choice: WM_COMMAND <id> to the program's main window (the
//                            top-level window with the menu bar), which routes it as a menu does
//   menu <id> <state>        waits until menu item <id> of the main window's menu bar shows
//                            <state> when its drop-down opens: enabled, disabled, checked, unchecked
//   show <text>              a modal dialog whose caption contains <text>, or whose template id is
//                            <text>, runs for real from then on: the steps after the command that
//                            opens it act in it (click its OK to end it)
//   click <id>               waits until the button is shown and enabled, then clicks it
//   select <id> <row>        selects one row of a list view: row <row> when it is a number, else the
//                            first row whose text contains <row>; waits until there is such a row
//   set <id> <text>          sets a control: an edit's text, the item <text> of a combo box or list
//                            box, a check box or radio button to 1 (checked) or 0; the dialog hears
//                            it as from the user
//   type <id> <text>         focus to the control, then one WM_CHAR per character
//   expect <id> <text>       waits until the control's text contains <text> (a list view's text:
//                            its rows, cells separated by tabs)
//   window <text>            waits until a visible window (a top-level window, a dialog or an
//                            instrument window inside the main one) has a caption containing <text>
//   answer <result> <text>   answers message boxes and dialogs whose text or caption contains
//                            <text> with <result> (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7); from then
//                            on, before the answers and shows of earlier lines
//   file <path>              the next file dialog (open or save) is answered with <path> and OK
//   wait <ms>                a pause (pauses in a row are one, slept without waking the program)
//   close                    WM_CLOSE to the main window; the last step of every script. The last
//                            close is played to its end: a program still running after it (its
//                            close abandoned at a prompt) prints "ui script: line <n>: close: the
//                            program still runs after the last step" and ends with exit code 3
//
// Ids are numbers from 0 to 65535, a pause is at most 120000 ms, and every text a step matches is
// given; lines end in LF or CR LF (a CR in a text is \r) and no text holds another control byte but
// a tab. A UTF-8 byte-order mark before the first line is skipped. A script holds at most 1 MiB and 10,000 steps, and its pauses add up to an hour at most.
// The whole script is checked before it starts: each line that is no sound step is printed to
// stderr as "ui script: line <n>: ..." (quoting at most 200 bytes of it), a fault of the whole file
// (one that cannot be read, a folder, an empty or too long script) as "ui script: ..." naming it,
// the first 20 faults and their count, and the program ends at once with exit code 3.
// Control ids are looked up in the active window first (a dialog the script shows), then in every
// other visible top-level window of the thread. Waiting steps wait up to 120 s. A step that fails (a
// wait running out, a missing control) is printed to stderr as "ui script: line <n>: ..." and ends
// the program with exit code 3; a prompt that no "answer" or "show" matches is printed as an
// unexpected prompt and gets its default answer (Cancel for a dialog). Every step is echoed to
// stderr.
#pragma once

namespace kel::ui
{
// The exit code of a program whose script is wrong or failed.
constexpr int kScriptFailureCode = 3;

// Starts the script named by KEL_UI_SCRIPT on the calling (user-interface) thread, once its message
// loop runs. Nothing happens without the variable. False, with every fault printed, when the file
// cannot be read or a line is wrong: the program then ends with kScriptFailureCode.
bool StartScriptFromEnvironment();
} // namespace kel::ui
