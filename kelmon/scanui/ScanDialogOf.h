// The scans' modeless dialogs as the engine holds them: a parameter or schedule dialog base with
// the engine's IScanDialog answered by the window calls of the dialog.
#pragma once

#include "dialogs/BaseParameterDlg.h"
#include "dialogs/BaseScheduleDlg.h"
#include "scans/ScanDialog.h"

#include <type_traits>

template <class Base> class CScanDialogOf : public Base, public IScanDialog
{
public:
    using Base::Base;

    BOOL IsOpen() override { return ::IsWindow(this->GetSafeHwnd()); }
    BOOL Open(BOOL show) override
    {
        if (!IsOpen() && !this->Create(this->m_nTemplateId, nullptr))
            return FALSE;
        this->RestorePlacement();
        this->ShowWindow(show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    BOOL Close() override
    {
        if constexpr (std::is_base_of_v<CBaseParameterDlg, Base>)
        {
            // A parameter dialog leaves its docked dialog and the dialog it is docked to.
            CBaseParameterDlg* sub = this->GetSubDialog();
            CBaseParameterDlg* owner = this->GetOwningDialog();
            const BOOL result = IsOpen() ? this->DestroyWindow() : 0;
            if (sub)
                this->LinkSubDialog(nullptr);
            if (owner && owner->GetSubDialog() == this)
                owner->LinkSubDialog(nullptr);
            return result;
        }
        else
            return IsOpen() ? this->DestroyWindow() : 0;
    }
    void ShowAs(int show) override { this->ShowWindow(show); }
    BOOL IsShown() override { return this->IsWindowVisible(); }
    void Activate(int enable) override { this->EnableControls(enable); }
    BOOL IsActive() override { return this->m_bEnabled; }
    BOOL IsExpanded() override { return this->m_bExpanded; }
    void Refresh() override { this->RefreshControls(); }
    void KeepPlace() override { this->SavePlacement(); }
    void TakePlace() override { this->RestorePlacement(); }
    void DockBelow(IScanDialog* lower) override
    {
        if constexpr (std::is_base_of_v<CBaseParameterDlg, Base>)
            CBaseParameterDlg::DockSubDialog(this, dynamic_cast<CBaseParameterDlg*>(lower));
    }
    void PassWords(const int32_t words[4]) override
    {
        if constexpr (std::is_base_of_v<CBaseParameterDlg, Base>)
        {
            CScanMessage message(words);
            this->OnParamMessage(&message);
        }
    }
};

using CScanParameterDlgBase = CScanDialogOf<CBaseParameterDlg>;
using CScanScheduleDlgBase = CScanDialogOf<CBaseScheduleDlg>;
