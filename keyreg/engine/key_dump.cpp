// Diagnostic entries of the engine that the key/value tree does not call: dumping the keys of an
// index to a file, and the key-by-ordinal query of parameter files.
#include "kr_keys.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kr_os.h"

namespace kr {

// Walks an index in key order with FirstKey and NextKey. DumpKeys opens the index itself under
// spare file numbers, writes each key with its position to a newly created file, and returns the
// count, or -1 with the error code set. KeyByOrdinal works on a file number that is already open
// and hands back one key as text. Both rely on the engine's shared error code, which must be read
// before another engine call clears it.
long DumpKeys(int member, const char* indexName, const char* outputName)
{
    EngineState* st = Current();
    if (!st || !st->started) {
        SetError(kErrNoInstance);
        return -1;
    }
    SetError(0);
    if (!indexName || !*indexName || !outputName || !*outputName) {
        SetError(kErrNoName);
        return -1;
    }
    if (member < 0 || member > hdr::kMaxMembers) {
        SetError(kErrMember);
        return -1;
    }
    // The highest run of free numbers that can hold the file and its members.
    int files = static_cast<int>(st->files.size());
    int first = -1;
    // With 10 numbers and member 2, n starts at 7 and needs 7, 8 and 9 all free.
    for (int n = files - 1 - member; n >= 0 && first < 0; --n) {
        bool free = true;
        for (int k = 0; k <= member && free; ++k)
            free = st->files[static_cast<size_t>(n + k)]->state == 'n';
        if (free)
            first = n;
    }
    if (first < 0) {
        SetError(kErrNumberInUse);
        return -1;
    }
    int rc = OpenFile(first, indexName, kFileReadOnly | kFileIgnoreMark);
    if (rc)
        return -1;
    FileControl* host = st->files[static_cast<size_t>(first)];
    if (host->Type() != kIndexFile || member > host->header[hdr::kMembers]) {
        int error = host->Type() != kIndexFile ? kErrFileType : kErrMember;
        // Closing comes before SetError because CloseFile clears the error code on entry.
        CloseFile(first, 0);
        SetError(error);
        return -1;
    }
    int out = -1, sysErr = 0;
    rc = os::Create(outputName, &out, &sysErr);
    if (rc) {
        CloseFile(first, 0);
        SetSysError(sysErr);
        SetError(rc == kErrFileExists ? kErrFileExists : kErrCannotOpen);
        return -1;
    }
    const int K = st->files[static_cast<size_t>(first + member)]->index.lay.keyLen;
    std::vector<uint8_t> key(static_cast<size_t>(K) + 4);
    long count = 0;
    uint64_t at = 0;
    int error = 0;
    for (uint32_t pos = FirstKey(first + member, key.data()); pos; pos = NextKey(first + member, key.data())) {
        // Each entry is the K key bytes plus a 4-byte position, so with K = 12 entries start at 0,
        // 16, 32.
        Put32(key.data() + K, pos);
        if ((error = os::WriteAt(out, at, key.data(), key.size(), &sysErr)) != 0)
            break;
        at += key.size();
        ++count;
    }
    // A zero position ends the walk both after the last key and on a failure; only the error code
    // tells them apart.
    if (!error)
        error = EngineError();
    os::Close(out);
    CloseFile(first, 0);
    if (error) {
        SetSysError(sysErr);
        SetError(error);
        return -1;
    }
    return count;
}

int KeyByOrdinal(int file, void* buffer, int length, long ordinal)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    if (!fc->parameterFile)
        return SetError(kErrNotParameterFile);
    Index* ix = IndexOf(file, true);
    if (!ix)
        return EngineError();
    if (!buffer || length < 1)
        return SetError(kErrNoBuffer);
    if (ordinal < 1)
        return SetError(kErrNoRecordForKey);
    // The walk moves the index's current key: the caller's stays as it was.
    const std::vector<uint8_t> savedKey = ix->curKey;
    const uint32_t savedLeaf = ix->curLeaf;
    const int savedEntry = ix->curEntry;
    const bool savedValid = ix->curValid;
    std::vector<uint8_t> key(static_cast<size_t>(ix->lay.keyLen));
    uint32_t pos = FirstKey(file, key.data());
    // Ordinal 3 takes FirstKey and two NextKey calls, so the cost grows with the ordinal.
    for (long n = 1; pos && n < ordinal; ++n)
        pos = NextKey(file, key.data());
    int rc = EngineError();
    ix->curKey = savedKey;
    ix->curLeaf = savedLeaf;
    ix->curEntry = savedEntry;
    ix->curValid = savedValid;
    if (!pos)
        return SetError(rc ? rc : kErrNoRecordForKey);
    // With duplicates, the last 4 bytes of the key are left out of the text: keyLen 12 leaves 8.
    size_t n = static_cast<size_t>(ix->lay.keyLen - (ix->lay.dups ? 4 : 0));
    while (n > 0 && key[n - 1] == ' ')
        --n;
    // One byte is kept for the terminator, so a longer key is cut without an error; length 1
    // yields an empty string.
    n = std::min({n, static_cast<size_t>(kMaxKeyBuffer - 1), static_cast<size_t>(length - 1)});
    memcpy(buffer, key.data(), n);
    static_cast<char*>(buffer)[n] = 0;
    return 0;
}

}  // namespace kr
