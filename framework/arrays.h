// Growable arrays: the CArray template and the framework's named arrays
// (pointers, objects, double words, strings, bytes, words, unsigned ints).
//
// Elements live in one contiguous block (GetData) that is reallocated as the
// array grows. When no growth step was given (SetSize's nGrowBy), the block
// grows by one eighth of the current size, at least 4 and at most 1024
// elements, or straight to the requested size when that is larger; the first
// allocation is exactly the requested size and shrinking to 0 frees the block.
// Some stored structures were sized by that rule, so it is kept exactly
// (AfxArrayNewCapacity computes it for arrays that manage their own storage).
//
// New elements are value-initialised (0 for numbers and pointers, empty
// strings, default-constructed records) and dropped elements are destroyed.
// An index outside the array throws CInvalidArgException instead of touching
// memory outside the block.
#pragma once

#include <windows.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cstring.h"
#include "exceptions.h"
#include "object.h"

// The growth step for an array of nSize elements: nGrowBy when positive, else
// nSize / 8 kept within 4 to 1024.
INT_PTR AfxArrayGrowStep(INT_PTR nSize, INT_PTR nGrowBy);

// The capacity an array with nSize elements and capacity nMaxSize allocates
// to hold nNewSize elements (nMaxSize when they already fit; nNewSize when
// nothing is allocated yet).
INT_PTR AfxArrayNewCapacity(INT_PTR nSize, INT_PTR nMaxSize, INT_PTR nGrowBy, INT_PTR nNewSize);

// A growable array of TYPE, passed in and out as ARG_TYPE.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
public:
    CArray() = default;
    CArray(const CArray& other) : CObject(), m_nGrowBy(other.m_nGrowBy) { Copy(other); }
    CArray& operator=(const CArray& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Elements the current block holds before it must grow.
    INT_PTR GetCapacity() const { return m_nMaxSize; }

    // Sets the number of elements; nGrowBy >= 0 also sets the growth step
    // (0 returns to the default rule).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nNewSize == 0) {
            std::vector<TYPE>().swap(m_data);
            m_nMaxSize = 0;
            return;
        }
        try {
            if (nNewSize > m_nMaxSize) {
                INT_PTR nNewMax = AfxArrayNewCapacity(GetSize(), m_nMaxSize, m_nGrowBy, nNewSize);
                m_data.reserve(static_cast<size_t>(nNewMax));
                m_nMaxSize = nNewMax;
            }
            m_data.resize(static_cast<size_t>(nNewSize));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }
    void FreeExtra()
    {
        m_data.shrink_to_fit();
        m_nMaxSize = GetSize();
    }
    void RemoveAll() { SetSize(0); }

    TYPE GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE* GetData() { return m_data.data(); }
    const TYPE* GetData() const { return m_data.data(); }

    // Sets element nIndex, growing the array to nIndex + 1 elements when needed.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (nIndex >= GetSize()) {
            TYPE copy(newElement);  // newElement may refer into this array's block
            SetSize(nIndex + 1);
            m_data[static_cast<size_t>(nIndex)] = std::move(copy);
        } else {
            m_data[static_cast<size_t>(nIndex)] = newElement;
        }
    }
    // Appends one element; returns its index.
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR nIndex = GetSize();
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    // Appends a copy of every element of src; returns the index of the first.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = GetSize();
        if (this == &src) {
            CArray copy(src);
            return Append(copy);
        }
        SetSize(nOldSize + src.GetSize());
        std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin() + nOldSize);
        return nOldSize;
    }
    void Copy(const CArray& src)
    {
        if (this == &src)
            return;
        SetSize(src.GetSize());
        std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin());
    }

    // Inserts nCount copies of newElement before nIndex; an index at or beyond
    // the end first grows the array to nIndex elements.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        if (nCount == 0)
            return;
        TYPE copy(newElement);
        INT_PTR nOldSize = GetSize();
        if (nIndex >= nOldSize) {
            SetSize(nIndex + nCount);
        } else {
            SetSize(nOldSize + nCount);
            std::move_backward(m_data.begin() + nIndex, m_data.begin() + nOldSize, m_data.end());
        }
        std::fill(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount, copy);
    }
    // Inserts every element of pNewArray before nStartIndex.
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (pNewArray == nullptr || pNewArray->GetSize() == 0)
            return;
        CArray copy(*pNewArray);  // pNewArray may be this array
        InsertAt(nStartIndex, copy.m_data[0], copy.GetSize());
        for (INT_PTR i = 1; i < copy.GetSize(); ++i)
            m_data[static_cast<size_t>(nStartIndex + i)] = copy.m_data[static_cast<size_t>(i)];
    }
    // Removes nCount elements from nIndex (cut to the end of the array).
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        Check(nIndex);
        if (nCount < 0)
            AfxThrowInvalidArgException();
        nCount = std::min(nCount, GetSize() - nIndex);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    size_t Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;
};

// Array of untyped pointers; the pointers are not owned.
class CPtrArray : public CArray<void*, void*>
{
    DECLARE_DYNAMIC(CPtrArray)
};

// Array of CObject pointers; the objects are not owned.
class CObArray : public CArray<CObject*, CObject*>
{
    DECLARE_SERIAL(CObArray)
};

// Array of 32-bit unsigned values.
class CDWordArray : public CArray<DWORD, DWORD>
{
    DECLARE_SERIAL(CDWordArray)
};

// Array of strings.
class CStringArray : public CArray<CString, const CString&>
{
    DECLARE_SERIAL(CStringArray)
};

// Array of bytes.
class CByteArray : public CArray<BYTE, BYTE>
{
    DECLARE_SERIAL(CByteArray)
};

// Array of 16-bit unsigned values.
class CWordArray : public CArray<WORD, WORD>
{
    DECLARE_SERIAL(CWordArray)
};

// Array of unsigned ints.
class CUIntArray : public CArray<UINT, UINT>
{
    DECLARE_DYNAMIC(CUIntArray)
};

// A type-safe view of a pointer array (CPtrArray or CObArray) holding TYPE pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAtGrow(nIndex, ptr); }
    INT_PTR Add(TYPE ptr) { return BASE_CLASS::Add(ptr); }
    void InsertAt(INT_PTR nIndex, TYPE ptr, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, ptr, nCount); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
};
