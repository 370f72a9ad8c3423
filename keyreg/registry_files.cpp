// CKeyRegistry: opening, creating and closing the file pair, and writing its changes through.
//
// Open recovers a file pair that was not closed cleanly (engine error 14) by clearing the update
// mark of both files and opening again, whichever of the two files reported it. CloseFiles always
// closes both files and frees the slot, reporting the first failure.
#include "key_registry.h"

#include <cerrno>
#include <cstring>

#include "engine/kr_engine.h"
#include "registry_record.h"
#include "registry_state.h"

CKeyRegistry::CKeyRegistry() : CKeyRegistryKey(this, "", keyreg::kNoParent, 0), m_open(0), m_firstFile(-1)
{
    int rc = kr::StartEngine(12, 9, 16);
    if (rc == 0 || rc == kr::kErrAlreadyStarted) {
        keyreg::SetLastError(0);
    } else {
        m_error = 1;
        keyreg::SetLastError(rc);
    }
}

CKeyRegistry::~CKeyRegistry()
{
    CloseFiles();
}

LONG CKeyRegistry::GetLastError() { return keyreg::LastError(); }
LONG CKeyRegistry::GetLastSystemError() { return keyreg::LastSystemError(); }

void CKeyRegistry::Shutdown()
{
    kr::StopEngine();
}

int CKeyRegistry::EndUpdate()
{
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth > 0 || !m_open)
        return 1;
    int rc = FlushChanges();
    if (rc) {
        m_error = 1;
        keyreg::SetLastError(rc);
        keyreg::SetLastSystemError(kr::SystemError());
        return 0;
    }
    return 1;
}

int CKeyRegistry::FlushChanges()
{
    if (m_updateDepth > 0)
        return 0;
    int rc = kr::FlushFiles(m_firstFile);
    int rc2 = kr::FlushFiles(m_firstFile + 1);
    return rc ? rc : rc2;
}

// Clears the update mark of a file that was not closed cleanly: opened with the mark ignored and
// closed again, which writes the header back with the mark cleared. 1 or 0 (last error set).
int CKeyRegistry::CheckFile(LPCSTR fileName, int fileNumber)
{
    int rc = kr::OpenFile(fileNumber, fileName, kr::kFilePermanent | kr::kFileIgnoreMark);
    if (rc) {
        keyreg::SetLastError(rc);
        return 0;
    }
    rc = kr::CloseFile(fileNumber, 0);
    if (rc) {
        keyreg::SetLastError(rc);
        return 0;
    }
    return 1;
}

void CKeyRegistry::CloseBoth()
{
    if (m_firstFile < 0)
        return;
    kr::CloseFile(m_firstFile, 0);
    kr::CloseFile(m_firstFile + 1, 0);
}

int CKeyRegistry::ClaimSlot()
{
    if (m_open) {
        m_error = 1;
        keyreg::SetLastError(-3);
        return -1;
    }
    const int slot = keyreg::FreeSlot();
    if (slot < 0) {
        m_error = 1;
        keyreg::SetLastError(-4);
        return -1;
    }
    m_firstFile = 3 * slot;
    return slot;
}

int CKeyRegistry::Open(LPCSTR basePath)
{
    const int slot = ClaimSlot();
    if (slot < 0)
        return 0;
    const int n = m_firstFile;
    CString dat = CString(basePath) + ".dat";
    CString idx = CString(basePath) + ".idx";
    try {
        // A database another registry of this process holds open is in use, not missing.
        if (kr::FindFileByName(dat) >= 0 || kr::FindFileByName(idx) >= 0)
            throw new CKRAbnormal(kr::kErrCannotOpen, EACCES);
        int rc = kr::OpenFile(n, dat, kr::kFilePermanent);
        if (rc == kr::kErrNotClosed) {
            // A file that cannot even be opened ignoring the mark (damaged, missing) says why.
            if (CheckFile(dat, n) && CheckFile(idx, n))
                rc = kr::OpenFile(n, dat, kr::kFilePermanent);
            else
                rc = keyreg::LastError();
        }
        if (rc)
            throw new CKRAbnormal(rc, kr::SystemError());
        rc = kr::OpenFile(n + 1, idx, kr::kFilePermanent);
        if (rc == kr::kErrNotClosed) {
            // The index alone can be marked (a failure while closing it): recovered the same way.
            rc = CheckFile(idx, n + 1) ? kr::OpenFile(n + 1, idx, kr::kFilePermanent) : keyreg::LastError();
        }
        if (rc) {
            CKRAbnormal* e = new CKRAbnormal(rc, kr::SystemError());
            kr::CloseFile(n, 0);
            throw e;
        }
        keyreg::SetSlotUsed(slot, true);
        m_open = 1;
        m_basePath = basePath;
        RegistryRecord root(GetDataFile());
        root.ReadById(GetIdFile(), 0, false);
        m_id = root.Number();
        m_parentId = root.Parent();
        m_name = "";
        m_error = 0;
        keyreg::SetLastError(0);
        return 1;
    } catch (CKRAbnormal* e) {
        m_error = 1;
        keyreg::SetLastError(e->m_engineError);
        keyreg::SetLastSystemError(e->m_systemError);
        e->Delete();
    } catch (CKRError* e) {
        m_error = 1;
        keyreg::SetLastError(-1);
        e->Delete();
    } catch (...) {
        CloseBoth();
        keyreg::ShowInternalError(__FILE__, __LINE__);
        throw;
    }
    if (m_open) {
        CloseBoth();
        keyreg::SetSlotUsed(slot, false);
        m_open = 0;
    }
    return 0;
}

int CKeyRegistry::Create(LPCSTR basePath)
{
    const int slot = ClaimSlot();
    if (slot < 0)
        return 0;
    const int n = m_firstFile;
    CString dat = CString(basePath) + ".dat";
    CString idx = CString(basePath) + ".idx";

    int rc = kr::CreateDataFile(n, dat, 36, 0, kr::kFilePermanent | kr::kFileVariable);
    if (rc) {
        m_error = 1;
        keyreg::SetLastError(rc);
        keyreg::SetLastSystemError(kr::SystemError());
        return 0;
    }
    rc = kr::CreateIndexFile(n + 1, idx, keyreg::kIdKeyLength, 0, 0, 1, 0, kr::kFilePermanent);
    if (rc) {
        kr::CloseFile(n, 0);
        kr::DeleteFileByName(dat);
        m_error = 1;
        keyreg::SetLastError(rc);
        return 0;
    }
    rc = kr::CreateIndexMember(n + 1, keyreg::kMemberKeyLength, kr::kKeyPadCompress, 0, 1);
    if (rc) {
        CloseBoth();
        kr::DeleteFileByName(dat);
        kr::DeleteFileByName(idx);
        m_error = 1;
        keyreg::SetLastError(rc);
        return 0;
    }
    m_open = 1;
    m_basePath = basePath;

    auto cleanUp = [&] {
        CloseBoth();
        kr::DeleteFileByName(dat);
        kr::DeleteFileByName(idx);
        m_open = 0;
        m_error = 1;
    };
    try {
        // Root key, then the id counter, each with its member key; then the root's id key.
        auto addRecord = [&](char kind, DWORD parent, LPCSTR name, DWORD number) {
            unsigned char memberKey[keyreg::kMemberKeyLength];
            keyreg::MakeMemberKey(parent, kind, name, memberKey);
            if (kr::FindKey(GetMemberFile(), memberKey))
                throw new ObjectExists(name);
            RegistryRecord rec(GetDataFile());
            rec.Build(kind, parent, name, number, nullptr);
            rec.Reserve();
            rec.Write();
            rec.Unlock();
            if (kr::AddKey(GetMemberFile(), memberKey, rec.m_position, 0))
                throw new CKRAbnormal();
            return rec.m_position;
        };
        uint32_t rootPos = addRecord('K', keyreg::kNoParent, "", 0);
        addRecord('I', 0, keyreg::kCounterName, 1);
        unsigned char idKey[keyreg::kIdKeyLength];
        keyreg::MakeIdKey(0, idKey);
        rc = kr::AddKey(GetIdFile(), idKey, rootPos, 0);
        if (!rc)
            rc = FlushChanges();
        if (rc)
            throw new CKRAbnormal(rc, kr::SystemError());
        keyreg::SetSlotUsed(slot, true);
        m_id = 0;
        m_parentId = keyreg::kNoParent;
        m_error = 0;
        keyreg::SetLastError(rc);
        return 1;
    } catch (CKRAbnormal* e) {
        keyreg::SetLastError(e->m_engineError);
        keyreg::SetLastSystemError(e->m_systemError);
        e->Delete();
        cleanUp();
    } catch (CKRError* e) {
        keyreg::SetLastError(-1);
        e->Delete();
        cleanUp();
    } catch (...) {
        cleanUp();
        keyreg::ShowInternalError(__FILE__, __LINE__);
        throw;
    }
    return 0;
}

void CKeyRegistry::CloseFiles()
{
    if (!m_open)
        return;
    // Both closes are always attempted; the slot is freed whatever they report.
    int rc = kr::CloseFile(m_firstFile, 0);
    int rc2 = kr::CloseFile(m_firstFile + 1, 0);
    if (rc || rc2) {
        m_error = 1;
        keyreg::SetLastError(rc ? rc : rc2);
        keyreg::SetLastSystemError(kr::SystemError());
    }
    m_open = 0;
    keyreg::SetSlotUsed(m_firstFile / 3, false);
}
