// Helpers of the record tree's tests: readable strings in failure output, and a thread with a
// stack of a chosen size for the tests of deep trees.
#pragma once

#include "logtestsupport.h"
#include "platform/atltest.h"
#include "recordtree/recordtree.h"

#include <windows.h>

#include <malloc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace recordtest {

// Runs fn on a new thread with only about cbBudget bytes of stack left for it, and waits. The
// thread gets the usual 1 MiB (Wine gives no thread less) and the rest is used up before fn runs.
// A stack overflow ends the whole test program, which fails the test.
inline void RunWithStack(SIZE_T cbBudget, const std::function<void()>& fn)
{
    constexpr SIZE_T kThreadStack = 1024 * 1024;
    constexpr SIZE_T kGuardSlack = 64 * 1024;  // guard pages and the frames of this helper
    struct Call {
        const std::function<void()>* fn;
        SIZE_T cbBudget;
        static DWORD WINAPI Run(LPVOID p)
        {
            const Call* call = static_cast<const Call*>(p);
            MEMORY_BASIC_INFORMATION stack = {};
            VirtualQuery(&stack, &stack, sizeof stack);
            const SIZE_T left = reinterpret_cast<const char*>(&stack) - static_cast<const char*>(stack.AllocationBase);
            if (left > call->cbBudget + kGuardSlack) {
                volatile char* used = static_cast<volatile char*>(alloca(left - call->cbBudget - kGuardSlack));
                used[0] = 0;
            }
            (*call->fn)();
            return 0;
        }
    };
    Call call{&fn, cbBudget};
    HANDLE thread = CreateThread(nullptr, kThreadStack, Call::Run, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

// A chain of nDepth nodes: the root, its child, that child's child and so on, each named name.
inline CRecordTree Chain(int nDepth, LPCWSTR szName)
{
    CRecordTree root(szName);
    CRecordTree* node = &root;
    for (int i = 1; i < nDepth; ++i)
        node = &node->AddChild(szName);
    return root;
}

inline int ChainDepth(const CRecordTree& tree)
{
    int depth = 1;
    for (const CRecordTree* node = &tree; node->GetChildCount() > 0; node = &node->GetChild(0))
        ++depth;
    return depth;
}

// The items as "key=value" in list order.
inline std::vector<std::wstring> Items(const CRecordTree& tree)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < tree.GetItemCount(); ++i)
        items.push_back(std::wstring(tree.GetItem(i).Key) + L"=" + std::wstring(tree.GetItem(i).Value));
    return items;
}

// A tree in one line, for comparisons: name, attributes, items, then the children in brackets.
inline std::wstring Dump(const CRecordTree& tree)
{
    std::wstring text = std::wstring(tree.GetName()) + L"(";
    for (CRecordTree::AttrIterator it = tree.AttrBegin(); it != tree.AttrEnd(); ++it)
        text += L"@" + std::wstring(it->first) + L"=" + std::wstring(it->second) + L" ";
    for (const std::wstring& item : Items(tree))
        text += item + L" ";
    for (int i = 0; i < tree.GetChildCount(); ++i)
        text += L"[" + Dump(tree.GetChild(i)) + L"]";
    return text + L")";
}

// Reading each text into a tree that already holds something fails and leaves the tree as it was.
inline void ExpectRefusedUntouched(HRESULT (*read)(CRecordTree&, LPCWSTR), const std::vector<std::wstring>& texts)
{
    for (const std::wstring& text : texts) {
        CRecordTree tree(L"keep");
        tree.AddItem(L"k", L"v");
        EXPECT_EQ(E_FAIL, read(tree, text.c_str())) << logtest::Utf8(text.substr(0, 40).c_str());
        EXPECT_EQ(L"keep(k=v )", Dump(tree));
    }
}

}  // namespace recordtest
