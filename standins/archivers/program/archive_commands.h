/* The read commands every archiver stand-in has, over any of the three formats: list, extract
 * and test the selected entries, saying one line per entry, and counting what happened for the
 * program's own exit code. */
#pragma once

#include "archiver_tool.h"

struct read_request {
    int type = 2;                     /* 2 lzh, 3 arj, 4 arc */
    std::string archive;
    std::vector<std::string> names;   /* patterns; none: all entries */
    bool full_match = false;          /* patterns match folder and name (else a pattern without
                                         a folder matches the name alone) */
    bool test_only = false;
    extract_options options;
};

struct read_report {
    bool opened = false;      /* the archive could be opened */
    bool listed = false;      /* and read as one of its format */
    int selected = 0, done = 0, skipped = 0;
    int damaged = 0, write_failed = 0, refused = 0, unsupported = 0;
    bool ended_early = false;     /* the headers stopped before the end */
    bool unmatched = false;       /* a pattern matched no entry */
};

/* A request of the type for the archive, the names and the switches. */
read_request make_read_request(int type, const std::string &archive, const std::vector<std::string> &names,
                               bool full_match, bool test_only, const std::string &folder, bool use_paths,
                               bool overwrite);
/* Whether an entry name is selected by the patterns. */
bool entry_selected(const std::vector<std::string> &names, bool full_match, const std::string &name);
/* Extract or test. */
read_report run_read(const read_request &rq);
/* The selected entries, one line each; false when the archive could not be read. */
bool run_list(const read_request &rq);
