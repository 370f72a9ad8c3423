// The "zip" entry: adding, replacing, updating, freshening, moving and deleting entries of a
// zip archive, and rewriting its comment.
//
// The new archive is always written whole to a temporary file (created exclusively, in the
// request's temp folder or beside the archive) and put in place of the old one only once it
// is complete; any failure or a stop deletes the temporary and leaves the old archive as it
// was. Files are deleted by a move only after the new archive is in place. A spanned archive
// (removable disks) is written part by part beside the archive, asking for each new disk;
// a stop there deletes the parts written so far.
#pragma once
#include "cy32_api.h"

namespace cy32 {

int run_zip(ZipRequest &request);

}  // namespace cy32
