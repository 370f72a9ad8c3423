// CompareItem: the questions the synchronize window asks of one compared row.
//
// A row is a TransferNode of the compare operation's TransferItemTree: side 1 holds the
// profile's source entry, side 2 its target entry (either may be missing); its owning
// TransferItem is the pair of roots and knows which side is remote (a nonzero session handle),
// the profile item's synchronize type (m_compareWord) and the root paths (m_texts[1] source,
// m_texts[2] target). A local entry is a FileObject naming a local file by folder and name; its
// attributes, time and size are the node's local snapshot.
//
// Comparison codes are bits, so that a set of them fits one word.
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "transfer_item_tree.h"

namespace CompareCode {
const int None = 0;           // no owner, neither entry, or an entry that cannot be read
const int Same = 1;           // a directory, or identical times
const int SourceOnly = 2;
const int TargetOnly = 4;
const int SourceNewer = 8;
const int TargetNewer = 16;
}  // namespace CompareCode

// Transfer states of a row.
namespace CompareState {
const LONG NotTransferred = 0;
const LONG Cancelled = 1;
const LONG Failed = 2;
const LONG QueuedUpload = 3;     // queued, direction 2 (source to target)
const LONG QueuedDownload = 4;   // queued, the other direction
const LONG Transferred = 5;
const LONG TransferredBack = 6;
}  // namespace CompareState

// Kinds of GetKind.
enum { COMPARE_KIND_NONE = 0, COMPARE_KIND_DIRECTORY = 1, COMPARE_KIND_FILE = 2, COMPARE_KIND_ROOT_FILE = 3 };

class CompareItem {
public:
    // The code and text of the comparison column (times, then ", " and the sizes).
    static int Compare(const TransferNode *item, CString &text);
    // The status column for the row's transfer state and the code (-1: computed here).
    static void GetStatusText(const TransferNode *item, CString &text, int code);
    static int GetKind(const TransferNode *item);
    // The entry's name (source first) and the text after its last "."; "<unknown>" without one.
    static void GetTypeName(const TransferNode *item, CString &name, CString &type);
    // The entry's path with its side's root replaced by "." (case ignored).
    static void GetRelativePath(const TransferNode *item, CString &path);
    // Full paths of both entries; "<unknown>" for a side without an entry or without owner.
    static void GetPaths(const TransferNode *item, CString &source, CString &target);
    // 2 local source and remote target, 3 remote source and local target, 0 otherwise.
    static int GetDirection(const TransferNode *item);
    // Whether the profile item's synchronize type acts on the code: type 0 not on 4 and 16,
    // type 1 not on 2 and 8, type 2 on everything; a row without owner qualifies.
    static BOOL QualifiesForTransfer(const TransferNode *item, int code);
};
