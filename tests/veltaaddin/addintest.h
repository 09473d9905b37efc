// The fixture of the add-in's tests: COM on the test thread, the machine-wide switches in a key of
// the test's own (HKEY_LOCAL_MACHINE redirected), the dialog stand-in's scenario and call log,
// the add-in's messages answered from a queue and its traces collected, and a connected CConnect.
#pragma once

#include "connect.h"
#include "fakeoffice.h"
#include "outside/velta/veltastandin.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

struct ShownMessage {
    CStringW text;
    CStringW caption;
    UINT type = 0;
};

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // HKLM\SOFTWARE\Veltaaddin: ReplaceMSOOpen and ReplaceMSOSave.
    void SetSwitches(DWORD dwOpen, DWORD dwSave);
    // A new add-in object (released by the fixture).
    CComObject<CConnect>* NewConnect();
    // A new add-in object connected to a fake host of the kind.
    CComObject<CConnect>* Connected(const fakeoffice::FakeHost& host);

    // What the dialog stand-in answers to both kinds of dialog (result 1: confirmed).
    void AnswerDialogs(int nResult, const std::string& reply);
    // The requests the stand-in was shown, in order.
    std::vector<std::wstring> DialogRequests() const;
    // The stand-in's call log, names only ("Init", "ShowDialog", "ReleaseBox", "Term", ...).
    std::vector<std::string> DialogCalls() const;

    // A ribbon callback invoked by name through the object's IDispatch, as the host calls it;
    // with pCancel, its cancel-the-built-in-command value is passed by reference.
    HRESULT Callback(CComObject<CConnect>* pConnect, const wchar_t* szName, VARIANT_BOOL* pCancel = nullptr);

public:
    static std::deque<int> s_answers;            // the message boxes' answers (IDOK when empty)
    static std::vector<ShownMessage> s_messages;  // the message boxes shown
    static std::vector<CStringW> s_traces;

protected:
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
    veltatest::CStandInFiles m_files;
    std::vector<CComObject<CConnect>*> m_objects;
};

using testsupport::BoolArg;
using testsupport::BoolRefArg;
using testsupport::DispatchArg;
