#include "testkit/DialogTexts.h"

#include "win32/resources.h"
#include "win32/uidriver.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace kel::testkit
{

namespace
{

INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::string TemplateName(const kel::rc::ResName& name)
{
    return name.IsId() ? std::to_string(name.id) : std::string(name.name);
}

} // namespace

std::vector<std::string> CutControlTexts(HWND dialog, bool sizes)
{
    std::vector<std::string> cut;
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control != nullptr;
         control = ::GetWindow(control, GW_HWNDNEXT))
    {
        SIZE needed{}, has{};
        if (!kel::ui::ControlTextRoom(control, &needed, &has))
            continue;
        // A line a pixel or two taller than its box loses only the blank below its letters; a
        // line more than the box holds is cut.
        if (needed.cx <= has.cx && needed.cy <= has.cy + has.cy / 4)
            continue;
        char text[512] = {};
        ::GetWindowText(control, text, sizeof text);
        std::string line = std::to_string(::GetDlgCtrlID(control)) + " '" + text + "'";
        if (sizes)
            line += " needs " + std::to_string(needed.cx) + " x " + std::to_string(needed.cy) + " px, has " +
                    std::to_string(has.cx) + " x " + std::to_string(has.cy);
        cut.push_back(line);
    }
    return cut;
}

std::vector<std::string> CutTemplateTexts(bool sizes)
{
    std::vector<std::string> cut;
    // A hidden owner for the templates made as child windows (a frame's panes).
    HWND owner =
        ::CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 1200, 900, nullptr, nullptr, nullptr, nullptr);
    for (const kel::rc::RegisteredModule& module : kel::rc::RegisteredModules())
        for (size_t i = 0; i < module.table->dialogCount; ++i)
        {
            const kel::rc::Dialog& dialog = module.table->dialogs[i];
            std::string name = module.table->name;
            if (name == "plotkitd" || name == "trendkitd")
                name.pop_back();
            const std::string where = name + " dialog " + TemplateName(dialog.name) + ": ";
            const LPCSTR id = dialog.name.IsId() ? MAKEINTRESOURCE(dialog.name.id) : dialog.name.name;
            HWND made = ::CreateDialogParam(module.instance, id, (dialog.style & WS_CHILD) ? owner : nullptr,
                                            BareDialogProc, 0);
            if (made == nullptr)
            {
                cut.push_back(where + "could not be made");
                continue;
            }
            for (const std::string& text : CutControlTexts(made, sizes))
                cut.push_back(where + text);
            ::DestroyWindow(made);
        }
    ::DestroyWindow(owner);
    return cut;
}

void ExpectCutTemplateTexts(const std::vector<std::string>& stillCut)
{
    const std::vector<std::string> cut = CutTemplateTexts(false);
    std::string added, gone;
    for (const std::string& line : cut)
        if (std::find(stillCut.begin(), stillCut.end(), line) == stillCut.end())
            added += line + "\n";
    for (const std::string& line : stillCut)
        if (std::find(cut.begin(), cut.end(), line) == cut.end())
            gone += line + "\n";
    EXPECT_EQ(added, "") << "newly cut";
    EXPECT_EQ(gone, "") << "whole now: take them off the list";
    if (!added.empty() || !gone.empty())
        for (const std::string& line : CutTemplateTexts())
            std::printf("cut: %s\n", line.c_str());
}

} // namespace kel::testkit
