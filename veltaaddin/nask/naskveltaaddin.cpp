// naskveltaaddin.dll: the office suite loads it and calls CreateNaskPlugin.
#include "pluginimpl.h"

extern "C" HRESULT __stdcall CreateNaskPlugin(INaskPlugin** ppPlugin)
{
    if (!ppPlugin) return E_POINTER;
    *ppPlugin = CPluginImpl::Create();  // one reference, the caller's; null without memory
    return S_OK;
}
