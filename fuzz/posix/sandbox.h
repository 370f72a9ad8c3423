// The fuzz sandbox: where a fuzzed module may write, and how much.
//
// Each run of a target gets a fresh folder tree under one per-process root in $TMPDIR:
//   <root>/run/target   the folder handed to the module as its extraction target
//   <root>/run/temp     the module's temporary folder (where it has one)
// The POSIX seam (win32_posix.cpp, io.h) calls check_write before it creates, writes, renames,
// deletes or changes anything: a path outside those two folders is an invariant failure and
// ends the process with one line on stderr, so libFuzzer keeps the input. Written bytes are
// counted against the run's budget (what the input can give), so an archive that would fill
// the disk is caught before it does.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz_sandbox {

// Starts a run: empties and recreates run/target and run/temp; budget is the most bytes the
// module may write in this run. Returns the target folder (no trailing separator).
std::string begin_run(uint64_t budget);
std::string target_folder();
std::string temp_folder();
// Writes the fuzz input to a file of that leaf name outside the writable folders (the module
// reads it from there) and returns its path.
std::string write_input(const char *leaf, const uint8_t *data, size_t size);

// The path with '\' turned into '/' (what Wine does for the module on Windows).
std::string native_path(const char *path);
// Ends the process when path (after native_path and lexical normalisation) is not inside the
// writable folders.
void check_write(const char *path, const char *what);
// Counts bytes about to be written; ends the process when the run's budget is exceeded.
void count_written(uint64_t n);
uint64_t written();

// Ends the run: walks run/ (nothing may exist outside target/ and temp/; the files' total size
// must stay within the budget) and removes everything. Returns the total size of the files
// found in target/.
uint64_t end_run();

// Prints "fuzz invariant: <text>" and aborts.
[[noreturn]] void fail(const std::string &text);

}  // namespace fuzz_sandbox
