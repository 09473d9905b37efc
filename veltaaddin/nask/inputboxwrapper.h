// The dialog objects the plug-in registers with the suite in place of its open and save dialogs:
// each forwards to the service's dialog object from marlquin.dll. Armed by one of the plug-in's
// commands, the next dialog it shows (and only that one) gets "VeltaOn=1" appended to the suite's
// request, which switches the service's view on.
#pragma once

#include <atlbase.h>
#include <atlcom.h>

#include <custominputbox.h>

class ATL_NO_VTABLE CInputBoxWrapper : public CComObjectRootEx<CComSingleThreadModel>, public ICustomInputBox {
public:
    BEGIN_COM_MAP(CInputBoxWrapper)
    COM_INTERFACE_ENTRY(ICustomInputBox)
    END_COM_MAP()

    // The service's dialog object this wrapper forwards to (null: none; ShowDialog answers 0).
    void SetBox(ICustomInputBox* pBox) { m_spBox = pBox; }
    void Arm() { m_bArmed = 1; }
    void Disarm() { m_bArmed = 0; }
    bool IsArmed() const { return m_bArmed != 0; }

    // The suite's request passed on, with "VeltaOn=1" glued to its end when armed (which disarms).
    int STDMETHODCALLTYPE ShowDialog(BSTR bstrRequest, BSTR* pbstrReply, int nReserved) override;

private:
    int m_bArmed = 0;
    CComPtr<ICustomInputBox> m_spBox;
};

// Replaces the suite's open dialog.
class ATL_NO_VTABLE COpenFileDlg : public CInputBoxWrapper {};
// Replaces the suite's save dialogs.
class ATL_NO_VTABLE CSaveFileDlg : public CInputBoxWrapper {};
