// Control wrappers over the controls of a real dialog template (controls_test.rc): list-view
// columns and items, tree-view items, combo-box and list-box strings, and texts read into CString.
#include "atltest.h"

#include <atlctrls.h>
#include <atlwin.h>

#include "controls_test.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace WTL;

namespace {

// The message map is empty because the tests call the controls directly through their wrappers;
// the dialog is there to create them from its template.
class ControlsDialog : public ATL::CDialogImpl<ControlsDialog> {
public:
    enum { IDD = IDD_CONTROLS };
    BEGIN_MSG_MAP(ControlsDialog)
    END_MSG_MAP()
};

// Longer than the first buffer of the readers that must grow theirs.
const CString kLongText = [] {
    // Builds 300 characters with a full stop at every tenth place, so a cut or badly joined copy
    // does not compare equal.
    CString text;
    for (int i = 0; i < 300; ++i)
        text += (i % 10 == 9) ? L'。' : L'長';
    return text;
}();

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list-view and tree-view classes must be registered before the dialog is created,
        // because a template naming an unknown window class fails to create.
        const INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
        ASSERT_TRUE(::InitCommonControlsEx(&icc));
        ASSERT_NE(m_dialog.Create(NULL), nullptr);
    }
    // Destroys the window while the C++ object is still alive to receive its last messages.
    void TearDown() override { m_dialog.DestroyWindow(); }

    ControlsDialog m_dialog;
};

TEST_F(ControlsTest, ListViewColumnsAndItems)
{
    CListViewCtrl list;
    // The wrapper holds just the handle. The dialog owns the control, so the wrapper can go out of
    // scope without destroying it.
    list = m_dialog.GetDlgItem(IDC_LIST);
    EXPECT_EQ(list.InsertColumn(0, L"名前", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, L"サイズ", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(list.GetHeader().GetItemCount(), 2);
    EXPECT_EQ(list.GetColumnWidth(1), 60);

    // The second row carries the long text to make GetItemText grow its buffer. The addresses of
    // these rows serve as item data, so the array must stay in place while they are compared.
    struct Row {
        const wchar_t* name;
        CString size;
    } rows[] = {{L"一.txt", L"1 KB"}, {L"二.txt", kLongText}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.InsertItem(i, rows[i].name), i);
        // InsertItem fills column 0; the text of a further column can be set once the item exists.
        EXPECT_TRUE(list.SetItemText(i, 1, rows[i].size));
        EXPECT_TRUE(list.SetItemData(i, reinterpret_cast<DWORD_PTR>(&rows[i])));
    }
    ASSERT_EQ(list.GetItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        CString text;
        EXPECT_EQ(list.GetItemText(i, 0, text), static_cast<int>(wcslen(rows[i].name)));
        EXPECT_EQ(text, rows[i].name);
        EXPECT_EQ(list.GetItemText(i, 1, text), rows[i].size.GetLength());
        EXPECT_EQ(text, rows[i].size);
        EXPECT_EQ(list.GetItemData(i), reinterpret_cast<DWORD_PTR>(&rows[i]));
    }
    // There is no row 5. A failed read must return 0 and empty the string, not leave the old text
    // in it.
    CString missing = L"stale";
    EXPECT_EQ(list.GetItemText(5, 0, missing), 0);
    EXPECT_TRUE(missing.IsEmpty());

    EXPECT_EQ(list.GetSelectedIndex(), -1);
    // The last argument is the mask: just the selection bit changes.
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    // The second row moves up to index 0, which the read after this confirms.
    EXPECT_TRUE(list.DeleteItem(0));
    CString first;
    list.GetItemText(0, 0, first);
    EXPECT_EQ(first, L"二.txt");
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ControlsTest, TreeViewItems)
{
    CTreeViewCtrl tree;
    tree = m_dialog.GetDlgItem(IDC_TREE);
    const HTREEITEM root = tree.InsertItem(L"同期フォルダー", TVI_ROOT, TVI_LAST);
    // TVI_LAST appends, so this item comes before the next one among the root's children, as the
    // sibling checks expect.
    const HTREEITEM photos = tree.InsertItem(L"写真", root, TVI_LAST);
    const HTREEITEM other = tree.InsertItem(kLongText, root, TVI_LAST);
    ASSERT_TRUE(root && photos && other);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), photos);
    EXPECT_EQ(tree.GetNextSiblingItem(photos), other);
    EXPECT_EQ(tree.GetNextSiblingItem(other), nullptr);
    EXPECT_EQ(tree.GetParentItem(other), root);

    CString text;
    EXPECT_TRUE(tree.GetItemText(other, text));
    EXPECT_EQ(text, kLongText);
    EXPECT_TRUE(tree.SetItemText(photos, L"動画"));
    EXPECT_TRUE(tree.GetItemText(photos, text));
    EXPECT_EQ(text, L"動画");

    // Its address is merely a distinctive pointer-sized value to store and read back.
    int data = 0;
    EXPECT_TRUE(tree.SetItemData(photos, reinterpret_cast<DWORD_PTR>(&data)));
    EXPECT_EQ(tree.GetItemData(photos), reinterpret_cast<DWORD_PTR>(&data));
    EXPECT_TRUE(tree.Expand(root));
    EXPECT_TRUE(tree.SelectItem(other));
    EXPECT_EQ(tree.GetSelectedItem(), other);

    // Deleting an item deletes its children with it, so the count drops from 3 to 0.
    EXPECT_TRUE(tree.DeleteItem(root));
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(ControlsTest, ComboAndListBoxStringsIntoCString)
{
    // Deliberately out of order, so that the sorted combo box and the unsorted list box give
    // different results.
    const wchar_t* added[] = {L"b同期", L"a共有", L"c履歴"};

    CComboBox combo;  // sorted
    combo = m_dialog.GetDlgItem(IDC_COMBO);
    for (const wchar_t* text : added)
        combo.AddString(text);
    CListBox listBox;  // in the order given
    listBox = m_dialog.GetDlgItem(IDC_LISTBOX);
    for (const wchar_t* text : added)
        listBox.AddString(text);
    // Goes in front and shifts the other three to indexes 1 to 3.
    EXPECT_EQ(listBox.InsertString(0, kLongText), 0);

    const wchar_t* inCombo[] = {L"a共有", L"b同期", L"c履歴"};
    ASSERT_EQ(combo.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        CString text;
        EXPECT_EQ(combo.GetLBText(i, text), static_cast<int>(wcslen(inCombo[i])));
        EXPECT_EQ(text, inCombo[i]);
    }
    const CString inList[] = {kLongText, L"b同期", L"a共有", L"c履歴"};
    ASSERT_EQ(listBox.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CString text;
        EXPECT_EQ(listBox.GetText(i, text), inList[i].GetLength());
        EXPECT_EQ(text, inList[i]);
    }

    // Index 7 is past the end of both controls. Unlike the list view, these readers report failure
    // with an error code, but they empty the string all the same.
    CString missing = L"stale";
    EXPECT_EQ(combo.GetLBText(7, missing), CB_ERR);
    EXPECT_TRUE(missing.IsEmpty());
    missing = L"stale";
    EXPECT_EQ(listBox.GetText(7, missing), LB_ERR);
    EXPECT_TRUE(missing.IsEmpty());

    // A start index of -1 searches from the top. The result is 1 because sorting put the b entry
    // second.
    EXPECT_EQ(combo.FindStringExact(-1, L"B同期"), 1) << "whole text, any case";
    EXPECT_EQ(listBox.FindStringExact(-1, L"c履歴"), 3);
    int data = 0;
    combo.SetItemData(2, reinterpret_cast<DWORD_PTR>(&data));
    EXPECT_EQ(combo.GetItemData(2), reinterpret_cast<DWORD_PTR>(&data));
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(listBox.SetCurSel(1), 1);
    EXPECT_EQ(listBox.GetCurSel(), 1);
}

TEST_F(ControlsTest, WindowTextIntoCString)
{
    // Covers an empty text, a short one and one of 900 characters, three times kLongText.
    const CString cases[] = {L"", L"テキスト", kLongText + kLongText + kLongText};
    CEdit edit;
    edit = m_dialog.GetDlgItem(IDC_EDIT);
    for (const CString& expected : cases) {
        edit.SetWindowText(expected);
        // For the empty case this proves that the reader clears the string instead of leaving it
        // untouched.
        CString text = L"stale";
        EXPECT_EQ(edit.GetWindowText(text), expected.GetLength());
        EXPECT_EQ(text, expected);
        text = L"stale";
        EXPECT_EQ(m_dialog.GetDlgItemText(IDC_EDIT, text), static_cast<UINT>(expected.GetLength()));
        EXPECT_EQ(text, expected);
    }

    edit.SetWindowText(L"あいうえお");
    // The end is exclusive: 1 to 3 selects the second and third characters.
    edit.SetSel(1, 3);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    // Unequal margins, so that a swap of left and right would show.
    edit.SetMargins(5, 7);
    UINT left = 0, right = 0;
    edit.GetMargins(left, right);
    EXPECT_EQ(left, 5u);
    EXPECT_EQ(right, 7u);
}

} // namespace
