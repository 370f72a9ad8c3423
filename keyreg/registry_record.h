// The in-memory form of one record of the key/value tree and the two index keys that point to it
// (layout in docs/keyreg-format.md section 5).
//
// Record: kind ('K' key, 'S' string value, 'I' integer value), parent id (4), name and NUL, then
// the payload: a key's own id (4), an integer (4), or a text and NUL. Id key: "%08X" of a key's
// id. Member key: "%08X" of the parent id, the kind, the name blank-padded or cut to 239 bytes.
//
// Records read from the data file are checked before use: the kind, the terminators inside the
// record, the length that its kind implies, and that the record is the one its index key names
// (parent, kind and name, or the id). A record that fails is reported as the engine's error 158
// through CKRAbnormal, never read past.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "registry_errors.h"

namespace keyreg {

constexpr int kIdKeyLength = 8;
constexpr int kMemberKeyLength = 248;
constexpr int kMemberNameLength = 239;
constexpr DWORD kNoParent = 0xFFFFFFFFu;
constexpr const char* kCounterName = "_.Next Id Value";

void MakeIdKey(DWORD id, unsigned char* out);
void MakeMemberKey(DWORD parent, char kind, const char* name, unsigned char* out);
// The id of 8 hexadecimal digits; false when they are not.
bool ParseHex8(const unsigned char* digits, DWORD* value);

}  // namespace keyreg

class RegistryRecord
{
public:
    explicit RegistryRecord(int dataFile) : m_dataFile(dataFile) {}
    ~RegistryRecord();
    RegistryRecord(const RegistryRecord&) = delete;
    RegistryRecord& operator=(const RegistryRecord&) = delete;

    // Reads the record a member key or an id key points to; lock asks the engine to lock it for
    // update. Throws ObjectNotFound when the key is absent, CKRAbnormal when the engine fails or
    // the record does not match its key.
    void ReadByName(int memberFile, DWORD parent, char kind, LPCSTR name, bool lock);
    void ReadById(int idFile, DWORD id, bool lock);
    // Reads a key by name and checks that its id leads back to this record through the id index
    // (a key record carrying another key's id would make that key its own ancestor).
    void ReadKeyByName(int memberFile, int idFile, DWORD parent, LPCSTR name);

    // Builds a record in the buffer (position unchanged).
    void Build(char kind, DWORD parent, LPCSTR name, DWORD number, LPCSTR text);

    void Reserve();     // new space of the record's length: m_position
    void Write();       // writes the buffer at m_position
    void Release();     // gives the record's space back
    void Unlock();      // frees the record's lock (kept after a failed write)

    char Kind() const { return m_buffer[0]; }
    DWORD Parent() const;
    const char* Name() const { return m_buffer.data() + 5; }
    DWORD Number() const;               // 'K': the id; 'I': the value
    const char* Text() const;           // 'S': the text
    const char* Data() const { return m_buffer.data(); }   // the record's m_length bytes

    uint32_t m_position = 0;
    uint32_t m_length = 0;

private:
    void ReadAt(uint32_t position, bool lock);
    void Check(const char* what) const;

    int m_dataFile;
    bool m_locked = false;
    std::vector<char> m_buffer;
};
