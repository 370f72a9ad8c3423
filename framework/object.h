// Root object of the framework's class hierarchy and its run-time class records.
//
// Every class that wants run-time type information carries one CRuntimeClass
// record (class name, object size, schema number, base class, and a factory for
// classes that can be created dynamically). The records of all linked classes
// are chained together when the program starts, so that a class can be found
// and created by its name (CRuntimeClass::FromName / CreateObject).
//
// A class declares its record with DECLARE_DYNAMIC, DECLARE_DYNCREATE or
// DECLARE_SERIAL inside its body and defines it with the matching IMPLEMENT_
// macro in exactly one .cpp file:
//
//     class SessionObject : public CObject {
//         DECLARE_SERIAL(SessionObject)
//     ...
//     IMPLEMENT_SERIAL(SessionObject, CObject, 0)
#pragma once

#include <windows.h>

class CObject;
class CArchive;      // serialisation is not used by the programs; declared for the virtual slot
class CDumpContext;  // diagnostics dump; declared for the virtual slot

// The run-time description of one class. Records are static data; they are
// linked into one process-wide chain by CClassRegistration at start-up.
struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                       // 0xFFFF for classes that are not serial
    CObject* (PASCAL* m_pfnCreateObject)();  // null for classes that cannot be created dynamically
    CRuntimeClass* m_pBaseClass;          // null only for CObject
    CRuntimeClass* m_pNextClass;          // chain of all registered records

    // Creates a new object of this class; null when the class has no factory or
    // construction failed (the failure is not propagated, as callers test for null).
    CObject* CreateObject();
    // True when this class is pBaseClass or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Looks a registered class up by its exact (case-sensitive) name; null when unknown.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    // FromName followed by CreateObject; null when the class is unknown or not creatable.
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
};

// Links one run-time class record into the process-wide chain. The IMPLEMENT_
// macros define one static instance per class.
struct CClassRegistration
{
    explicit CClassRegistration(CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The root of the framework's classes: run-time type information and a virtual
// destructor. Objects are not copyable through CObject itself; derived classes
// that want copies define them (the base carries no data, so copying it is a no-op).
class CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Declarations inside a class body.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)

// Definitions, one per class, at namespace scope of a .cpp file.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, static_cast<int>(sizeof(class_name)), (wSchema), (pfnNew), \
        RUNTIME_CLASS(base_class_name), nullptr }; \
    static CClassRegistration classRegistration_##class_name(&class_name::class##class_name); \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)
