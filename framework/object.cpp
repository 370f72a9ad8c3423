// Run-time class records: the process-wide chain, look-up by name and dynamic creation.
#include "object.h"

#include <cstring>
#include <new>

#include "exceptions.h"

namespace {

// Head of the chain of registered classes. Constant-initialised, so it is valid
// before any registration object of any translation unit runs.
CRuntimeClass* g_firstClass = nullptr;

}  // namespace

// Written out by hand because the IMPLEMENT_ macros need a base class. The null base pointer ends
// the walk in IsDerivedFrom.
CRuntimeClass CObject::classCObject = {
    "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr };
static CClassRegistration classRegistration_CObject(&CObject::classCObject);

// Puts the record at the front, so registering A and then B gives the chain B, A. Registering one
// record twice would make it point to itself and FromName could loop forever.
CClassRegistration::CClassRegistration(CRuntimeClass* pNewClass)
{
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject()
{
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    // Framework exceptions are thrown as pointers and must be freed with Delete. Exceptions of
    // other types still reach the caller.
    try {
        return (*m_pfnCreateObject)();
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

// A class counts as derived from itself. A null pBaseClass gives FALSE, because the loop ends
// before null is compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
        if (p == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// If two records share a name, the one registered last is found first.
CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (lpszClassName == nullptr)
        return nullptr;
    for (CRuntimeClass* p = g_firstClass; p != nullptr; p = p->m_pNextClass) {
        if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0)
            return p;
    }
    return nullptr;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass != nullptr ? pClass->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&)
{
}

void CObject::AssertValid() const
{
}

void CObject::Dump(CDumpContext&) const
{
}

BOOL CObject::IsSerializable() const
{
    // The virtual call fetches the record of the object's actual class, so a class without its own
    // record reports its base's schema.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}
