// RegistryRecord: reading, checking, building and storing the records of the key/value tree.
#include "registry_record.h"

#include <cstdio>
#include <cstring>

#include "engine/kr_engine.h"

namespace keyreg {

// Writes exactly 8 bytes and no NUL, so out is not a C string. Zero padding to a fixed width makes
// the byte order of the keys follow the ids: 26 gives "0000001A".
void MakeIdKey(DWORD id, unsigned char* out)
{
    char text[9];
    snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(id));
    memcpy(out, text, kIdKeyLength);
}

// Fills all 248 bytes of out without a NUL. A null name counts as empty, and names that agree in
// their first 239 bytes share one key.
void MakeMemberKey(DWORD parent, char kind, const char* name, unsigned char* out)
{
    char text[9];
    snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(parent));
    memcpy(out, text, 8);
    out[8] = static_cast<unsigned char>(kind);
    size_t n = name ? strlen(name) : 0;
    if (n > static_cast<size_t>(kMemberNameLength))
        n = kMemberNameLength;
    // Blanks go in before the name, so a short name leaves no undefined bytes in a key that is
    // later compared over its full length.
    memset(out + 9, ' ', kMemberNameLength);
    if (n)
        memcpy(out + 9, name, n);
}

// Lowercase digits are refused, matching the uppercase that MakeIdKey writes. On failure value is
// left untouched.
bool ParseHex8(const unsigned char* digits, DWORD* value)
{
    DWORD v = 0;
    for (int i = 0; i < 8; ++i) {
        unsigned char c = digits[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *value = v;
    return true;
}

}  // namespace keyreg

namespace {

DWORD Load32(const char* p)
{
    // Unsigned bytes keep values above 0x7F from sign-extending into the higher bytes. Reading
    // bytewise also allows the unaligned offsets that follow a name of arbitrary length.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<DWORD>(u[0]) | (static_cast<DWORD>(u[1]) << 8) | (static_cast<DWORD>(u[2]) << 16) |
           (static_cast<DWORD>(u[3]) << 24);
}

void Store32(char* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void ThrowEngine()
{
    throw new CKRAbnormal();
}

[[noreturn]] void ThrowDamaged()
{
    // The mismatch was found here and not by an engine call, so the code is passed explicitly
    // instead of being read from the engine state.
    throw new CKRAbnormal(kr::kErrNotRecord, 0);
}

}  // namespace

RegistryRecord::~RegistryRecord()
{
    // Frees a lock still held when an exception unwinds past the record.
    if (m_locked)
        kr::LockRecord(m_dataFile, m_position, 0);
}

DWORD RegistryRecord::Parent() const { return Load32(m_buffer.data() + 1); }

// Relies on the name's NUL being in the buffer, which Check or Build ensures. For the name "Port"
// the number starts at 5 + 4 + 1 = 10.
DWORD RegistryRecord::Number() const { return Load32(m_buffer.data() + 5 + strlen(Name()) + 1); }

const char* RegistryRecord::Text() const { return m_buffer.data() + 5 + strlen(Name()) + 1; }

// The record's own structure: a known kind, the name's NUL inside the record, and the length
// its kind implies (a text's NUL as the last byte).
void RegistryRecord::Check(const char*) const
{
    // Six bytes are the kind, the parent id and the NUL of an empty name. This test also keeps
    // m_length - 5 below from wrapping around.
    if (m_length < 6)
        ThrowDamaged();
    char kind = m_buffer[0];
    if (kind != 'K' && kind != 'S' && kind != 'I')
        ThrowDamaged();
    const char* nameEnd = static_cast<const char*>(memchr(m_buffer.data() + 5, 0, m_length - 5));
    if (!nameEnd)
        ThrowDamaged();
    size_t afterName = static_cast<size_t>(nameEnd - m_buffer.data()) + 1;
    if (kind == 'S') {
        // The first NUL of the text must be the record's last byte. Name "ab" with text "xyz"
        // gives afterName 8, length 12 and the NUL at 11.
        if (afterName >= m_length || memchr(m_buffer.data() + afterName, 0, m_length - afterName) !=
                                         m_buffer.data() + m_length - 1)
            ThrowDamaged();
    } else if (afterName + 4 != m_length) {
        ThrowDamaged();
    }
}

void RegistryRecord::ReadAt(uint32_t position, bool lock)
{
    m_position = position;
    m_length = kr::VariableRecordLength(m_dataFile, position);
    if (m_length == 0)
        ThrowEngine();
    m_buffer.assign(m_length + 1, 0);
    if (lock) {
        if (kr::LockRecord(m_dataFile, position, 3))
            ThrowEngine();
        // Set before the read, so that the destructor frees the lock if the read or Check throws.
        m_locked = true;
    }
    if (kr::ReadVariableRecord(m_dataFile, position, m_buffer.data(), m_length))
        ThrowEngine();
    Check("record");
}

void RegistryRecord::ReadByName(int memberFile, DWORD parent, char kind, LPCSTR name, bool lock)
{
    unsigned char key[keyreg::kMemberKeyLength];
    keyreg::MakeMemberKey(parent, kind, name, key);
    uint32_t position = kr::FindKey(memberFile, key);
    if (!position) {
        // Position 0 stands for both an absent key and a failed lookup; the engine's error code
        // tells them apart.
        if (kr::EngineError() == 0)
            throw new ObjectNotFound(name);
        ThrowEngine();
    }
    ReadAt(position, lock);
    unsigned char stored[keyreg::kMemberKeyLength];
    // Rebuilding the key from the record applies the same padding and cut to both sides, so a name
    // over 239 bytes still matches.
    keyreg::MakeMemberKey(Parent(), Kind(), Name(), stored);
    if (memcmp(stored, key, sizeof key) != 0)
        ThrowDamaged();   // the index points to a record of another name
}

void RegistryRecord::ReadKeyByName(int memberFile, int idFile, DWORD parent, LPCSTR name)
{
    ReadByName(memberFile, parent, 'K', name, false);
    unsigned char key[keyreg::kIdKeyLength];
    keyreg::MakeIdKey(Number(), key);
    const uint32_t position = kr::FindKey(idFile, key);
    if (!position && kr::EngineError() != 0)
        ThrowEngine();
    // An id absent from the index gives position 0, which also differs from m_position and counts
    // as damage.
    if (position != m_position)
        ThrowDamaged();
}

void RegistryRecord::ReadById(int idFile, DWORD id, bool lock)
{
    unsigned char key[keyreg::kIdKeyLength];
    keyreg::MakeIdKey(id, key);
    uint32_t position = kr::FindKey(idFile, key);
    if (!position) {
        if (kr::EngineError() == 0) {
            char text[16];
            snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(id));
            throw new ObjectNotFound(text);
        }
        ThrowEngine();
    }
    ReadAt(position, lock);
    // The kind is tested first because Number() on a short text record could read beyond the
    // buffer.
    if (Kind() != 'K' || Number() != id)
        ThrowDamaged();
}

void RegistryRecord::Build(char kind, DWORD parent, LPCSTR name, DWORD number, LPCSTR text)
{
    size_t nameLen = name ? strlen(name) : 0;
    size_t textLen = text ? strlen(text) : 0;
    size_t length = 5 + nameLen + 1 + (kind == 'S' ? textLen + 1 : 4);
    // The zero fill supplies the NULs after the name and the text, which are therefore not written
    // separately below.
    m_buffer.assign(length + 1, 0);
    m_buffer[0] = kind;
    Store32(m_buffer.data() + 1, parent);
    if (nameLen)
        memcpy(m_buffer.data() + 5, name, nameLen);
    char* payload = m_buffer.data() + 5 + nameLen + 1;
    if (kind == 'S') {
        if (textLen)
            memcpy(payload, text, textLen);
    } else {
        Store32(payload, number);
    }
    m_length = static_cast<uint32_t>(length);
}

void RegistryRecord::Reserve()
{
    // Needs the length set by Build, and must precede Write, which stores at the position obtained
    // here.
    m_position = kr::NewVariableRecord(m_dataFile, m_length);
    if (!m_position)
        ThrowEngine();
    if (kr::LockRecord(m_dataFile, m_position, 3))
        ThrowEngine();
    m_locked = true;
}

void RegistryRecord::Write()
{
    if (kr::WriteVariableRecord(m_dataFile, m_position, m_buffer.data(), m_length)) {
        // Created before Unlock because its constructor reads the engine's error codes, which the
        // unlocking call could replace.
        CKRAbnormal* e = new CKRAbnormal();
        Unlock();
        throw e;
    }
}

void RegistryRecord::Release()
{
    if (kr::ReleaseVariableRecord(m_dataFile, m_position))
        ThrowEngine();
}

void RegistryRecord::Unlock()
{
    // The flag makes a repeated call, or the destructor after this one, do nothing.
    if (m_locked) {
        kr::LockRecord(m_dataFile, m_position, 0);
        m_locked = false;
    }
}
