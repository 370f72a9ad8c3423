// The "uncompress" entry: tar archives, gzip and Unix compress files, and Microsoft
// compress (SZDD, KWAJ) files, extracted to a folder or tested.
#pragma once
#include "cy32_api.h"

namespace cy32 {

int run_uncompress(const UnzipRequest &request);

}  // namespace cy32
