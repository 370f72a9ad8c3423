// CKeyRegistryEnumerator: the children of a key, stepping through the member index from a cursor
// that always moves on (the engine never hands out a key behind it).
#include "key_registry.h"

#include <cstring>

#include "engine/kr_engine.h"
#include "registry_record.h"
#include "registry_state.h"

CKeyRegistryEnumerator::CKeyRegistryEnumerator(const CKeyRegistryKey& key, char kind)
    : m_key(key), m_kind(kind), m_lastKind(0), m_started(false)
{
    keyreg::MakeMemberKey(key.GetId(), kind == '*' ? ' ' : kind, "", m_cursor);
}

int CKeyRegistryEnumerator::Next(CString& name)
{
    CKeyRegistry* owner = m_key.m_owner;
    // The handle's error flag tells that an earlier operation on it failed (a value not found);
    // its id still names the key, so its children are listed all the same.
    if (!owner || !owner->IsOpen())
        return 0;
    unsigned char found[keyreg::kMemberKeyLength];
    // The first step also takes a child whose member key equals the cursor (a value with an
    // empty name); later steps move strictly past the last key seen.
    uint32_t pos = m_started ? kr::FindGreaterKey(owner->GetMemberFile(), m_cursor, found)
                             : kr::FindGreaterOrEqualKey(owner->GetMemberFile(), m_cursor, found);
    m_started = true;
    if (!pos) {
        if (kr::EngineError())
            keyreg::SetLastError(kr::EngineError());
        return 0;
    }
    memcpy(m_cursor, found, sizeof m_cursor);
    unsigned char idDigits[keyreg::kIdKeyLength];
    keyreg::MakeIdKey(m_key.GetId(), idDigits);
    if (memcmp(found, idDigits, 8) != 0)
        return 0;
    int n = keyreg::kMemberNameLength;
    while (n > 0 && found[9 + n - 1] == ' ')
        --n;
    m_lastKind = static_cast<char>(found[8]);
    if (m_kind != '*' && m_lastKind != m_kind)
        return 0;
    name = CString(reinterpret_cast<const char*>(found) + 9, n);
    return 1;
}
