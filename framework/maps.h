// Hash maps: the CMap template and the framework's named maps (string to
// pointer, object or string; pointer to pointer; word to pointer).
//
// A map is a table of buckets (17 unless InitHashTable chose another size),
// each a chain of associations allocated from blocks of nBlockSize (10 unless
// given). Enumeration walks the buckets in order:
//
//     POSITION pos = map.GetStartPosition();
//     while (pos != nullptr) {
//         map.GetNextAssoc(pos, key, value);
//         ...   // removing key here is safe: pos already names the next association
//     }
//
// String keys compare exactly (case matters). Keys hash with HashKey, which a
// program may specialise for its own key types.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "cstring.h"
#include "exceptions.h"
#include "object.h"
#include "position.h"

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    return static_cast<UINT>(((DWORD_PTR)key) >> 4);  // integers and pointers alike
}

template <>
inline UINT HashKey<LPCSTR>(LPCSTR key)
{
    UINT nHash = 0;
    if (key != nullptr) {
        while (*key != '\0')
            nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key++);
    }
    return nHash;
}

template <>
inline UINT HashKey<const CString&>(const CString& key)
{
    return HashKey<LPCSTR>(key);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
    struct Assoc
    {
        Assoc* pNext = nullptr;
        UINT nBucket = 0;
        KEY key{};
        VALUE value{};
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // TRUE and the value when key is in the map; rValue is unchanged otherwise.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const Assoc* p = Find(key);
        if (p == nullptr)
            return FALSE;
        rValue = p->value;
        return TRUE;
    }
    // The value slot for key, made (value-initialised) when key is new.
    VALUE& operator[](ARG_KEY key)
    {
        if (Assoc* p = Find(key))
            return p->value;
        if (m_buckets.empty())
            InitHashTable(m_nHashTableSize);
        UINT nBucket = HashKey<ARG_KEY>(key) % static_cast<UINT>(m_buckets.size());
        Assoc* p = NewAssoc();
        p->key = key;
        p->nBucket = nBucket;
        p->pNext = m_buckets[nBucket];
        m_buckets[nBucket] = p;
        return p->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    // Removes key; FALSE when it was not there.
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT nBucket = HashKey<ARG_KEY>(key) % static_cast<UINT>(m_buckets.size());
        for (Assoc** pp = &m_buckets[nBucket]; *pp != nullptr; pp = &(*pp)->pNext) {
            if ((*pp)->key == key) {
                Assoc* p = *pp;
                *pp = p->pNext;
                FreeAssoc(p);
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        m_buckets.clear();
        m_blocks.clear();
        m_pFree = nullptr;
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // Fills key and value of the association at rNextPosition and moves it to
    // the next association (null after the last).
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        Assoc* p;
        if (rNextPosition == BEFORE_START_POSITION)
            p = FirstFrom(0);
        else
            p = reinterpret_cast<Assoc*>(rNextPosition);
        if (p == nullptr)
            AfxThrowInvalidArgException();
        Assoc* next = p->pNext != nullptr ? p->pNext : FirstFrom(p->nBucket + 1);
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = p->key;
        rValue = p->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the bucket count (a prime about 20% above the expected count works
    // best); an existing table keeps its associations in the new one.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        if (nHashSize == 0)
            nHashSize = 17;
        m_nHashTableSize = nHashSize;
        if (!bAllocNow && m_nCount == 0) {
            m_buckets.clear();
            return;
        }
        std::vector<Assoc*> old;
        old.swap(m_buckets);
        m_buckets.assign(nHashSize, nullptr);
        for (Assoc* head : old) {
            while (head != nullptr) {
                Assoc* p = head;
                head = head->pNext;
                p->nBucket = HashKey<ARG_KEY>(p->key) % nHashSize;
                p->pNext = m_buckets[p->nBucket];
                m_buckets[p->nBucket] = p;
            }
        }
    }

private:
    Assoc* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        UINT nBucket = HashKey<ARG_KEY>(key) % static_cast<UINT>(m_buckets.size());
        for (Assoc* p = m_buckets[nBucket]; p != nullptr; p = p->pNext) {
            if (p->key == key)
                return p;
        }
        return nullptr;
    }
    Assoc* FirstFrom(UINT nBucket) const
    {
        for (; nBucket < m_buckets.size(); ++nBucket) {
            if (m_buckets[nBucket] != nullptr)
                return m_buckets[nBucket];
        }
        return nullptr;
    }
    Assoc* NewAssoc()
    {
        if (m_pFree == nullptr) {
            m_blocks.push_back(std::make_unique<Assoc[]>(static_cast<size_t>(m_nBlockSize)));
            Assoc* block = m_blocks.back().get();
            for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
                block[i].pNext = m_pFree;
                m_pFree = &block[i];
            }
        }
        Assoc* p = m_pFree;
        m_pFree = p->pNext;
        p->pNext = nullptr;
        ++m_nCount;
        return p;
    }
    void FreeAssoc(Assoc* p)
    {
        // Reset the slot so that a freed association holds no resources.
        p->key = KEY{};
        p->value = VALUE{};
        p->pNext = m_pFree;
        m_pFree = p;
        if (--m_nCount == 0)
            RemoveAll();
    }

    std::vector<Assoc*> m_buckets;
    std::vector<std::unique_ptr<Assoc[]>> m_blocks;
    Assoc* m_pFree = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
    UINT m_nHashTableSize = 17;
};

// String to untyped pointer; the pointers are not owned.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// String to CObject pointer; the objects are not owned.
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// String to string.
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR>
{
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// Pointer to pointer; neither is owned.
class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// 16-bit value to pointer; the pointers are not owned.
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
