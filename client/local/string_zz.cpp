// StringZZ (see string_zz.h).
#include "string_zz.h"

#include <cstring>

// Adding builds a whole new block, swaps it in and derives the index from it again, so pointers
// got from GetAt or GetBlock hold only until the next successful Add or Reset.
IMPLEMENT_DYNCREATE(StringZZ, CObject)

void StringZZ::Reset()
{
    m_block.assign(2, '\0');
    m_index.clear();
    m_length = 0;
}

int StringZZ::Add(const char* text)
{
    if (text == nullptr)
        return -1;
    return Add(text, static_cast<int>(std::strlen(text)));
}

int StringZZ::Add(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return -1;
    // The strings joined by NULs, the new one last, then the closing pair of NULs.
    std::vector<char> block(m_block.begin(), m_block.begin() + m_length);
    if (m_length > 0)
        block.push_back('\0');
    block.insert(block.end(), text, text + length);
    m_length = static_cast<int>(block.size());
    block.push_back('\0');
    block.push_back('\0');
    m_block.swap(block);
    RebuildIndex();
    return GetCount() - 1;
}

void StringZZ::RebuildIndex()
{
    m_index.clear();
    // The index points into m_block, so this must run after the swap. With "ab" and "c", m_length
    // is 4: offsets 0 and 3 are indexed, and 5 ends the loop.
    for (int offset = 0; offset < m_length;) {
        const char* string = m_block.data() + offset;
        m_index.push_back(string);
        offset += static_cast<int>(std::strlen(string)) + 1;
    }
}

int StringZZ::ListSize(const char* list)
{
    if (list == nullptr || list[0] == '\0')
        return 1;
    int size = 0;
    // Each step lands on the next string's start; "a", "bc" gives 2, then 5, and the final NUL
    // makes 6.
    while (list[size] != '\0')
        size += static_cast<int>(std::strlen(list + size)) + 1;
    return size + 1;
}

int StringZZ::CopyList(char* destination, const char* list)
{
    const int size = ListSize(list);
    // A null list has no byte to copy, so the single NUL is written directly.
    if (list == nullptr || list[0] == '\0')
        destination[0] = '\0';
    else
        std::memcpy(destination, list, static_cast<size_t>(size));
    return size;
}
