// StringZZ: a list of strings kept as one block, each string followed by a NUL and the block
// ended by one more NUL (an empty list is two NULs): the form the shell's file operations take.
#pragma once

#include <vector>

#include "framework/object.h"

class StringZZ : public CObject
{
    DECLARE_DYNCREATE(StringZZ)
public:
    StringZZ() { Reset(); }
    StringZZ(const StringZZ&) = delete;
    StringZZ& operator=(const StringZZ&) = delete;

    void Reset();
    // The index of the added string; -1 for a null text or a length of 0 (nothing changes).
    int Add(const char* text);
    int Add(const char* text, int length);

    int GetCount() const { return static_cast<int>(m_index.size()); }
    const char* GetAt(int index) const { return m_index[static_cast<size_t>(index)]; }
    // Bytes of the strings and the NULs that separate them, without the closing pair.
    int GetLength() const { return m_length; }
    const char* GetBlock() const { return m_block.data(); }
    int GetBlockSize() const { return static_cast<int>(m_block.size()); }

    // Copies a double-NUL list (every string with its NUL, then the final NUL; an empty list
    // copies one NUL) to destination; the bytes written.
    static int CopyList(char* destination, const char* list);
    // The bytes CopyList writes for the list.
    static int ListSize(const char* list);

private:
    void RebuildIndex();

    std::vector<char> m_block;
    std::vector<const char*> m_index;
    int m_length = 0;
};
