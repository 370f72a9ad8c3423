// The exceptions of the key/value tree: run-time classes and the one text they all give.
#include "registry_errors.h"

#include "engine/kr_engine.h"

IMPLEMENT_DYNAMIC(CKRError, CException)
IMPLEMENT_DYNAMIC(CKRAbnormal, CKRError)
IMPLEMENT_DYNAMIC(ObjectExists, CKRError)
IMPLEMENT_DYNAMIC(ObjectNotFound, CKRError)

BOOL CKRError::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyErrorMessage("Generic CKeyRegistry Error", lpszError, nMaxError, pnHelpContext);
}

CKRAbnormal::CKRAbnormal() : m_engineError(kr::EngineError()), m_systemError(kr::SystemError()) {}

CKRAbnormal::CKRAbnormal(int engineError, int systemError) : m_engineError(engineError), m_systemError(systemError) {}
