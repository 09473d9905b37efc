// CSimpleArray: the platform's small growable array (a pointer, a size and a capacity).
//
// The capacity doubles when full (1 when it was 0). Storage is raw memory from the process heap;
// elements are copy- or move-constructed into place and destroyed when removed, so they need not
// be bitwise movable. An index outside the size raises the structured exception
// EXCEPTION_ARRAY_BOUNDS_EXCEEDED, as the platform does (it is not a C++ exception and ends the
// process unless a structured handler catches it).
#pragma once

#include "atlcore.h"

#include <cstdint>
#include <new>
#include <utility>

namespace ATL {

template <class T>
class CSimpleArrayEqualHelper {
public:
    static bool IsEqual(const T& t1, const T& t2) { return t1 == t2; }
};

template <class T, class TEqual = CSimpleArrayEqualHelper<T>>
class CSimpleArray {
public:
    CSimpleArray() : m_aT(nullptr), m_nSize(0), m_nAllocSize(0) {}
    CSimpleArray(const CSimpleArray& src) : CSimpleArray() { CopyFrom(src); }
    CSimpleArray& operator=(const CSimpleArray& src)
    {
        if (this != &src) {
            RemoveAll();
            CopyFrom(src);
        }
        return *this;
    }
    ~CSimpleArray() { RemoveAll(); }

    int GetSize() const { return m_nSize; }
    T* GetData() const { return m_aT; }

    // FALSE when the memory cannot be had; the array is then unchanged.
    BOOL Add(const T& t)
    {
        if (m_nSize == m_nAllocSize) {
            if (&t >= m_aT && &t < m_aT + m_nSize) {  // an element of this array: copy it first
                const T copy(t);
                return Add(copy);
            }
            if (!Grow()) return FALSE;
        }
        new (m_aT + m_nSize) T(t);
        ++m_nSize;
        return TRUE;
    }

    BOOL Remove(const T& t)
    {
        const int nIndex = Find(t);
        return nIndex == -1 ? FALSE : RemoveAt(nIndex);
    }

    BOOL RemoveAt(int nIndex)
    {
        if (nIndex < 0 || nIndex >= m_nSize) return FALSE;
        for (int i = nIndex; i + 1 < m_nSize; ++i) m_aT[i] = std::move(m_aT[i + 1]);
        m_aT[m_nSize - 1].~T();
        --m_nSize;
        return TRUE;
    }

    void RemoveAll()
    {
        for (int i = 0; i < m_nSize; ++i) m_aT[i].~T();
        if (m_aT) ::HeapFree(::GetProcessHeap(), 0, m_aT);
        m_aT = nullptr;
        m_nSize = 0;
        m_nAllocSize = 0;
    }

    BOOL SetAtIndex(int nIndex, const T& t)
    {
        if (nIndex < 0 || nIndex >= m_nSize) return FALSE;
        m_aT[nIndex] = t;
        return TRUE;
    }

    int Find(const T& t) const
    {
        for (int i = 0; i < m_nSize; ++i) {
            if (TEqual::IsEqual(m_aT[i], t)) return i;
        }
        return -1;
    }

    T& operator[](int nIndex)
    {
        CheckIndex(nIndex);
        return m_aT[nIndex];
    }
    const T& operator[](int nIndex) const
    {
        CheckIndex(nIndex);
        return m_aT[nIndex];
    }

    T* m_aT;
    int m_nSize;
    int m_nAllocSize;

private:
    void CheckIndex(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            ::RaiseException(static_cast<DWORD>(EXCEPTION_ARRAY_BOUNDS_EXCEEDED), EXCEPTION_NONCONTINUABLE, 0,
                             nullptr);
    }

    bool Grow()
    {
        const int nNewAllocSize = m_nAllocSize == 0 ? 1 : m_nSize * 2;
        if (nNewAllocSize <= m_nAllocSize || static_cast<size_t>(nNewAllocSize) > SIZE_MAX / sizeof(T)) return false;
        T* aNew = static_cast<T*>(::HeapAlloc(::GetProcessHeap(), 0, static_cast<size_t>(nNewAllocSize) * sizeof(T)));
        if (!aNew) return false;
        for (int i = 0; i < m_nSize; ++i) {
            new (aNew + i) T(std::move(m_aT[i]));
            m_aT[i].~T();
        }
        if (m_aT) ::HeapFree(::GetProcessHeap(), 0, m_aT);
        m_aT = aNew;
        m_nAllocSize = nNewAllocSize;
        return true;
    }

    void CopyFrom(const CSimpleArray& src)
    {
        for (int i = 0; i < src.m_nSize; ++i) Add(src.m_aT[i]);
    }
};

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
