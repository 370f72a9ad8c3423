/* LHA.EXE stand-in: the commands coffer32 gives an LHA for DOS, done on .LZH archives.
 *
 *   LHA e|x [/x1] [/c1] [/m1] [/n1] [/p] archive [folder\] [@list | names]   extract
 *   LHA t [/m1] [/n1] archive [names]                                        test
 *   LHA l|v archive [names]                                                  list
 *   LHA a|u|f|m [/m1] [/n1] [/r1x1] archive [base\] @list | names            add, update,
 *                                                                            freshen, move
 *   LHA d [/m1] [/p] archive @list | names                                   delete
 *   LHA s [/m1] [/x1] archive                                                self-extracting
 *                                                                            <archive>.EXE
 *
 * Switches (any case, several after one '/'): x1 keep folders, m1 no questions (overwrite),
 * p match names with their folders, r1 take subfolders, c1 n1 accepted. An archive named
 * without an extension gets ".LZH". Exit codes: 0 done, 1 some file not processed (CRC error
 * or not found), 2 fatal error, 3 the new archive could not be written. */
#pragma once

#include <string>
#include <vector>

#include "archiver_tool.h"

struct lha_command {
    char command = 0;                  /* lower case */
    bool paths = false, overwrite = false, full_match = false, recurse = false;
    std::string archive;
    std::string folder;                /* extract target or add base folder ("" none) */
    std::vector<std::string> names;    /* patterns, list files read ("" none: all) */
};

enum lha_exit { lha_ok = 0, lha_not_processed = 1, lha_fatal = 2, lha_temp_failed = 3 };

/* lha_read.cpp */
int lha_list(const lha_command &c);
int lha_extract(const lha_command &c, bool test_only);

/* lha_write.cpp */
int lha_add(const lha_command &c);
int lha_delete(const lha_command &c);
