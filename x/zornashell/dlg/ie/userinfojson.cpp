// The user information handed to the service's pages (userinfojson.h).
#include "dlg/ie/userinfojson.h"

#include "mainwndhlp.h"
#include "recordtree/recordtree.h"
#include "recordtreehelper/json_helper2.h"
#include "zornahelper/zornahelper.h"

// Gathers the user's fields, the client's name and version and the web token into one flat record
// tree and returns it as JSON text.
CString MakeUserInfoJson(CZornahelper& gateway)
{
    CComBSTR bstrUser, bstrToken, bstrUserId, bstrKey;
    gateway.GetUserInfo(&bstrUser, &bstrToken, &bstrUserId, &bstrKey);  // a failure leaves them empty
    CRecordTree tree(L"");
    tree.AddItem(L"user", CString(bstrUser));
    tree.AddItem(L"token", CString(bstrToken));
    tree.AddItem(L"key", CString(bstrKey));
    tree.AddItem(L"userId", CString(bstrUserId));
    tree.AddItem(L"clientName", L"velta");
    tree.AddItem(L"clientVersion", GetClientVersion());
    // Comes from its own gateway call, apart from the text under "token".
    tree.AddItem(L"webToken", gateway.GetToken());
    return RecordTreeToJson(tree, FALSE);
}
