// cy32_harness.exe: drives cy32.dll from the command line and prints what came back, one
// line per row, callback and result. For scripts on the Linux side (through wine-run) and
// for the benchmark.
//
//   cy32_harness <dll> list <archive>
//   cy32_harness <dll> extract <archive> <folder> [options] [names...]
//   cy32_harness <dll> test <archive> [options] [names...]
//   cy32_harness <dll> uncompress <type> <archive> <folder or -> [options] [names...]
//   cy32_harness <dll> drop <name>...
//   cy32_harness <dll> zip <archive> [zip options] [names...]
// zip options: --action add|update|freshen|delete  --move  --recurse  --paths (save full
// paths)  --level <0-9>  --store  --password <text>  --temp <folder>  --comment <text>
// (comment mode)  --stop-poll <n>  --hidden  --archive-only  --reset-attr  --next-disk <n,n,...>
// (next-disk answers in order, then 1)  --first-disk <n>
// options: --password <text>  --overwrite  --junk  --newer  --answers <n,n,...> (overwrite
// questions, in order)  --quiet (no callback lines)
//
// Output: "row\t..." per listed entry, "call\t..." per callback, "result\t<code>".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Hands back exit code 2, so callers can write "return usage()". The other codes are 1 when drop
// gets no list, 3 when the library does not load, and 4 when the returned code and the result
// field of the request disagree.
int usage()
{
    std::fprintf(stderr, "usage: cy32_harness <dll> list|extract|test|uncompress|drop ...\n");
    return 2;
}

// Scripts split this line on tabs, so the order of the fields is part of the tool's output format.
// Flags, CRC and external attributes are hexadecimal, the other numbers decimal. Date and time
// share one field with a space inside it.
void print_row(const cyh::Row &r)
{
    std::printf("row\t%d\t%d\t%s\t%d\t%d\t%u\t%04x\t%u\t%s\t%08x\t%u\t%u\t%08x\n", r.index, r.total, r.name.c_str(),
                r.host(), r.version_made(), r.version_needed(), r.flags(), r.method(),
                cyh::dos_text(r.dos_date(), r.dos_time()).c_str(), r.crc(), r.csize(), r.usize(), r.external());
}

// Turns the command line into one ZipRequest, makes a single zip call and then prints what the
// recorder collected. The request only borrows its strings and name nodes, so their owners are
// locals of this function that outlive the call.
int run_zip(cyh::Library &library, cyh::Recorder &recorder, int argc, char **argv)
{
    if (argc < 4)
        return usage();
    ZipRequest request;
    std::memset(&request, 0, sizeof request);
    request.archive = argv[3];
    request.method = -1;
    request.level = 6;
    request.action = CY_ZIP_ADD;
    std::string password, temp;
    std::vector<std::string> names;
    for (int at = 4; at < argc; ++at) {
        std::string a = argv[at];
        // An option that needs a value but stands last on the line fails this test and falls
        // through to the final branch, where it is taken as a name.
        bool more = at + 1 < argc;
        if (a == "--action" && more) {
            std::string v = argv[++at];
            request.action = v == "update" ? CY_ZIP_UPDATE : v == "freshen" ? CY_ZIP_FRESHEN
                           : v == "delete" ? CY_ZIP_DELETE : CY_ZIP_ADD;
            // A delete request carries recurse even when --recurse is not given.
            if (request.action == CY_ZIP_DELETE)
                request.recurse = 1;
        } else if (a == "--move") {
            request.move = 1;
        } else if (a == "--recurse") {
            request.recurse = 1;
        } else if (a == "--paths") {
            request.save_full_path = 1;
        } else if (a == "--level" && more) {
            request.level = std::atoi(argv[++at]);
        } else if (a == "--store") {
            request.method = 0;
            request.level = 0;
        } else if (a == "--password" && more) {
            password = argv[++at];
        } else if (a == "--temp" && more) {
            temp = argv[++at];
        } else if (a == "--comment" && more) {
            recorder.comment_to_supply = argv[++at];
            request.comment_mode = 1;
        } else if (a == "--stop-poll" && more) {
            recorder.stop_poll_at = std::atol(argv[++at]);
        } else if (a == "--next-disk" && more) {
            // Answers of the next-disk callback in order, "1,1,2"; later calls answer 1.
            std::string list = argv[++at];
            // Cuts the list at its commas. With "1,1,2" the pieces start at 0, 2 and 4; the last
            // search finds no comma, so min() gives the list size 5, "2" is taken, and from
            // becomes 6, which ends the loop. An empty piece counts as 0.
            for (size_t from = 0; from < list.size();) {
                size_t comma = std::min(list.find(',', from), list.size());
                recorder.next_disk_answers.push_back(std::atoi(list.substr(from, comma - from).c_str()));
                from = comma + 1;
            }
        } else if (a == "--first-disk" && more) {
            recorder.first_disk_answer = std::atoi(argv[++at]);
        } else if (a == "--hidden") {
            request.include_system_hidden = 1;
        } else if (a == "--archive-only") {
            request.archive_attr_only = 1;
        } else if (a == "--reset-attr") {
            request.reset_archive_attr = 1;
        } else {
            names.push_back(a);
        }
    }
    // The flag and the pointer are set together. An empty password text therefore counts as no
    // password at all.
    if (!password.empty()) {
        request.password_given = 1;
        request.password = password.c_str();
    }
    if (!temp.empty())
        request.temp_dir = temp.c_str();
    // The program's NameList: one heap node per name.
    std::vector<std::vector<char>> nodes(names.size());
    CyNameNode *head = nullptr;
    // Runs backwards because each node is put in front of the list: for names a and b, b is linked
    // first and a then points to it, so the library meets them in command-line order. The outer
    // vector has its final size already, so the node buffers do not move while they are being
    // linked. Each buffer has room for the struct, the text and its terminator.
    for (size_t i = names.size(); i-- > 0;) {
        nodes[i].assign(sizeof(CyNameNode) + names[i].size() + 1, 0);
        auto *node = reinterpret_cast<CyNameNode *>(nodes[i].data());
        node->next = head;
        std::memcpy(node->text, names[i].c_str(), names[i].size() + 1);
        head = node;
    }
    request.names = head;
    int rc = library.zip(&request);
    // Callback lines are printed after the operation has ended, grouped by kind. The progress
    // values below are thus not interleaved with the calls around them.
    for (const std::string &call : recorder.calls)
        std::printf("call\t%s\n", call.c_str());
    for (uint64_t p : recorder.progress)
        std::printf("progress\t%llu\n", static_cast<unsigned long long>(p));
    for (const std::string &v : recorder.violations)
        std::printf("violation\t%s\n", v.c_str());
    std::printf("result\t%d\n", rc);
    // The exit code tells whether the returned code matches the one left in the request, not
    // whether the operation succeeded. A failed zip that reports itself consistently still exits
    // with 0; scripts must read the result line.
    return rc == request.result ? 0 : 4;
}

}  // namespace

int main(int argc, char **argv)
{
    // Under Wine an unbuffered stdout costs a server round trip per character.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    if (argc < 3)
        return usage();
    cyh::Library library;
    std::string error;
    if (!library.load(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    // The callbacks are plain functions that write to the active recorder, so it has to exist
    // before any library call and stay alive until the last one.
    cyh::Recorder recorder;
    recorder.install(library);
    std::string command = argv[2];

    // Handled before the archive commands because what follows the command here is a list of file
    // names, not an archive.
    if (command == "drop") {
        POINT pt = {0, 0};
        HGLOBAL list = library.drag_create_files(&pt, FALSE);
        // Each append returns the handle to use from then on, which replaces the old one. A null
        // handle ends the loop early and leads to exit code 1.
        for (int i = 3; i < argc && list; ++i)
            list = library.drag_append_file(list, argv[i]);
        if (!list)
            return 1;
        auto *p = static_cast<unsigned char *>(GlobalLock(list));
        // The whole memory block is dumped as one line of hex digits, so a script can compare its
        // layout byte by byte.
        for (SIZE_T i = 0; i < GlobalSize(list); ++i)
            std::printf("%02x", p[i]);
        std::printf("\n");
        GlobalUnlock(list);
        GlobalFree(list);
        return 0;
    }

    if (command == "zip")
        return run_zip(library, recorder, argc, argv);

    // Index of the next argument to consume. For uncompress the type is argv[3], the archive
    // argv[4], the folder argv[5], and options start at 6, hence the minimum of six arguments. For
    // extract the archive is argv[3] and the folder argv[4]; list and test have no folder, so
    // their options start at 4.
    int at = 3;
    int type = CY_TYPE_ZIP;
    if (command == "uncompress") {
        if (argc < 6)
            return usage();
        type = std::atoi(argv[at++]);
    }
    if (at >= argc)
        return usage();
    const char *archive = argv[at++];
    const char *target = nullptr;
    if (command == "extract" || command == "uncompress") {
        if (at >= argc)
            return usage();
        // A lone "-" becomes a null target, which differs from an empty folder name.
        target = std::strcmp(argv[at], "-") == 0 ? nullptr : argv[at];
        ++at;
    }
    std::string password;
    bool overwrite = false, junk = false, newer = false, quiet = false;
    std::vector<std::string> names;
    for (; at < argc; ++at) {
        std::string a = argv[at];
        if (a == "--password" && at + 1 < argc) {
            password = argv[++at];
        } else if (a == "--overwrite") {
            overwrite = true;
        } else if (a == "--junk") {
            junk = true;
        } else if (a == "--newer") {
            newer = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--answers" && at + 1 < argc) {
            for (char *p = argv[++at]; *p;) {
                recorder.overwrite_answers.push_back(static_cast<int>(std::strtol(p, &p, 10)));
                // The same answers go into both queues, since unzip and uncompress ask through
                // different callbacks and one run uses just one of the two entries.
                recorder.ask_answers.push_back(recorder.overwrite_answers.back());
                if (*p == ',')
                    ++p;
            }
        } else {
            names.push_back(a);
        }
    }
    // Owns the strings and the pointer array that the request refers to, so it must outlive the
    // library call. Without names its pointer is null. The list command ignores any names given.
    cyh::NameArray name_array(names);
    UnzipRequest request;
    if (command == "list")
        request = cyh::list_request(archive);
    else if (command == "test")
        request = cyh::test_request(archive, name_array);
    else if (command == "extract")
        request = cyh::extract_request(archive, target, name_array);
    else if (command == "uncompress")
        request = cyh::uncompress_request(type, archive, target, name_array);
    else
        return usage();
    // Set after the builder has run, so these options replace whatever the builder put in the
    // three fields, for every command.
    request.overwrite = overwrite;
    request.no_paths = junk;
    request.newer_only = newer;
    if (!password.empty()) {
        request.password_given = 1;
        request.password = password.c_str();
    }
    int rc = command == "uncompress" ? library.uncompress(&request) : library.unzip(&request);
    for (const cyh::Row &row : recorder.rows)
        print_row(row);
    // Every row carries a copy of the end record, so the first one is enough. An operation that
    // delivered no rows prints no end line.
    if (!recorder.rows.empty()) {
        std::printf("end\t");
        for (uint8_t b : recorder.rows.front().end)
            std::printf("%02x", b);
        std::printf("\n");
    }
    // Entry callbacks are left out because the row lines already show them. The quiet option drops
    // the call lines but keeps rows, violations and the result.
    if (!quiet)
        for (const std::string &call : recorder.calls)
            if (call.rfind("unzip.entry", 0) != 0)
                std::printf("call\t%s\n", call.c_str());
    for (const std::string &v : recorder.violations)
        std::printf("violation\t%s\n", v.c_str());
    std::printf("result\t%d\n", rc);
    return rc == request.result ? 0 : 4;
}
