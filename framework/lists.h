// Doubly linked lists: the CList template and the framework's named lists
// (pointers, objects, strings).
//
// Nodes are allocated from blocks of nBlockSize nodes (10 unless given); a
// removed node goes to a free chain and is reused, and the blocks are
// released when the list becomes empty. A POSITION names one node and stays
// valid until that node is removed, so the usual walk that removes the
// element just passed is safe:
//
//     POSITION pos = list.GetHeadPosition();
//     while (pos != nullptr) {
//         POSITION cur = pos;
//         if (ShouldGo(list.GetNext(pos)))
//             list.RemoveAt(cur);
//     }
//
// Asking an empty list for its head or tail, or passing a null position,
// throws CInvalidArgException.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
#include <vector>

#include "cstring.h"
#include "exceptions.h"
#include "object.h"
#include "position.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject
{
    struct Node
    {
        Node* pNext;
        Node* pPrev;
        alignas(TYPE) unsigned char storage[sizeof(TYPE)];
        TYPE& data() { return *std::launder(reinterpret_cast<TYPE*>(storage)); }
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pHead)->data(); }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data(); }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data(); }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data(); }

    TYPE RemoveHead()
    {
        Node* p = NonEmpty(m_pHead);
        TYPE value(p->data());
        RemoveAt(ToPosition(p));
        return value;
    }
    TYPE RemoveTail()
    {
        Node* p = NonEmpty(m_pTail);
        TYPE value(p->data());
        RemoveAt(ToPosition(p));
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement)
    {
        Node* p = NewNode(nullptr, m_pHead, newElement);
        if (m_pHead != nullptr)
            m_pHead->pPrev = p;
        else
            m_pTail = p;
        m_pHead = p;
        return ToPosition(p);
    }
    POSITION AddTail(ARG_TYPE newElement)
    {
        Node* p = NewNode(m_pTail, nullptr, newElement);
        if (m_pTail != nullptr)
            m_pTail->pNext = p;
        else
            m_pHead = p;
        m_pTail = p;
        return ToPosition(p);
    }
    // Adds copies of every element of pNewList, keeping their order.
    void AddHead(const CList* pNewList)
    {
        if (pNewList == nullptr)
            return;
        std::vector<TYPE> values = pNewList->Values();
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            AddHead(*it);
    }
    void AddTail(const CList* pNewList)
    {
        if (pNewList == nullptr)
            return;
        for (const TYPE& value : pNewList->Values())
            AddTail(value);
    }

    void RemoveAll()
    {
        for (Node* p = m_pHead; p != nullptr; p = p->pNext)
            p->data().~TYPE();
        m_pHead = m_pTail = m_pFree = nullptr;
        m_nCount = 0;
        m_blocks.clear();
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pTail); }
    // The element at rPosition; rPosition moves to the next (null after the tail).
    TYPE& GetNext(POSITION& rPosition)
    {
        Node* p = FromPosition(rPosition);
        rPosition = ToPosition(p->pNext);
        return p->data();
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        Node* p = FromPosition(rPosition);
        rPosition = ToPosition(p->pNext);
        return p->data();
    }
    // The element at rPosition; rPosition moves to the previous (null before the head).
    TYPE& GetPrev(POSITION& rPosition)
    {
        Node* p = FromPosition(rPosition);
        rPosition = ToPosition(p->pPrev);
        return p->data();
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        Node* p = FromPosition(rPosition);
        rPosition = ToPosition(p->pPrev);
        return p->data();
    }
    TYPE& GetAt(POSITION position) { return FromPosition(position)->data(); }
    const TYPE& GetAt(POSITION position) const { return FromPosition(position)->data(); }
    void SetAt(POSITION pos, ARG_TYPE newElement) { FromPosition(pos)->data() = newElement; }

    void RemoveAt(POSITION position)
    {
        Node* p = FromPosition(position);
        if (p->pPrev != nullptr)
            p->pPrev->pNext = p->pNext;
        else
            m_pHead = p->pNext;
        if (p->pNext != nullptr)
            p->pNext->pPrev = p->pPrev;
        else
            m_pTail = p->pPrev;
        FreeNode(p);
    }

    // Inserts before (after) position; a null position adds at the head (tail).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddHead(newElement);
        Node* old = FromPosition(position);
        Node* p = NewNode(old->pPrev, old, newElement);
        if (old->pPrev != nullptr)
            old->pPrev->pNext = p;
        else
            m_pHead = p;
        old->pPrev = p;
        return ToPosition(p);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddTail(newElement);
        Node* old = FromPosition(position);
        Node* p = NewNode(old, old->pNext, newElement);
        if (old->pNext != nullptr)
            old->pNext->pPrev = p;
        else
            m_pTail = p;
        old->pNext = p;
        return ToPosition(p);
    }

    // The first element equal to searchValue after startAfter (from the head
    // when null); null when none.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        Node* p = startAfter == nullptr ? m_pHead : FromPosition(startAfter)->pNext;
        for (; p != nullptr; p = p->pNext) {
            if (p->data() == searchValue)
                return ToPosition(p);
        }
        return nullptr;
    }
    // The position of the nIndex-th element (0-based); null when out of range.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* p = m_pHead;
        while (nIndex-- > 0)
            p = p->pNext;
        return ToPosition(p);
    }

private:
    static POSITION ToPosition(Node* p) { return reinterpret_cast<POSITION>(p); }
    static Node* FromPosition(POSITION pos)
    {
        if (pos == nullptr || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<Node*>(pos);
    }
    static Node* NonEmpty(Node* p)
    {
        if (p == nullptr)
            AfxThrowInvalidArgException();
        return p;
    }

    std::vector<TYPE> Values() const
    {
        std::vector<TYPE> values;
        for (Node* p = m_pHead; p != nullptr; p = p->pNext)
            values.push_back(p->data());
        return values;
    }

    Node* NewNode(Node* pPrev, Node* pNext, ARG_TYPE value)
    {
        if (m_pFree == nullptr) {
            m_blocks.push_back(std::make_unique<Node[]>(static_cast<size_t>(m_nBlockSize)));
            Node* block = m_blocks.back().get();
            for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
                block[i].pNext = m_pFree;
                m_pFree = &block[i];
            }
        }
        Node* p = m_pFree;
        ::new (static_cast<void*>(p->storage)) TYPE(value);  // may throw: the node stays free
        m_pFree = p->pNext;
        p->pPrev = pPrev;
        p->pNext = pNext;
        ++m_nCount;
        return p;
    }
    void FreeNode(Node* p)
    {
        p->data().~TYPE();
        p->pNext = m_pFree;
        m_pFree = p;
        if (--m_nCount == 0)
            RemoveAll();
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Node* m_pFree = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
};

// List of untyped pointers; the pointers are not owned.
class CPtrList : public CList<void*, void*>
{
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList<void*, void*>(nBlockSize) {}
};

// List of CObject pointers; the objects are not owned.
class CObList : public CList<CObject*, CObject*>
{
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList<CObject*, CObject*>(nBlockSize) {}
};

// List of strings.
class CStringList : public CList<CString, const CString&>
{
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, const CString&>(nBlockSize) {}
};

// A type-safe view of a pointer list (CPtrList or CObList) holding TYPE pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    POSITION AddHead(TYPE p) { return BASE_CLASS::AddHead(p); }
    POSITION AddTail(TYPE p) { return BASE_CLASS::AddTail(p); }
    void SetAt(POSITION pos, TYPE p) { BASE_CLASS::SetAt(pos, p); }
};
