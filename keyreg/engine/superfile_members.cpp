// Superfile members: data files kept inside a superfile host (kr_files.h).
//
// A member is named "host!member". Its header lives in a header record of the host (a piece the
// member owns itself), found through the host's member directory; every record, free piece and
// free-space index node of the member is a piece of the host owned by the member, so all its I/O
// goes through the host's handle and caches (the member's control block has the host as `host`).
// A member's free pieces stay its own (0xFCFC, in its own free-space index) until the member is
// deleted, when every piece it owns goes back to the host. A fixed-length member's records are
// pieces it owns too (fixed_records.cpp), its released ones kept on its deleted-record chain. A
// host a member needs is opened on demand under the two highest free file numbers and closed
// with the last member. An index-file member may declare further indexes: its header record
// then holds 128 x (1 + m) bytes, and member index k is bound to the file number k after the
// member's, as in a stand-alone index file; every index keeps its own free-node list.
#include "kr_files.h"

#include "kr_instance.h"
#include "kr_int.h"
#include "kr_keys.h"
#include "kr_nodes.h"
#include "kr_pages.h"
#include "kr_records.h"
#include "kr_resources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kr {

namespace {

bool IsOpenBlock(const FileControl* fc) { return fc->state == 'y' || fc->state == 'v'; }

// The open host of a member name (split: length of the host part), opened on demand when no
// open file has its name: 413 when it cannot be opened (or no two free numbers remain), 411 when
// it is not a superfile host (then closed again, nothing changed). avoidLo..avoidHi: numbers not
// to take (the member's own and those of its further indexes).
FileControl* HostFor(const char* name, int split, int mode, int avoidLo, int avoidHi, int* rc)
{
    EngineState* st = Current();
    std::string hostName(name, static_cast<size_t>(split));
    int open = FindFileByName(hostName.c_str());
    if (open >= 0) {
        FileControl* hc = st->files[static_cast<size_t>(open)];
        *rc = hc->directory ? 0 : kErrNotSuperfile;
        return *rc ? nullptr : hc;
    }
    int first = -1;
    for (int n = static_cast<int>(st->files.size()) - 2; n >= 0 && first < 0; --n)
        if ((n + 1 < avoidLo || n > avoidHi) && st->files[static_cast<size_t>(n)]->state == 'n' &&
            st->files[static_cast<size_t>(n) + 1]->state == 'n')
            first = n;
    if (first < 0) {
        *rc = kErrNameOpenElsewhere;
        return nullptr;
    }
    int r = OpenFile(first, hostName.c_str(), kFilePermanent | (mode & (kFileReadOnly | kFileIgnoreMark | kFileShared)));
    if (r) {
        *rc = r == kErrCannotOpen ? kErrNameOpenElsewhere : kErrNotSuperfile;
        return nullptr;
    }
    FileControl* hc = st->files[static_cast<size_t>(first)];
    if (!hc->directory) {
        CloseFile(first, 0);
        *rc = kErrNotSuperfile;
        return nullptr;
    }
    hc->openedOnDemand = true;
    *rc = 0;
    return hc;
}

// The member that owns a member index's header record (the block itself for a member).
FileControl* OwnerOf(FileControl* fc)
{
    return fc->member ? Current()->files[static_cast<size_t>(fc->fileNo - fc->member)] : fc;
}

bool HasOpenMembers(const FileControl* host)
{
    for (const FileControl* fc : Current()->files)
        if (IsOpenBlock(fc) && fc->superHost == host)
            return true;
    return false;
}

// Closes a host opened on demand once no member needs it.
void ReleaseHostIfUnused(FileControl* host)
{
    if (host && host->openedOnDemand && IsOpenBlock(host) && !HasOpenMembers(host))
        CloseFile(host->fileNo, 0);
}

// Fills a member's control block and its free-space index.
int BindMember(FileControl* fc, FileControl* host, const char* name, uint32_t record, int mode)
{
    strcpy(fc->name, name);
    fc->mode = mode;
    fc->member = 0;
    fc->handle = -1;
    fc->host = host;
    fc->superHost = host;
    fc->headerRecord = record;
    fc->state = 'y';
    KeyLayout lay;
    int rc = ComputeLayout(lay, 8, 0, 1, host->H32(hdr::kNodeSize));
    if (rc)
        return rc;
    Index& ix = fc->space;
    ix = Index{};
    ix.fc = fc;
    ix.host = fc;
    ix.memberByte = node::kSpaceIndexMember;
    ix.lay = lay;
    ix.spaceIndex = true;
    ix.curKey.assign(8, 0);
    return 0;
}

// The index layout of a member's index header h: 0, 52, or 13 for a layout no file may hold.
int MemberIndexLayout(const uint8_t* h, uint32_t nodeSize, KeyLayout& lay)
{
    int rc = ComputeLayout(lay, Get16(h + hdr::kRecLen), h[hdr::kKeyType], h[hdr::kDups], nodeSize);
    if (rc)
        return rc == kErrKeyTypeFeature ? rc : kErrNotEngineFile;
    lay.pad = h[hdr::kPad];
    return 0;
}

// An index-file member's indexes, from the header in fc->header and, when it declares further
// indexes, their headers in memberHeaders (null on create: the numbers are reserved, their
// headers zero until CreateIndexMember fills them). Every index's nodes are pieces of the host
// the member owns; its root, first leaf, key counter and free-node list are in its own header.
// The numbers after the member's must be free (22 beyond the table, 46 taken).
int BindMemberIndex(FileControl* fc, const uint8_t* memberHeaders, bool create)
{
    EngineState* st = Current();
    const uint8_t* h = fc->header;
    const int members = h[hdr::kMembers];
    if (members > hdr::kMaxMembers || h[hdr::kMemberNo] != 0)
        return kErrNotEngineFile;
    KeyLayout lay;
    if (int rc = MemberIndexLayout(h, fc->NodeSize(), lay))
        return rc;
    SetupIndex(fc->index, fc, fc, 0, lay, false);
    fc->index.inHost = true;
    if (fc->fileNo + members >= static_cast<int>(st->files.size()))
        return kErrFileNumber;
    for (int k = 1; k <= members; ++k)
        if (st->files[static_cast<size_t>(fc->fileNo + k)]->state != 'n')
            return kErrNumberInUse;
    std::vector<KeyLayout> lays(static_cast<size_t>(members));
    for (int k = 1; k <= members && !create; ++k) {
        const uint8_t* m = memberHeaders + static_cast<size_t>(k - 1) * hdr::kSize;
        if (Get16(m + hdr::kFormat) != hdr::kFormatWord || m[hdr::kType] != kIndexFile || m[hdr::kMemberNo] != k ||
            m[hdr::kMembers] != 0)
            return kErrMemberChain;
        if (int rc = MemberIndexLayout(m, fc->NodeSize(), lays[static_cast<size_t>(k - 1)]))
            return rc;
    }
    for (int k = 1; k <= members; ++k) {
        FileControl* mc = st->files[static_cast<size_t>(fc->fileNo + k)];
        mc->state = create ? 'm' : 'y';
        mc->member = k;
        mc->host = fc->host;
        mc->superHost = fc->superHost;
        mc->headerRecord = fc->headerRecord;
        mc->handle = -1;
        strcpy(mc->name, fc->name);
        mc->mode = fc->mode;
        if (!create) {
            memcpy(mc->header, memberHeaders + static_cast<size_t>(k - 1) * hdr::kSize, hdr::kSize);
            SetupIndex(mc->index, mc, fc, static_cast<uint8_t>(k), lays[static_cast<size_t>(k - 1)], false);
            mc->index.inHost = true;
        }
        fc->members.push_back(mc);
    }
    return 0;
}

void UnbindMember(FileControl* fc)
{
    FlushIndexNodes(&fc->space, false);
    if (fc->index.inHost)
        FlushIndexNodes(&fc->index, false);
    // Further indexes go with the member (reserved numbers of indexes never created too).
    for (FileControl* mc : fc->members) {
        if (mc->index.inHost)
            FlushIndexNodes(&mc->index, false);
        mc->host = mc;
        mc->superHost = nullptr;
        ReleaseBlock(mc);
    }
    fc->members.clear();
    fc->host = fc;   // ReleaseBlock must not close the host's handle
    fc->superHost = nullptr;
    fc->state = 'y';
    fc->handle = -1;
    fc->member = 0;
    // ReleaseBlock clears the rest.
}

}  // namespace

int WriteMemberHeader(FileControl* fc)
{
    // The whole header record: the member's header and those of its further indexes (an index
    // not yet created keeps its zero header).
    FileControl* owner = OwnerOf(fc);
    std::vector<uint8_t> image(static_cast<size_t>(hdr::kSize) * (1 + owner->members.size()));
    memcpy(image.data(), owner->header, hdr::kSize);
    for (size_t k = 0; k < owner->members.size(); ++k)
        memcpy(image.data() + (k + 1) * hdr::kSize, owner->members[k]->header, hdr::kSize);
    int rc = ReadWriteBlock(kWrite | kWriteThrough, owner->superHost, owner->headerRecord + vrec::kHostHeader,
                            image.data(), static_cast<uint32_t>(image.size()));
    if (!rc) {
        owner->headerDirty = false;
        for (FileControl* mc : owner->members)
            mc->headerDirty = false;
    }
    return rc;
}

bool MemberHeaderDirty(const FileControl* fc)
{
    return fc->headerDirty ||
           std::any_of(fc->members.begin(), fc->members.end(), [](const FileControl* m) { return m->headerDirty; });
}

int FlushMemberNodes(FileControl* fc, bool keep)
{
    int rc = FlushIndexNodes(&fc->space, keep);
    if (!rc && fc->index.inHost)
        rc = FlushIndexNodes(&fc->index, keep);
    for (FileControl* mc : fc->members)
        if (!rc && mc->index.inHost)
            rc = FlushIndexNodes(&mc->index, keep);
    return rc;
}

namespace {

// Creates the member under file with the file header h (its node size filled in here): the
// header record (room for the headers of h's further indexes, zero until they are created), the
// directory key, the control block bound.
int CreateWithHeader(int file, const char* name, int split, uint8_t* h, int mode)
{
    EngineState* st = Current();
    FileControl* fc = st->files[static_cast<size_t>(file)];
    int rc = 0;
    const int members = h[hdr::kMembers];
    FileControl* host = HostFor(name, split, mode, file, file + members, &rc);
    if (!host)
        return SetError(rc);
    auto fail = [&](int code) {
        ReleaseHostIfUnused(host);
        return SetError(code);
    };
    char key[hdr::kMemberNameLength];
    SplitMemberName(name, key);
    const int dirNo = host->directory->fileNo;
    if (FindKey(dirNo, key) != 0)
        return fail(kErrFileExists);
    if (EngineError())
        return fail(EngineError());
    Put32(h + hdr::kNodeSize, host->H32(hdr::kNodeSize));
    std::vector<uint8_t> image(static_cast<size_t>(hdr::kSize) * (1 + members), 0);
    memcpy(image.data(), h, hdr::kSize);
    const uint32_t size = static_cast<uint32_t>(image.size());
    uint32_t record = NewVariableRecord(host->fileNo, size);
    if (!record)
        return fail(EngineError());
    if ((rc = WriteVariableRecord(host->fileNo, record, image.data(), size)) != 0) {
        ReleaseVariableRecord(host->fileNo, record);
        return fail(rc);
    }
    memcpy(fc->header, h, hdr::kSize);
    if ((rc = BindMember(fc, host, name, record, mode)) != 0 ||
        (h[hdr::kType] == kIndexFile && (rc = BindMemberIndex(fc, nullptr, true)) != 0)) {
        UnbindMember(fc);
        ReleaseBlock(fc);
        ReleaseVariableRecord(host->fileNo, record);
        return fail(rc);
    }
    uint8_t owner[4];
    Put32(owner, record);
    if ((rc = ReadWriteBlock(kWrite, host, record + vrec::kOwner, owner, 4)) != 0 ||
        (rc = AddKeyEx(dirNo, key, record, kKeyMemberDirectory)) != 0) {
        Put32(owner, 0);
        ReadWriteBlock(kWrite, host, record + vrec::kOwner, owner, 4);
        UnbindMember(fc);
        ReleaseBlock(fc);
        ReleaseVariableRecord(host->fileNo, record);
        return fail(rc);
    }
    return SetError(0);
}

}  // namespace

int CreateMember(int file, const char* name, int split, int recordLength, int mode)
{
    const bool fixed = !(mode & kFileVariable);
    if (recordLength < (fixed ? frec::kMinLength : 1) || recordLength > 0xFFFF)
        return SetError(kErrBadStart);
    uint8_t h[hdr::kSize] = {};
    Put16(h + hdr::kFormat, hdr::kFormatWord);
    h[hdr::kType] = fixed ? kFixedData : kVariableData;
    Put16(h + hdr::kRecLen, static_cast<uint32_t>(recordLength));
    h[hdr::kPad] = ' ';
    Put32(h + hdr::kCreateMode, static_cast<uint32_t>(mode));
    return CreateWithHeader(file, name, split, h, fixed ? mode : mode | kFileVariable);
}

int CreateIndexMemberFile(int file, const char* name, int split, int keyLength, int keyType, int duplicates,
                          int members, int mode)
{
    if (mode & kFileVariable)
        return SetError(kErrFileType);
    KeyLayout lay;
    if (int rc = ComputeLayout(lay, keyLength, keyType, duplicates, Current()->nodeSize))
        return SetError(rc);
    uint8_t h[hdr::kSize] = {};
    FillIndexHeader(h, keyLength, keyType, duplicates, 0, Current()->nodeSize);
    h[hdr::kMembers] = static_cast<uint8_t>(members);
    Put32(h + hdr::kCreateMode, static_cast<uint32_t>(mode));
    return CreateWithHeader(file, name, split, h, mode);
}

int OpenMember(int file, const char* name, int split, int mode)
{
    EngineState* st = Current();
    FileControl* fc = st->files[static_cast<size_t>(file)];
    int rc = 0;
    int avoidHi = file;
    FileControl* host = nullptr;
    uint32_t record = 0;
    auto fail = [&](int code) {
        UnbindMember(fc);
        ReleaseBlock(fc);
        ReleaseHostIfUnused(host);
        return SetError(code);
    };
    for (;;) {
        host = HostFor(name, split, mode, file, avoidHi, &rc);
        if (!host)
            return SetError(rc);
        char key[hdr::kMemberNameLength];
        SplitMemberName(name, key);
        record = FindKey(host->directory->fileNo, key);
        if (!record) {
            rc = EngineError() ? EngineError() : kErrCannotOpen;
            ReleaseHostIfUnused(host);
            return SetError(rc);
        }
        // The directory's word is checked: the record must be an in-use piece the member owns itself.
        uint8_t piece[vrec::kHostHeader];
        rc = record % vrec::kHostAlign || record < static_cast<uint32_t>(hdr::kSize) ||
                     static_cast<uint64_t>(record) + vrec::kHostHeader + hdr::kSize > host->LogicalEnd()
                 ? SetError(kErrNotRecord)
                 : ReadWriteBlock(kRead, host, record, piece, vrec::kHostHeader);
        if (!rc && (Get16(piece + vrec::kMark) != vrec::kInUse || Get32(piece + vrec::kOwner) != record ||
                    Get32(piece + vrec::kUsed) < static_cast<uint32_t>(hdr::kSize)))
            rc = kErrNotRecord;
        if (!rc && (rc = BindMember(fc, host, name, record, mode)) == 0)
            rc = ReadWriteBlock(kRead, host, record + vrec::kHostHeader, fc->header, hdr::kSize);
        if (rc)
            return fail(rc);
        // A member with further indexes needs the numbers after its own: a host just opened on
        // demand that took one of them is opened again clear of them.
        const int members = fc->Type() == kIndexFile ? std::min<int>(fc->header[hdr::kMembers], hdr::kMaxMembers) : 0;
        if (members && avoidHi == file && host->openedOnDemand && host->fileNo >= file &&
            host->fileNo <= file + members) {
            avoidHi = file + members;
            UnbindMember(fc);
            ReleaseBlock(fc);
            ReleaseHostIfUnused(host);
            continue;
        }
        // The header record must hold every declared header.
        if (Get32(piece + vrec::kUsed) < static_cast<uint32_t>(hdr::kSize) * (1u + fc->header[hdr::kMembers]))
            return fail(kErrNotRecord);
        break;
    }
    const uint8_t* h = fc->header;
    if (Get16(h + hdr::kFormat) != hdr::kFormatWord || h[hdr::kType] > kVariableData ||
        Get32(h + hdr::kNodeSize) != host->H32(hdr::kNodeSize) || Get32(h + hdr::kLogicalEnd) != 0 ||
        (h[hdr::kType] == kFixedData && Get16(h + hdr::kRecLen) < frec::kMinLength) ||
        (h[hdr::kType] != kIndexFile && (h[hdr::kMembers] != 0 || h[hdr::kMemberNo] != 0)))
        return fail(kErrNotEngineFile);
    if (h[hdr::kType] != kVariableData && (mode & kFileVariable))
        return fail(kErrFileType);
    if (h[hdr::kType] == kIndexFile) {
        std::vector<uint8_t> memberHeaders(static_cast<size_t>(hdr::kSize) * h[hdr::kMembers]);
        if (!memberHeaders.empty() &&
            (rc = ReadWriteBlock(kRead, host, record + vrec::kHostHeader + hdr::kSize, memberHeaders.data(),
                                 static_cast<uint32_t>(memberHeaders.size()))) != 0)
            return fail(rc);
        if ((rc = BindMemberIndex(fc, memberHeaders.data(), false)) != 0)
            return fail(rc);
    }
    fc->mode = h[hdr::kType] != kVariableData ? mode : mode | kFileVariable;
    // A variable-length member's resources are pieces it owns: its schema is read as at any open.
    if (h[hdr::kType] == kVariableData && (rc = LoadDefinitions(fc)) != 0)
        return fail(rc);
    fc->headerDirty = false;
    return SetError(0);
}

int CloseMember(FileControl* fc)
{
    FileControl* host = fc->superHost;
    // The member's own nodes and header must reach the host's file before its block goes: when
    // they cannot, the member stays open with its changes in the caches (a later close or the
    // stop writes them).
    int rc = FlushMemberNodes(fc, false);
    if (!rc && MemberHeaderDirty(fc))
        rc = WriteMemberHeader(fc);
    if (rc)
        return SetError(rc);
    UnbindMember(fc);
    ReleaseBlock(fc);
    // The member's changes reach the disk with its host's.
    rc = FlushFiles(host->fileNo);
    ReleaseHostIfUnused(host);
    return SetError(rc);
}

int DeleteMember(FileControl* fc)
{
    FileControl* host = fc->superHost;
    const bool onDemand = host->openedOnDemand;
    host->openedOnDemand = false;   // kept open until the member's pieces are back
    const uint32_t record = fc->headerRecord;
    char key[hdr::kMemberNameLength];
    SplitMemberName(fc->name, key);
    int first = CloseMember(fc);
    int rc = MarkUpdated(host);
    if (!first)
        first = rc;
    // Every piece the member owns, header record included, goes back to the host: highest
    // position first, so each merges with the one freed before it.
    std::vector<uint32_t> owned;
    const uint32_t end = host->LogicalEnd();
    for (uint32_t p = hdr::kSize; p < end && !first;) {
        uint8_t raw[vrec::kHostHeader];
        if ((rc = ReadWriteBlock(kRead, host, p, raw, vrec::kHostHeader)) != 0) {
            first = rc;
            break;
        }
        uint32_t total = Get32(raw + vrec::kTotal);
        if (total < static_cast<uint32_t>(vrec::kHostHeader) || total % vrec::kHostAlign || total > end - p) {
            first = SetError(kErrNotRecord);
            break;
        }
        if (Get32(raw + vrec::kOwner) == record)
            owned.push_back(p);
        p += total;
    }
    if (!first && (rc = DeleteKeyEx(host->directory->fileNo, key, record, 1)) != 0)
        first = rc;
    for (auto it = owned.rbegin(); it != owned.rend() && !first; ++it) {
        uint8_t hostOwn[6];
        Put16(hostOwn, vrec::kInUse);
        // Header bytes 0-1 (mark) and 10-13 (owner): the piece becomes the host's, then is freed.
        uint8_t owner[4] = {};
        if ((rc = ReadWriteBlock(kWrite, host, *it, hostOwn, 2)) != 0 ||
            (rc = ReadWriteBlock(kWrite, host, *it + vrec::kOwner, owner, 4)) != 0 ||
            (rc = ReleaseSpace(host, *it, false)) != 0)
            first = rc;
    }
    rc = FlushFiles(host->fileNo);
    if (!first)
        first = rc;
    host->openedOnDemand = onDemand;
    ReleaseHostIfUnused(host);
    return SetError(first);
}

int RenameMember(int hostFile, const char* oldMember, const char* newMember)
{
    SetError(0);
    FileControl* host = GetFileControl(hostFile);
    if (!host)
        return EngineError();
    if (!host->directory)
        return SetError(kErrNotSuperfile);
    if (host->mode & (kFileShared | kFileReadOnly))
        return SetError(kErrModeShared);
    if (!oldMember || !newMember)
        return SetError(kErrNoName);
    if (strlen(newMember) > static_cast<size_t>(hdr::kMemberNameLength))
        return SetError(kErrMemberNameLong);
    if (strlen(oldMember) > static_cast<size_t>(hdr::kMemberNameLength))
        return SetError(kErrRename);
    char oldKey[hdr::kMemberNameLength], newKey[hdr::kMemberNameLength];
    memset(oldKey, ' ', sizeof oldKey);
    memset(newKey, ' ', sizeof newKey);
    memcpy(oldKey, oldMember, strlen(oldMember));
    memcpy(newKey, newMember, strlen(newMember));
    const int dirNo = host->directory->fileNo;
    uint32_t record = FindKey(dirNo, oldKey);
    if (!record)
        return SetError(EngineError() ? EngineError() : kErrRename);
    int rc = AddKeyEx(dirNo, newKey, record, kKeyMemberDirectory);
    if (rc)
        return rc;
    if ((rc = DeleteKeyEx(dirNo, oldKey, record, 1)) != 0) {
        DeleteKeyEx(dirNo, newKey, record, 1);   // the old entry stays as it was
        return SetError(rc);
    }
    // An open member keeps working under its new name.
    std::string renamed = std::string(host->name) + "!" + newMember;
    for (FileControl* fc : Current()->files)
        if (IsOpenBlock(fc) && fc->superHost == host && fc->headerRecord == record &&
            renamed.size() < sizeof fc->name)
            strcpy(fc->name, renamed.c_str());
    return SetError(0);
}

void CloseMembersOf(FileControl* host)
{
    // A member's further indexes close with it.
    for (FileControl* fc : Current()->files)
        if (IsOpenBlock(fc) && fc->superHost == host && fc->member == 0)
            CloseMember(fc);
}

}  // namespace kr
