// The plug-in's two commands: open from the service and save to the service. A click runs the
// suite's own File menu command ("Menu Bar" > "ファイル(&F)" > "開く(&O)..." or
// "名前を付けて保存(&A)...") with the matching dialog wrapper armed, so that exactly that dialog
// shows the service's view. A menu that is not found is traced and nothing is run.
#pragma once

#include <atlbase.h>
#include <atlcom.h>

#include <naskplugin.h>

class CPluginImpl;

class ATL_NO_VTABLE CCmdButton : public CComObjectRootEx<CComSingleThreadModel>, public ICmdButtonEvent {
public:
    BEGIN_COM_MAP(CCmdButton)
    COM_INTERFACE_ENTRY(ICmdButtonEvent)
    END_COM_MAP()

    // bSave: the save command (else the open command).
    explicit CCmdButton(bool bSave) : m_bSave(bSave), m_pPlugin(nullptr) {}
    // The suite object and the plug-in that created it; it keeps a reference to both.
    void SetOwners(IUnknown* pHost, CPluginImpl* pPlugin);

    STDMETHOD(OnClick)(IUnknown* pSender) override;

private:
    HRESULT FindMenuItem(IDispatch** ppItem) const;

    bool m_bSave;
    CComPtr<IUnknown> m_spHost;
    CComPtr<INaskPlugin> m_spPlugin;
    CPluginImpl* m_pPlugin;
};

class ATL_NO_VTABLE CCmdBtnOpenVeltaFile : public CCmdButton {
public:
    CCmdBtnOpenVeltaFile() : CCmdButton(false) {}
};

class ATL_NO_VTABLE CCmdBtnSaveVeltaFile : public CCmdButton {
public:
    CCmdBtnSaveVeltaFile() : CCmdButton(true) {}
};
