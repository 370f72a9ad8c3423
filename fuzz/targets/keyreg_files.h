// The input of the keyreg_files target (its first byte picks the way in) and the names it writes:
//   'P' + [parameter file, the data file, the index file]  each of the first two as keyreg_db.h
//        holds two files: a 4-byte little-endian length, then the bytes;
//   'H' (or any other byte) + the superfile host file.
#pragma once

namespace keyreg_files {

const char kParameterWay = 'P';
const char kHostWay = 'H';
const char *const kParameterName = "setup.prm";   // names "p.dat" and "p.idx" in the seeds
const char *const kHostName = "h.sfh";
const int kFilesLooked = 16;       // data files of a parameter file looked for under 0 .. 15
const int kHostFiles = 24;         // file numbers of the engine started for a host
const size_t kMembersOpened = 8;   // members of a host opened at most

}  // namespace keyreg_files
