// SessionObject and SessionFolder: items of the saved-session tree. An item has a name and the
// ids of its key and of its parent key in the session database (0: not stored).
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "framework/object.h"

class SessionObject : public CObject
{
    DECLARE_SERIAL(SessionObject)
public:
    CString m_name;
    DWORD m_parentKeyId = 0;
    DWORD m_keyId = 0;

    SessionObject() = default;
    SessionObject(const SessionObject&) = default;
    SessionObject& operator=(const SessionObject&) = default;
};

class SessionFolder : public SessionObject
{
    DECLARE_SERIAL(SessionFolder)
public:
    SessionFolder() = default;
    SessionFolder(const SessionFolder&) = default;
    SessionFolder& operator=(const SessionFolder&) = default;
};
