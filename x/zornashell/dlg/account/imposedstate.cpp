/*
 * Swaps the type in the engine's state record and later swaps it back, reading the current record
 * afresh each time so that its other fields go back as just read. Calls must pair up: a second
 * Impose before Restore would save the imposed type as the old one.
 */
#include "dlg/account/imposedstate.h"

#include "errorcheck/errorcheck.h"
#include "zornahelper/zornahelper.h"

CImposedState::CImposedState(CZornahelper& gateway) : m_gateway(gateway), m_pRecord(new ZornaState) {}

CImposedState::~CImposedState() = default;

HRESULT CImposedState::Impose(eZornaStateType eType)
{
    HRESULT hr = E_FAIL;
    m_bImposed = false;
    *m_pRecord = ZornaState();
    hr = m_gateway.GetCurState(m_pRecord.get());
    ERROR_CHECK_COM(hr);
    m_eSavedType = m_pRecord->eType;
    m_eImposedType = eType;
    m_pRecord->eType = eType;
    hr = m_gateway.SetCurState(m_pRecord.get(), TRUE);
    ERROR_CHECK_COM(hr);
    m_bImposed = true;
Exit0:
    return hr;
}

HRESULT CImposedState::Restore()
{
    HRESULT hr = S_FALSE;
    if (!m_bImposed)
        return S_FALSE;
    // Dropped before the read, so a failed Restore is not repeated by a later call.
    m_bImposed = false;
    *m_pRecord = ZornaState();
    hr = m_gateway.GetCurState(m_pRecord.get());
    ERROR_CHECK_COM(hr);
    if (m_pRecord->eType != m_eImposedType)
        return S_FALSE;  // the engine has moved on: its state stands
    m_pRecord->eType = m_eSavedType;
    hr = m_gateway.SetCurState(m_pRecord.get(), TRUE);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}
