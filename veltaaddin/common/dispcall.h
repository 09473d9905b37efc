// Late-bound calls into a host application's object model through IDispatch: members are named,
// arguments given in declaration order, and an optional argument that comes before a given one is
// passed as missing. Every call returns the host's HRESULT; the host's exception text, if any, is
// dropped (the add-ins only trace that a call failed).
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <initializer_list>

// An optional argument left out (VT_ERROR with DISP_E_PARAMNOTFOUND).
CComVariant MissingArg();

// A property; with arguments, a parameterised one such as Item(1) or FileDialog(2).
HRESULT DispGet(IDispatch* pObject, LPCOLESTR szName, VARIANT* pResult,
                std::initializer_list<CComVariant> args = {});
// A property that holds an object: S_OK with a null pointer when the host answers Nothing.
HRESULT DispGetObject(IDispatch* pObject, LPCOLESTR szName, IDispatch** ppResult,
                      std::initializer_list<CComVariant> args = {});
// A property read as text, as a truth value (also MsoTriState) or as a number.
HRESULT DispGetText(IDispatch* pObject, LPCOLESTR szName, CString* pResult);
HRESULT DispGetBool(IDispatch* pObject, LPCOLESTR szName, bool* pResult);
HRESULT DispGetLong(IDispatch* pObject, LPCOLESTR szName, long* pResult);
HRESULT DispPut(IDispatch* pObject, LPCOLESTR szName, const CComVariant& value);
// A method; its result is dropped unless pResult is given.
HRESULT DispCall(IDispatch* pObject, LPCOLESTR szName, std::initializer_list<CComVariant> args = {},
                 VARIANT* pResult = nullptr);
