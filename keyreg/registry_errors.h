// The exceptions of the key/value tree: thrown by the tree's record layer (registry_record.h) and
// its key operations, caught in the frame of every public operation (key_registry.h), so that no
// exception reaches a caller of the tree. Declared here, below the layers that throw them.
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "framework/exceptions.h"

// Base of the tree's exceptions; thrown inside the module only (throw new ...; e->Delete()).
class CKRError : public CException
{
    DECLARE_DYNAMIC(CKRError)
public:
    explicit CKRError(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    // "Generic CKeyRegistry Error", for every derived exception too.
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An engine call failed: the engine's error code and the system error code at that moment.
class CKRAbnormal : public CKRError
{
    DECLARE_DYNAMIC(CKRAbnormal)
public:
    CKRAbnormal();                                  // reads both codes from the engine state
    CKRAbnormal(int engineError, int systemError);
    int m_engineError;
    int m_systemError;
};

class ObjectExists : public CKRError
{
    DECLARE_DYNAMIC(ObjectExists)
public:
    explicit ObjectExists(LPCSTR name) : m_name(name) {}
    CString m_name;
};

class ObjectNotFound : public CKRError
{
    DECLARE_DYNAMIC(ObjectNotFound)
public:
    explicit ObjectNotFound(LPCSTR name) : m_name(name) {}
    CString m_name;
};
