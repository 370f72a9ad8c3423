// File control: creating data files, index files and index members, opening them with their header
// checks, the update mark, closing, extending a file's logical end, and the handle economy.
//
// A file's header is held in its control block and written directly (never through a cache):
// at once when the update mark is first set, and with the caches at a flush or a clean close.
// The update mark tells a later open that the file was not closed cleanly (error 14).
//
// Handle economy: files opened without the permanent bit hold their handle in a least-recently-
// used list; when the limit (500) is reached, or the system reports too many open files, the
// oldest gives up its handle (state 'v') and takes it back on its next access.
#include "kr_files.h"

#include "kr_instance.h"
#include "kr_int.h"
#include "kr_nodes.h"
#include "kr_pages.h"
#include "kr_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kr_os.h"

namespace kr {

// ---- Index header accessors: member fields live in the member's header, the free-node list in
// the host's; the free-space index of a data file keeps all four in the data file's header. ----
namespace {
int IndexField(const Index* ix, int plain, int space, int directory)
{
    return ix->directory ? directory : ix->spaceIndex ? space : plain;
}
}  // namespace
uint32_t Index::Root() const { return fc->H32(IndexField(this, hdr::kRoot, hdr::kSpRoot, hdr::kDirRoot)); }
uint32_t Index::FirstLeaf() const
{
    return fc->H32(IndexField(this, hdr::kFirstLeaf, hdr::kSpFirstLeaf, hdr::kDirFirstLeaf));
}
uint32_t Index::KeyCounter() const
{
    return fc->H32(IndexField(this, hdr::kKeyCount, hdr::kSpKeyCount, hdr::kDirKeyCount));
}
// A data file's own indexes keep their free-node list with their other fields (a superfile
// member's in the member's header); an index file's members share the host's.
uint32_t Index::FreeHead() const
{
    return (InDataFile() ? fc : host)->H32(IndexField(this, hdr::kFreeHead, hdr::kSpFreeHead, hdr::kDirFreeHead));
}
void Index::SetRoot(uint32_t v) { fc->SetH32(IndexField(this, hdr::kRoot, hdr::kSpRoot, hdr::kDirRoot), v); }
void Index::SetFirstLeaf(uint32_t v)
{
    fc->SetH32(IndexField(this, hdr::kFirstLeaf, hdr::kSpFirstLeaf, hdr::kDirFirstLeaf), v);
}
void Index::SetKeyCounter(uint32_t v)
{
    fc->SetH32(IndexField(this, hdr::kKeyCount, hdr::kSpKeyCount, hdr::kDirKeyCount), v);
}
void Index::SetFreeHead(uint32_t v)
{
    (InDataFile() ? fc : host)->SetH32(IndexField(this, hdr::kFreeHead, hdr::kSpFreeHead, hdr::kDirFreeHead), v);
}

namespace {

bool IsOpen(const FileControl* fc) { return fc->state == 'y' || fc->state == 'v'; }

// The create that cannot make a member (a superfile host) refuses a member name here: 0 for a
// plain file; 153 a member name over 255 bytes; 413 the host cannot be opened; 411 the host is
// not a superfile host; 550 a member of a real host (a host inside a host is not built). The
// host is only ever opened read-only, so nothing is created or changed. Data-file and index-file
// creates and every open hand member names to the member layer (superfile_members.cpp).
int CheckMemberName(const char* name)
{
    char member[hdr::kMemberNameLength];
    int split = SplitMemberName(name, member);
    if (split < 0)
        return kErrNameTooLong;
    if (split == 0)
        return 0;
    std::string host(name, static_cast<size_t>(split));
    int open = FindFileByName(host.c_str());
    if (open >= 0) {
        FileControl* hc = Current()->files[static_cast<size_t>(open)];
        return (hc->header[hdr::kFlags] & hdr::kFlagSuperfileHost) ? kErrNeedsFeature : kErrNotSuperfile;
    }
    // The host opened on demand under the highest free file number, read-only, and closed again.
    EngineState* st = Current();
    int free = -1;
    for (int n = static_cast<int>(st->files.size()) - 1; n >= 0 && free < 0; --n)
        if (st->files[static_cast<size_t>(n)]->state == 'n')
            free = n;
    if (free < 0)
        return kErrNameOpenElsewhere;
    int rc = OpenFile(free, host.c_str(), kFileReadOnly | kFileIgnoreMark);
    if (rc == kErrCannotOpen)
        return kErrNameOpenElsewhere;
    if (rc)
        return kErrNotSuperfile;   // not an engine file at all
    bool isHost = (st->files[static_cast<size_t>(free)]->header[hdr::kFlags] & hdr::kFlagSuperfileHost) != 0;
    CloseFile(free, 0);
    return isHost ? kErrNeedsFeature : kErrNotSuperfile;
}

void LruUnlink(FileControl* fc)
{
    if (!fc->inLru)
        return;
    fc->lruPrev->lruNext = fc->lruNext;
    fc->lruNext->lruPrev = fc->lruPrev;
    fc->lruPrev = fc->lruNext = nullptr;
    fc->inLru = false;
    --Current()->nonPermanentOpen;
}

// Opens the operating-system file, making room in the handle economy first and retrying once
// when the system reports too many open files. 0 or the runtime's error number.
int OpenHandle(const char* name, int mode, int* handle)
{
    EngineState* st = Current();
    if (!(mode & kFilePermanent) && st->nonPermanentOpen >= st->nonPermanentLimit)
        GiveUpOneHandle();
    int rc = os::Open(name, mode, handle);
    if (rc && os::TooManyOpenFiles(rc) && GiveUpOneHandle() == 0)
        rc = os::Open(name, mode, handle);
    return rc;
}

int CreateHandle(const char* name, int mode, int* handle)
{
    EngineState* st = Current();
    if (!(mode & kFilePermanent) && st->nonPermanentOpen >= st->nonPermanentLimit)
        GiveUpOneHandle();
    int sysErr = 0;
    int rc = os::Create(name, handle, &sysErr);
    if (rc == -1 && os::TooManyOpenFiles(sysErr) && GiveUpOneHandle() == 0)
        rc = os::Create(name, handle, &sysErr);
    if (rc) {
        SetSysError(sysErr);
        return rc == kErrFileExists ? kErrFileExists : kErrCannotOpen;
    }
    return 0;
}

// Takes a free control block for a new open or create: 22 out of range, 46 in use.
FileControl* TakeBlock(int file, int* rc)
{
    EngineState* st = Current();
    if (!st || !st->started) {
        *rc = kErrNoInstance;
        return nullptr;
    }
    if (file < 0 || file >= static_cast<int>(st->files.size())) {
        *rc = SetError(kErrFileNumber);
        return nullptr;
    }
    FileControl* fc = st->files[static_cast<size_t>(file)];
    if (fc->state != 'n') {
        *rc = SetError(kErrNumberInUse);
        return nullptr;
    }
    *rc = 0;
    return fc;
}


}  // namespace

void SetupIndex(Index& ix, FileControl* fc, FileControl* host, uint8_t memberByte, const KeyLayout& lay, bool space)
{
    ix = Index{};
    ix.fc = fc;
    ix.host = host;
    ix.memberByte = memberByte;
    ix.lay = lay;
    ix.spaceIndex = space;
    ix.curKey.assign(static_cast<size_t>(lay.keyLen), 0);
}

namespace {

// The free-space index of a variable-length data file (docs/keyreg-format.md section 2).
int SetupSpaceIndex(FileControl* fc)
{
    KeyLayout lay;
    int rc = ComputeLayout(lay, 8, 0, 1, fc->H32(hdr::kNodeSize));
    if (rc)
        return rc;
    SetupIndex(fc->space, fc, fc, node::kSpaceIndexMember, lay, true);
    return 0;
}

// 0 when the number after a host's is free for its member directory: 22 beyond the table, 46 taken.
int DirectoryNumberFree(int hostFile)
{
    EngineState* st = Current();
    size_t n = static_cast<size_t>(hostFile) + 1;
    if (n >= st->files.size())
        return kErrFileNumber;
    return st->files[n]->state == 'n' ? 0 : kErrNumberInUse;
}

// Binds a superfile host's member directory to the number after the host's (checked free). Its
// control block is an index whose header image stays in memory: its fields live in the host's
// header (docs/keyreg-format.md section 9.3), and it closes with the host.
int BindDirectory(FileControl* hostFc)
{
    KeyLayout lay;
    int rc = ComputeLayout(lay, dir::kKeyLength, dir::kKeyType, 0, hostFc->H32(hdr::kNodeSize));
    if (rc)
        return rc;
    FileControl* dc = Current()->files[static_cast<size_t>(hostFc->fileNo + 1)];
    memset(dc->header, 0, hdr::kSize);
    FillIndexHeader(dc->header, dir::kKeyLength, dir::kKeyType, 0, 1, hostFc->H32(hdr::kNodeSize));
    dc->state = 'y';
    dc->member = 1;
    dc->host = hostFc;
    dc->handle = -1;
    strcpy(dc->name, hostFc->name);
    dc->mode = hostFc->mode;
    SetupIndex(dc->index, hostFc, hostFc, dir::kMemberByte, lay, false);
    dc->index.directory = true;
    hostFc->directory = dc;
    return 0;
}

}  // namespace

void FillIndexHeader(uint8_t* h, int keyLen, int keyType, int dups, int memberNo, uint32_t nodeSize)
{
    Put16(h + hdr::kFormat, hdr::kFormatWord);
    h[hdr::kType] = kIndexFile;
    Put16(h + hdr::kRecLen, static_cast<uint32_t>(keyLen));
    h[hdr::kKeyType] = static_cast<uint8_t>(keyType);
    h[hdr::kDups] = static_cast<uint8_t>(dups ? 1 : 0);
    h[hdr::kPad] = ' ';
    h[hdr::kMemberNo] = static_cast<uint8_t>(memberNo);
    Put32(h + hdr::kNodeSize, nodeSize);
}

namespace {

// Key length and key type checks shared by create and open: 45, 52, 20.
int CheckKeyDefinition(int keyLen, int keyType, int dups, uint32_t nodeSize)
{
    KeyLayout lay;
    return ComputeLayout(lay, keyLen, keyType, dups, nodeSize);
}

}  // namespace

// Puts a control block back to free, closing its handle when it owns one.
void ReleaseBlock(FileControl* fc)
{
    if (fc->member == 0 && fc->handle >= 0) {
        os::Close(fc->handle);
        LruUnlink(fc);
    }
    // Buffers are found by their file's block: whatever this file left in them (a failed open's
    // pages, a failed create's nodes) must not be taken for the next file opened under it.
    if (fc->host == fc) {
        DropFilePages(fc);
        DropNodes(fc);
    }
    FileControl fresh;
    int no = fc->fileNo;
    fc->state = 'n';
    fc->member = 0;
    fc->handle = -1;
    fc->name[0] = 0;
    fc->mode = 0;
    fc->host = fc;
    fc->members.clear();
    fc->directory = nullptr;
    fc->superHost = nullptr;
    fc->headerRecord = 0;
    fc->openedOnDemand = false;
    memset(fc->header, 0, sizeof fc->header);
    fc->headerDirty = false;
    fc->index = Index{};
    fc->space = Index{};
    fc->schema.clear();
    fc->collate.clear();
    fc->isam.reset();
    for (std::string& t : fc->texts)
        t.clear();
    fc->parameterFile = false;
    fc->fileNo = no;
}

int ComputeLayout(KeyLayout& lay, int keyLen, int keyType, int dups, uint32_t nodeSize)
{
    if (keyLen >= 256)
        return kErrKeyLength;
    if (keyLen < 1 || (dups && keyLen <= 4))
        return kErrKeyLength;
    if (keyType & 3)
        return kErrKeyTypeFeature;
    if (keyType & ~12)
        return kErrKeyTypeFeature;
    lay = KeyLayout{};
    lay.keyLen = keyLen;
    lay.keyType = keyType;
    lay.dups = dups ? 1 : 0;
    lay.c = ((keyType & kKeyLeadCompress) ? 1 : 0) + ((keyType & kKeyPadCompress) ? 1 : 0);
    lay.pad = ' ';
    lay.nodeSize = nodeSize;
    int area = static_cast<int>(nodeSize) - node::kHeader;
    if (area / (keyLen + 4) < 3)
        return kErrTooFewEntries;
    lay.nodeArea = area;
    lay.nodeEntries = static_cast<int>(nodeSize / 4);
    int kc = keyLen + lay.c;
    if (lay.dups)
        lay.leafArea = (area / kc - 1) * kc;
    else
        lay.leafArea = (area / (kc + 4)) * (kc + 4) - kc;
    if (lay.c == 0)
        lay.leafEntries = lay.leafArea / (keyLen + (lay.dups ? 0 : 4));
    else
        lay.leafEntries = static_cast<int>(nodeSize / 4);
    if (lay.leafEntries < 2)
        return kErrTooFewEntries;
    return 0;
}

int SplitMemberName(const char* name, char member[255])
{
    memset(member, ' ', hdr::kMemberNameLength);
    const char* bang = name ? strchr(name, '!') : nullptr;
    if (!bang || bang == name)
        return 0;
    size_t n = strlen(bang + 1);
    if (n > static_cast<size_t>(hdr::kMemberNameLength))
        return -1;   // refused, never cut: a cut name could name another member
    memcpy(member, bang + 1, n);
    return static_cast<int>(bang - name);
}

uint32_t FirstNodePosition(const FileControl* host)
{
    uint32_t n = host->H32(hdr::kNodeSize);
    uint32_t headers = static_cast<uint32_t>(hdr::kSize) * (1u + host->header[hdr::kMembers]);
    return n ? (headers + n - 1) / n * n : headers;
}

FileControl* GetFileControl(int file)
{
    EngineState* st = Current();
    if (!st || !st->started) {
        SetError(kErrNoInstance);
        return nullptr;
    }
    if (file < 0 || file >= static_cast<int>(st->files.size())) {
        SetError(kErrFileNumber);
        return nullptr;
    }
    FileControl* fc = st->files[static_cast<size_t>(file)];
    if (!IsOpen(fc)) {
        SetError(kErrNotOpen);
        return nullptr;
    }
    return fc;
}

int FindFileByName(const char* name)
{
    EngineState* st = Current();
    if (!st || !name)
        return -1;
    for (FileControl* fc : st->files)
        if (IsOpen(fc) && fc->member == 0 && CompareFileNames(fc->name, name) == 0)
            return fc->fileNo;
    return -1;
}

void TouchHandle(FileControl* fc)
{
    FileControl* host = fc->host;
    if ((host->mode & kFilePermanent) || host->state != 'y' || host->handle < 0)
        return;
    EngineState* st = Current();
    if (host->inLru) {
        host->lruPrev->lruNext = host->lruNext;
        host->lruNext->lruPrev = host->lruPrev;
    } else {
        host->inLru = true;
        ++st->nonPermanentOpen;
    }
    host->lruPrev = st->lruHead.lruPrev;
    host->lruNext = &st->lruHead;
    st->lruHead.lruPrev->lruNext = host;
    st->lruHead.lruPrev = host;
}

int GiveUpOneHandle()
{
    EngineState* st = Current();
    if (!st)
        return kErrNoInstance;
    FileControl* victim = st->lruHead.lruNext;
    if (victim == &st->lruHead)
        return kErrCannotOpen;
    LruUnlink(victim);
    os::Close(victim->handle);
    victim->handle = -1;
    victim->state = 'v';
    return 0;
}

int EnsureHandle(FileControl* fc)
{
    FileControl* host = fc->host;
    if (host->state == 'y') {
        TouchHandle(host);
        return 0;
    }
    if (host->state != 'v')
        return SetError(kErrNotOpen);
    int handle = -1;
    int rc = OpenHandle(host->name, host->mode, &handle);
    if (rc) {
        SetSysError(rc);
        return SetError(kErrHandleReopen);
    }
    host->handle = handle;
    host->state = 'y';
    TouchHandle(host);
    return 0;
}

int ReopenFile(int file)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    SetError(0);
    // An open handle is left as it is; a handle given up is taken back (38 when that fails).
    return EnsureHandle(fc) ? SetError(kErrReopen) : 0;
}

FileControl* HeaderOwner(FileControl* fc)
{
    if (!fc->superHost)
        return fc->host;
    return fc->member ? Current()->files[static_cast<size_t>(fc->fileNo - fc->member)] : fc;
}

int WriteFileHeader(FileControl* fc)
{
    if (fc->superHost) {
        int rc = WriteMemberHeader(fc);
        if (rc)
            return rc;
    }
    FileControl* host = fc->host;
    size_t members = host->members.size();
    std::vector<uint8_t> image((members + 1) * hdr::kSize);
    memcpy(image.data(), host->header, hdr::kSize);
    for (size_t k = 0; k < members; ++k)
        memcpy(image.data() + (k + 1) * hdr::kSize, host->members[k]->header, hdr::kSize);
    int rc = DirectWrite(host, 0, image.data(), static_cast<uint32_t>(image.size()));
    if (rc)
        return rc;
    host->headerDirty = false;
    for (FileControl* m : host->members)
        m->headerDirty = false;
    return 0;
}

int CheckWritable(FileControl* fc)
{
    FileControl* host = fc->host;
    if (host->mode & kFileReadOnly)
        return SetError(kErrOpenedReadOnly);
    if (host->header[hdr::kFlags] & hdr::kFlagReadOnly)
        return SetError(kErrHeaderReadOnly);
    return 0;
}

int MarkUpdated(FileControl* fc)
{
    int rc = CheckWritable(fc);
    if (rc)
        return rc;
    FileControl* host = fc->host;
    if (host->header[hdr::kMark] == hdr::kMarkClean) {
        host->header[hdr::kMark] = hdr::kMarkUpdated;
        host->headerDirty = true;
        rc = WriteFileHeader(host);   // the mark must reach the disk before any other change
        if (rc)
            return SetError(rc);
    }
    return 0;
}

uint32_t ExtendFile(FileControl* fc, uint32_t length)
{
    FileControl* host = fc->host;
    const uint32_t before = host->H32(hdr::kLogicalEnd);
    uint32_t end = before;
    if (host->Type() == kIndexFile) {
        uint32_t first = FirstNodePosition(host);
        if (end < first)
            end = first;
    }
    uint32_t newEnd = end + length;
    if (newEnd < end || newEnd > 0x7FFFFFFFu) {
        SetError(kErrEndWrap);
        return 0;
    }
    host->SetH32(hdr::kLogicalEnd, newEnd);
    uint32_t ext = host->H32(hdr::kExtSize);
    if (ext > 0 && EnsureHandle(host) == 0) {
        // Grow the physical file by at least the extension size, writing zeros.
        int64_t physical = os::Size(host->handle);
        if (physical >= 0 && newEnd > physical) {
            uint64_t target = static_cast<uint64_t>(physical) + ext;
            if (target < newEnd)
                target = newEnd;
            std::vector<uint8_t> zeros(Current()->pageSize, 0);
            for (uint64_t p = static_cast<uint64_t>(physical); p < target;) {
                uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(zeros.size(), target - p));
                if (DirectWrite(host, static_cast<uint32_t>(p), zeros.data(), n)) {
                    host->SetH32(hdr::kLogicalEnd, before);   // the space was not made: nothing moves
                    return 0;
                }
                p += n;
            }
        }
    }
    return end;
}

namespace {

int CreateData(int file, const char* name, int recordLength, uint32_t extensionSize, int mode, bool superfile)
{
    int rc;
    FileControl* fc = TakeBlock(file, &rc);
    if (!fc)
        return rc;
    SetError(0);
    if (superfile && (rc = DirectoryNumberFree(file)) != 0)
        return SetError(rc);
    {
        char member[hdr::kMemberNameLength];
        int split = name ? SplitMemberName(name, member) : 0;
        if (split < 0)
            return SetError(kErrNameTooLong);
        if (split > 0 && strlen(name) < sizeof fc->name && !superfile)
            return CreateMember(file, name, split, recordLength, mode);
    }
    if (!name || !*name)
        return SetError(kErrNoName);
    if (strlen(name) >= sizeof fc->name)
        return SetError(kErrNameTooLong);
    if (recordLength < 1 || recordLength > 0xFFFF || extensionSize > hdr::kMaxExtension)
        return SetError(kErrBadStart);
    if (!(mode & kFileVariable) && recordLength < frec::kMinLength)
        return SetError(kErrBadStart);   // a released record holds its 0xFF mark and a 4-byte link
    if (int member = CheckMemberName(name))
        return SetError(member);   // a host named with "!" itself
    int handle = -1;
    rc = CreateHandle(name, mode, &handle);
    if (rc)
        return SetError(rc);
    fc->handle = handle;
    strcpy(fc->name, name);
    fc->mode = mode;
    fc->member = 0;
    fc->host = fc;
    fc->state = 'y';
    uint8_t* h = fc->header;
    memset(h, 0, hdr::kSize);
    Put16(h + hdr::kFormat, hdr::kFormatWord);
    h[hdr::kType] = static_cast<uint8_t>((mode & kFileVariable) ? kVariableData : kFixedData);
    Put16(h + hdr::kRecLen, static_cast<uint32_t>(recordLength));
    h[hdr::kPad] = ' ';
    Put32(h + hdr::kNodeSize, Current()->nodeSize);
    Put32(h + hdr::kExtSize, extensionSize);
    Put32(h + hdr::kCreateMode, static_cast<uint32_t>(mode));
    Put32(h + hdr::kLogicalEnd, hdr::kSize);
    if (superfile)
        h[hdr::kFlags] |= hdr::kFlagSuperfileHost;
    TouchHandle(fc);
    rc = WriteFileHeader(fc);
    if (!rc && fc->Type() == kVariableData)
        rc = SetupSpaceIndex(fc);
    if (!rc && superfile)
        rc = BindDirectory(fc);
    if (!rc && !(mode & kFileNoResources))
        rc = EnableResources(file);
    if (!rc)
        rc = FlushFiles(file);
    if (rc) {
        FlushNodes(fc, false);
        FlushFilePages(fc, false);
        if (fc->directory)
            ReleaseBlock(fc->directory);
        ReleaseBlock(fc);
        return SetError(rc);
    }
    return SetError(0);
}

}  // namespace

int CreateDataFile(int file, const char* name, int recordLength, uint32_t extensionSize, int mode)
{
    return CreateData(file, name, recordLength, extensionSize, mode, false);
}

int CreateSuperfileHost(int file, const char* name, int recordLength, uint32_t extensionSize, int mode)
{
    return CreateData(file, name, recordLength, extensionSize, mode | kFileVariable, true);
}

int CreateIndexFile(int file, const char* name, int keyLength, int keyType, int duplicates, int members,
                    uint32_t extensionSize, int mode)
{
    int rc;
    FileControl* fc = TakeBlock(file, &rc);
    if (!fc)
        return rc;
    SetError(0);
    if (!name || !*name)
        return SetError(kErrNoName);
    if (strlen(name) >= sizeof fc->name)
        return SetError(kErrNameTooLong);
    if (members < 0 || members > hdr::kMaxMembers)
        return SetError(kErrMember);
    if (extensionSize > hdr::kMaxExtension)
        return SetError(kErrBadStart);
    EngineState* st = Current();
    if (file + members >= static_cast<int>(st->files.size()))
        return SetError(kErrFileNumber);
    for (int k = 1; k <= members; ++k)
        if (st->files[static_cast<size_t>(file + k)]->state != 'n')
            return SetError(kErrNumberInUse);
    if (mode & kFileVariable)
        return SetError(kErrFileType);
    rc = CheckKeyDefinition(keyLength, keyType, duplicates, st->nodeSize);
    if (rc)
        return SetError(rc);
    {
        char member[hdr::kMemberNameLength];
        int split = SplitMemberName(name, member);
        if (split < 0)
            return SetError(kErrNameTooLong);
        if (split > 0)
            return CreateIndexMemberFile(file, name, split, keyLength, keyType, duplicates, members, mode);
    }
    int handle = -1;
    rc = CreateHandle(name, mode, &handle);
    if (rc)
        return SetError(rc);
    fc->handle = handle;
    strcpy(fc->name, name);
    fc->mode = mode;
    fc->host = fc;
    fc->state = 'y';
    uint8_t* h = fc->header;
    memset(h, 0, hdr::kSize);
    FillIndexHeader(h, keyLength, keyType, duplicates, 0, st->nodeSize);
    h[hdr::kMembers] = static_cast<uint8_t>(members);
    Put32(h + hdr::kExtSize, extensionSize);
    Put32(h + hdr::kCreateMode, static_cast<uint32_t>(mode));
    Put32(h + hdr::kLogicalEnd, FirstNodePosition(fc));
    KeyLayout lay;
    ComputeLayout(lay, keyLength, keyType, duplicates, st->nodeSize);
    SetupIndex(fc->index, fc, fc, 0, lay, false);
    // Reserve the declared members' numbers; CreateIndexMember fills them in.
    for (int k = 1; k <= members; ++k)
        st->files[static_cast<size_t>(file + k)]->state = 'm';
    TouchHandle(fc);
    // The header area of the declared members is written as zeros now.
    std::vector<uint8_t> image(static_cast<size_t>(hdr::kSize) * (members + 1), 0);
    memcpy(image.data(), h, hdr::kSize);
    rc = DirectWrite(fc, 0, image.data(), static_cast<uint32_t>(image.size()));
    if (!rc && !(mode & kFileNoResources))
        rc = EnableResources(file);
    if (!rc)
        rc = FlushFiles(file);
    if (rc) {
        for (int k = 1; k <= members; ++k)
            st->files[static_cast<size_t>(file + k)]->state = 'n';
        FlushNodes(fc, false);
        ReleaseBlock(fc);
        return SetError(rc);
    }
    return SetError(0);
}

int CreateIndexMember(int hostFile, int keyLength, int keyType, int duplicates, int member)
{
    FileControl* host = GetFileControl(hostFile);
    SetError(0);
    if (!host)
        return SetError(EngineError() ? EngineError() : kErrNotOpen);
    if (host->Type() != kIndexFile || host->member != 0)
        return SetError(kErrFileType);
    if (member < 1 || member > host->header[hdr::kMembers])
        return SetError(kErrMember);
    EngineState* st = Current();
    FileControl* fc = st->files[static_cast<size_t>(hostFile + member)];
    if (fc->state != 'm')
        return SetError(kErrNumberInUse);
    int rc = CheckKeyDefinition(keyLength, keyType, duplicates, host->H32(hdr::kNodeSize));
    if (rc)
        return SetError(rc);
    rc = CheckWritable(host);
    if (rc)
        return rc;
    memset(fc->header, 0, hdr::kSize);
    FillIndexHeader(fc->header, keyLength, keyType, duplicates, member, host->H32(hdr::kNodeSize));
    fc->member = member;
    fc->host = host;
    fc->handle = -1;
    strcpy(fc->name, host->name);
    fc->mode = host->mode;
    fc->state = 'y';
    KeyLayout lay;
    ComputeLayout(lay, keyLength, keyType, duplicates, host->H32(hdr::kNodeSize));
    SetupIndex(fc->index, fc, host, static_cast<uint8_t>(member), lay, false);
    if (host->superHost) {
        // An index of a superfile member: its nodes are pieces of the host the member owns, its
        // header a part of the member's header record.
        fc->host = host->host;
        fc->superHost = host->superHost;
        fc->headerRecord = host->headerRecord;
        fc->index.inHost = true;
    }
    // Members created out of order: the header image needs every slot up to this one, so a
    // member not yet created keeps its reserved block there, its header zero as on the disk.
    for (size_t k = host->members.size(); k < static_cast<size_t>(member); ++k)
        host->members.push_back(st->files[static_cast<size_t>(hostFile) + k + 1]);
    rc = WriteFileHeader(host);
    if (rc) {
        fc->state = 'm';
        return SetError(rc);
    }
    return SetError(0);
}

int OpenFile(int file, const char* name, int mode)
{
    EngineState* st = Current();
    if (!st || !st->started)
        return kErrNoInstance;
    SetError(0);
    if (!name || !*name)
        return SetError(kErrNoName);
    int rc;
    FileControl* fc = TakeBlock(file, &rc);
    if (!fc)
        return rc;
    if (strlen(name) >= sizeof fc->name)
        return SetError(kErrNameTooLong);
    {
        char member[hdr::kMemberNameLength];
        int split = SplitMemberName(name, member);
        if (split < 0)
            return SetError(kErrNameTooLong);
        if (split > 0)
            return OpenMember(file, name, split, mode);
    }
    int handle = -1;
    rc = OpenHandle(name, mode, &handle);
    if (rc) {
        SetSysError(rc);
        return SetError(kErrCannotOpen);
    }
    fc->handle = handle;
    strcpy(fc->name, name);
    fc->mode = mode;
    fc->host = fc;
    fc->member = 0;
    fc->state = 'y';
    TouchHandle(fc);

    auto fail = [&](int code) {
        if (fc->directory)
            ReleaseBlock(fc->directory);
        ReleaseBlock(fc);
        return SetError(code);
    };

    size_t got = 0;
    rc = DirectRead(fc, 0, fc->header, hdr::kSize, &got);
    if (rc)
        return fail(rc);
    if (got < static_cast<size_t>(hdr::kSize))
        return fail(kErrNotEngineFile);
    const uint8_t* h = fc->header;
    int type = h[hdr::kType];
    int members = h[hdr::kMembers];
    uint32_t nodeSize = Get32(h + hdr::kNodeSize);
    if (type > 2 || (type != kIndexFile && (members != 0 || h[hdr::kMemberNo] != 0)))
        return fail(kErrNotEngineFile);
    const bool superfile = (h[hdr::kFlags] & hdr::kFlagSuperfileHost) != 0;
    if (superfile && (type != kVariableData || Get32(h + hdr::kLogicalEnd) % vrec::kHostAlign != 0))
        return fail(kErrNotEngineFile);
    if (superfile && (rc = DirectoryNumberFree(file)) != 0)
        return fail(rc);
    if (nodeSize > st->nodeSize)
        return fail(kErrNodeSize);
    if (nodeSize < 128 || nodeSize % 128 != 0)
        return fail(kErrNotEngineFile);
    if ((mode & kFileVariable) && type == kFixedData)
        return fail(kErrFileType);
    if (Get16(h + hdr::kFormat) != hdr::kFormatWord)
        return fail(kErrFormat);
    if (Get16(h + hdr::kRecLen) >= 256 && type == kIndexFile)
        return fail(kErrKeyLength);
    if (h[hdr::kMark] == hdr::kMarkCompacting)
        return fail(kErrCompacting);
    if (members > hdr::kMaxMembers || h[hdr::kMemberNo] != 0)
        return fail(kErrMember);
    if (Get32(h + hdr::kFeatures) != 0)
        return fail(kErrNeedsFeature);
    uint32_t minEnd = type == kIndexFile ? FirstNodePosition(fc) : static_cast<uint32_t>(hdr::kSize);
    uint32_t logicalEnd = Get32(h + hdr::kLogicalEnd);
    if (logicalEnd < minEnd || logicalEnd > hdr::kMaxLogicalEnd)
        return fail(kErrNotEngineFile);
    // A damaged extension size would make the first write grow the file by up to 4 GiB.
    if (Get32(h + hdr::kExtSize) > hdr::kMaxExtension)
        return fail(kErrNotEngineFile);
    // Every node of an index file up to its logical end is written whole before the header that
    // counts it, so a shorter file lost its tail: opening it would show part of the tree as all
    // of it. (A data file may legitimately end before its logical end: space handed out but not
    // yet written.)
    if (type == kIndexFile && os::Size(handle) < static_cast<int64_t>(logicalEnd))
        return fail(kErrNotEngineFile);
    // The unwritten tail of a data file is bounded too: a logical end far beyond the file is
    // damage, and the first new record would otherwise be written out there (growing the file
    // by up to 2 GiB) and record lengths could reach past anything the file holds.
    if (type != kIndexFile &&
        os::Size(handle) + static_cast<int64_t>(hdr::kMaxExtension) < static_cast<int64_t>(logicalEnd))
        return fail(kErrNotEngineFile);

    if (type == kIndexFile) {
        KeyLayout lay;
        rc = ComputeLayout(lay, Get16(h + hdr::kRecLen), h[hdr::kKeyType], h[hdr::kDups], nodeSize);
        if (rc)
            return fail(rc == kErrKeyTypeFeature ? kErrKeyTypeFeature : kErrNotEngineFile);
        lay.pad = h[hdr::kPad];   // SetPadding may have changed it
        SetupIndex(fc->index, fc, fc, 0, lay, false);
        if (file + members >= static_cast<int>(st->files.size()))
            return fail(kErrFileNumber);
        for (int k = 1; k <= members; ++k)
            if (st->files[static_cast<size_t>(file + k)]->state != 'n')
                return fail(kErrNumberInUse);
        std::vector<uint8_t> mh(static_cast<size_t>(hdr::kSize) * members);
        if (members) {
            rc = DirectRead(fc, hdr::kSize, mh.data(), static_cast<uint32_t>(mh.size()), &got);
            if (rc)
                return fail(rc);
            if (got < mh.size())
                return fail(kErrMemberChain);
        }
        for (int k = 1; k <= members; ++k) {
            const uint8_t* m = mh.data() + static_cast<size_t>(k - 1) * hdr::kSize;
            if (Get16(m + hdr::kFormat) != hdr::kFormatWord || m[hdr::kType] != kIndexFile || m[hdr::kMemberNo] != k)
                return fail(kErrMemberChain);
            if (m[hdr::kKeyType] & 3)
                return fail(kErrKeyTypeFeature);
            KeyLayout ml;
            rc = ComputeLayout(ml, Get16(m + hdr::kRecLen), m[hdr::kKeyType], m[hdr::kDups], nodeSize);
            if (rc)
                return fail(rc == kErrKeyLength ? kErrKeyLength : kErrNotEngineFile);
        }
        for (int k = 1; k <= members; ++k) {
            FileControl* mc = st->files[static_cast<size_t>(file + k)];
            memcpy(mc->header, mh.data() + static_cast<size_t>(k - 1) * hdr::kSize, hdr::kSize);
            mc->state = 'y';
            mc->member = k;
            mc->host = fc;
            mc->handle = -1;
            strcpy(mc->name, fc->name);
            mc->mode = mode;
            KeyLayout ml;
            ComputeLayout(ml, Get16(mc->header + hdr::kRecLen), mc->header[hdr::kKeyType], mc->header[hdr::kDups],
                          nodeSize);
            ml.pad = mc->header[hdr::kPad];
            SetupIndex(mc->index, mc, fc, static_cast<uint8_t>(k), ml, false);
            fc->members.push_back(mc);
        }
    } else if (type == kVariableData) {
        rc = SetupSpaceIndex(fc);
        if (!rc && superfile)
            rc = BindDirectory(fc);
        if (rc)
            return fail(kErrNotEngineFile);
    }

    if (h[hdr::kMark] != hdr::kMarkClean && !(mode & kFileIgnoreMark)) {
        for (FileControl* mc : fc->members)
            ReleaseBlock(mc);
        return fail(kErrNotClosed);
    }
    // The schema and the collating tables are kept in memory while the file is open.
    if ((rc = LoadDefinitions(fc)) != 0) {
        for (FileControl* mc : fc->members)
            ReleaseBlock(mc);
        return fail(rc);
    }
    return SetError(0);
}

int CloseFile(int file, int /*mode*/)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    SetError(0);
    if (fc->member != 0)
        return SetError(kErrMember);
    if (fc->superHost)
        return CloseMember(fc);
    if (fc->directory) {
        // Members close before their host (which must not close itself again when the last goes).
        fc->openedOnDemand = false;
        CloseMembersOf(fc);
    }
    int first = FlushFilePages(fc, false);
    int rc = FlushNodes(fc, false);
    if (!first)
        first = rc;
    if (!first && fc->header[hdr::kMark] != hdr::kMarkClean && fc->header[hdr::kMark] != hdr::kMarkCompacting) {
        // A clean close: only when every change reached the disk is the mark cleared.
        fc->header[hdr::kMark] = hdr::kMarkClean;
        Put32(fc->header + hdr::kCloseTime, static_cast<uint32_t>(EngineNow()));
        first = WriteFileHeader(fc);
    } else if (!first && (fc->headerDirty || std::any_of(fc->members.begin(), fc->members.end(),
                                                         [](FileControl* m) { return m->headerDirty; }))) {
        first = WriteFileHeader(fc);
    }
    for (FileControl* mc : fc->members)
        ReleaseBlock(mc);
    // Reserved member numbers of a file whose members were never created go back too.
    EngineState* st = Current();
    for (int k = 1; k <= fc->header[hdr::kMembers]; ++k) {
        size_t n = static_cast<size_t>(file + k);
        if (n < st->files.size() && st->files[n]->state == 'm')
            st->files[n]->state = 'n';
    }
    if (fc->directory)
        ReleaseBlock(fc->directory);
    ReleaseBlock(fc);
    return SetError(first);
}

}  // namespace kr
