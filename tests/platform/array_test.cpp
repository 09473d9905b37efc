// CSimpleArray with elements that own memory (CString).
#include "atltest.h"

#include <atlbase.h>
#include <atlstr.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the elements into a vector, so that one comparison checks size, order and content.
std::vector<CString> Items(const CSimpleArray<CString>& array)
{
    std::vector<CString> items;
    for (int i = 0; i < array.GetSize(); ++i) items.push_back(array[i]);
    return items;
}

TEST(CSimpleArray, GrowsByDoublingAndKeepsElements)
{
    CSimpleArray<CString> array;
    std::vector<int> capacities;
    std::vector<CString> expected;
    for (int i = 0; i < 9; ++i) {
        CString item;
        item.Format(L"項目%d", i);
        ASSERT_TRUE(array.Add(item));
        expected.push_back(item);
        capacities.push_back(array.m_nAllocSize);
    }
    // Room grows only when an Add finds the array full: the fifth element takes it from 4 to 8,
    // the ninth from 8 to 16.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(Items(array), expected);

    // Adding one of its own elements while full.
    CSimpleArray<CString> full;
    full.Add(L"a");
    full.Add(L"b");
    ASSERT_EQ(full.GetSize(), full.m_nAllocSize);
    // The argument refers to an element in the block that this Add has to replace, so its value
    // must survive the move to the larger one.
    ASSERT_TRUE(full.Add(full[0]));
    EXPECT_EQ(Items(full), (std::vector<CString>{L"a", L"b", L"a"}));
}

TEST(CSimpleArray, FindRemoveSetAndCopy)
{
    CSimpleArray<CString> array;
    for (const wchar_t* item : {L"a", L"b", L"c", L"b"}) array.Add(item);

    EXPECT_EQ(array.Find(L"b"), 1);
    EXPECT_EQ(array.Find(L"x"), -1);
    EXPECT_TRUE(array.Remove(L"b"));  // the first match only
    EXPECT_EQ(Items(array), (std::vector<CString>{L"a", L"c", L"b"}));
    // Three elements are left, so index 3 is one past the end.
    EXPECT_FALSE(array.RemoveAt(3));
    EXPECT_TRUE(array.RemoveAt(0));
    // After the removal the array is c, b; index 1 turns b into z.
    EXPECT_TRUE(array.SetAtIndex(1, L"z"));
    EXPECT_FALSE(array.SetAtIndex(-1, L"z"));
    EXPECT_EQ(Items(array), (std::vector<CString>{L"c", L"z"}));

    CSimpleArray<CString> copy(array);
    // Changing the copy must leave the source alone.
    copy[0] = L"changed";
    EXPECT_EQ(array[0], L"c");
    copy = array;
    EXPECT_EQ(Items(copy), Items(array));

    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    // RemoveAll gives up the block as well as the elements.
    EXPECT_EQ(array.GetData(), nullptr);
}

}  // namespace
