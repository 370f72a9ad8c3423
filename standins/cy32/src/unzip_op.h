// The "unzip" entry: list a zip archive (one entry callback per central-directory entry),
// hand over its comment, or extract or test the selected entries.
#pragma once
#include "cy32_api.h"

namespace cy32 {

// Runs one unzip request; returns the result code (also stored by the caller).
int run_unzip(const UnzipRequest &request);

}  // namespace cy32
