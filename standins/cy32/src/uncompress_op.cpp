// The uncompress operation (see uncompress_op.h).
//
// Single-file formats (gzip, compress, SZDD, KWAJ) write one file, named by the first name
// of the request (the program's row name) or, without one, by the name the file stores or
// the archive's own name less its compression suffix. tar extracts every selected regular
// file and folder. All of them go through ExtractTarget, so names are sanitised and the
// overwrite questions are asked the same way as for zip.
#include "uncompress_op.h"

#include <cctype>

#include "callback_tables.h"
#include "dos_time.h"
#include "extract_target.h"
#include "gzip_reader.h"
#include "lzw_reader.h"
#include "messages.h"
#include "ms_expand.h"
#include "names.h"
#include "outcome.h"
#include "request_names.h"
#include "tar_reader.h"

namespace cy32 {

namespace {

// State shared by the format functions for one call. It holds a reference to the request, which
// must outlive it, and `done` keeps adding up over all files of the run.
struct Run {
    const UnzipRequest &request;
    UncompressReporter reporter;
    Outcome outcome;
    InFile file;
    uint64_t done = 0;
    explicit Run(const UnzipRequest &r) : request(r) {}
    bool testing() const { return request.test_mode != 0; }
    ExtractOptions options() const
    {
        ExtractOptions o;
        // When testing, the options keep their defaults, as nothing is written and target_dir may
        // be null.
        if (!testing()) {
            o.target_dir = request.target_dir;
            o.junk_paths = request.no_paths != 0;
            o.overwrite = request.overwrite != 0;
            o.newer_only = request.newer_only != 0;
        }
        return o;
    }
    Ticker ticker()
    {
        // Decoders pass the bytes of each step; the reporter gets the running total. The false it
        // returns on a stop request goes back to the decoder. The lambda holds `this`, so it must
        // not outlive the Run.
        return [this](uint64_t n) {
            done += n;
            return reporter.progress(done);
        };
    }
};

// Only `s` is lower-cased, so the suffix must be given in lower case.
bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The archive's own name less a compression suffix (".tgz" and ".taz" become ".tar").
std::string name_from_archive(const std::string &archive)
{
    // "C:\in\Docs.TGZ" gives "Docs.tar" and "notes.gz" gives "notes". With no known suffix ".out"
    // is added, so the result differs from the archive's name.
    std::string base = last_component(archive);
    if (ends_with(base, ".tgz") || ends_with(base, ".taz"))
        return base.substr(0, base.size() - 4) + ".tar";
    // The length test refuses a name that is nothing but a suffix: ".gz" becomes ".gz.out", not an
    // empty name. ".z" also covers ".Z", because ends_with ignores the case of the name.
    for (const char *suffix : {".gz", "-gz", "_gz", ".z", "-z", "_z"})
        if (ends_with(base, suffix) && base.size() > std::char_traits<char>::length(suffix))
            return base.substr(0, base.size() - std::char_traits<char>::length(suffix));
    return base + ".out";
}

// Gives a zero FILETIME when the attributes cannot be read.
FILETIME archive_time(InFile &, const std::string &archive)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(archive.c_str(), GetFileExInfoStandard, &data))
        return data.ftLastWriteTime;
    return FILETIME{};
}

// Writes (or, testing, only decodes) one stream to `name`.
void single_file(Run &run, const std::string &name, EntryFacts facts,
                 const std::function<int(const DataSink &, const Ticker &, std::string &)> &decode)
{
    // Shared by the single-file formats: opens the output, runs `decode` with a sink and a ticker,
    // closes the output, then turns the result into log lines and the run's outcome. Testing takes
    // the same path without opening a file.
    ExtractTarget target(run.reporter, run.options(), run.outcome);
    OutFile out;
    std::string path;
    if (!run.testing() && !target.open_file(name, facts, out, path))
        return;
    run.reporter.file_started(run.testing() ? name : path);
    std::string detail;
    // When testing, the first operand is true and `out`, which was never opened, is not touched.
    DataSink sink = [&](const uint8_t *p, size_t n) { return run.testing() || out.write(p, n); };
    int rc = decode(sink, run.ticker(), detail);
    if (!run.testing()) {
        // The failure is noted while the file has not yet been finished.
        if (rc == CY_WRITE_ERROR)
            target.note_write_failure(out, path);
        // A warning still keeps the file; any other code but CY_OK tells finish_file not to keep
        // it.
        bool keep = rc == CY_OK || rc == CY_WARNING;
        // Failing to finish a good file becomes a write error. After a failed decode `keep` is
        // false, so the first cause is not overwritten.
        if (!target.finish_file(out, path, facts, keep) && keep)
            rc = CY_WRITE_ERROR;
    }
    // A stop must end the run, so it is set as fatal. Other codes are only noted; a write error
    // adds no log line here.
    if (rc == CY_STOPPED) {
        run.outcome.set_fatal(CY_STOPPED);
    } else if (rc == CY_WARNING) {
        run.reporter.status(name + ": " + detail);
        run.outcome.note(rc);
    } else if (rc != CY_OK && rc != CY_WRITE_ERROR) {
        run.reporter.status(msg(IDS_ERROR_IN, name, detail));
        run.outcome.note(rc);
    } else if (rc == CY_WRITE_ERROR) {
        run.outcome.note(rc);
    }
}

// Tries the compress header first and otherwise expects gzip. Both branches choose a name and a
// time, then pass a decoder to single_file.
void gzip_family(Run &run, BufferedReader &reader)
{
    NameSelection selection(run.request);
    std::string archive = run.request.archive;
    EntryFacts facts;
    facts.packed = run.file.size();
    std::string detail;
    if (is_compress_header(reader)) {
        std::string name = selection.first();
        if (name.empty()) {
            name = name_from_archive(archive);
        }
        // The compress format stores no time, so the archive's own is used.
        facts.mtime = archive_time(run.file, archive);
        facts.dos_datetime = filetime_to_dos(facts.mtime);
        uint64_t end = run.file.size();
        // Capturing locals by reference works because single_file calls the decoder before it
        // returns.
        single_file(run, name, facts, [&](const DataSink &sink, const Ticker &tick, std::string &d) {
            return decode_compress(reader, end, sink, tick, d);
        });
        return;
    }
    GzipHeader header;
    int rc = read_gzip_header(reader, header, detail);
    // A bad header is both logged and shown as an error, and the function returns before an output
    // file is opened.
    if (rc != CY_OK) {
        run.reporter.status(detail);
        run.reporter.error(rc, std::string(run.request.archive) + ": " + detail);
        run.outcome.note(rc);
        return;
    }
    // Order of choice: the request's name, the name in the header without its folders, then one
    // made from the archive's name.
    std::string name = selection.first();
    if (name.empty())
        name = header.name.empty() ? name_from_archive(archive) : last_component(header.name);
    // A time given in the request wins over the header's. It is a DOS date-time, split into its
    // high 16 bits (date) and low 16 bits (time). Zero means not given, both here and for
    // header.mtime.
    if (run.request.single_stamp) {
        dos_to_filetime(static_cast<uint16_t>(run.request.single_stamp >> 16),
                        static_cast<uint16_t>(run.request.single_stamp), facts.mtime);
    } else if (header.mtime) {
        facts.mtime = unix_to_filetime(header.mtime);
    } else {
        facts.mtime = archive_time(run.file, archive);
    }
    facts.dos_datetime = filetime_to_dos(facts.mtime);
    single_file(run, name, facts, [&](const DataSink &sink, const Ticker &tick, std::string &d) {
        return decode_gzip_members(reader, sink, tick, d);
    });
}

// Reads the header first, since it supplies the method, the size and parts of the name, and then
// decodes through single_file like the gzip formats.
void ms_compress(Run &run, BufferedReader &reader)
{
    NameSelection selection(run.request);
    MsHeader header;
    std::string detail;
    int rc = read_ms_header(reader, run.file.size(), header, detail);
    if (rc != CY_OK) {
        run.reporter.status(detail);
        run.reporter.error(rc, std::string(run.request.archive) + ": " + detail);
        run.outcome.note(rc);
        return;
    }
    std::string name = selection.first();
    if (name.empty()) {
        if (!header.stored_name.empty()) {
            name = header.stored_name;
        } else {
            name = last_component(run.request.archive);
            // The compressed name has '_' in place of its last character: "SETUP.EX_" becomes
            // "SETUP.EXE" when the header holds 'E', and "SETUP.EX" when the character is unknown.
            if (!name.empty() && name.back() == '_') {
                if (header.last_char)
                    name.back() = header.last_char;
                else
                    name.pop_back();
            }
        }
    }
    EntryFacts facts;
    facts.mtime = archive_time(run.file, run.request.archive);
    facts.dos_datetime = filetime_to_dos(facts.mtime);
    // Without a size in the header, single_stamp is taken as the size here, while gzip_family
    // takes the same field as a date-time.
    facts.size = header.size_known ? header.size : run.request.single_stamp;
    facts.packed = run.file.size();
    uint64_t size = run.file.size();
    single_file(run, name, facts, [&](const DataSink &sink, const Ticker &tick, std::string &d) {
        return decode_ms(reader, size, header, sink, tick, d);
    });
}

// walk_tar finds the entries and the lambda extracts or tests each selected one. The lambda's
// result only says whether to go on; what went wrong is kept in run.outcome.
void tar_archive(Run &run, BufferedReader &reader)
{
    NameSelection selection(run.request);
    ExtractTarget target(run.reporter, run.options(), run.outcome);
    bool any = false;
    std::string detail;
    // As large as the writer's buffer: a file's data goes from the archive into this block and
    // from it into the file, with no copy between.
    std::vector<uint8_t> buffer(1024 * 1024);
    OutFile out;  // reused for every file
    int rc = walk_tar(
        reader, run.file.size(),
        [&](const TarEntry &entry) {
            if (!selection.selects(entry.name))
                return true;
            // Set before the type is looked at, so a selected link that is then skipped still
            // counts as a match.
            any = true;
            EntryFacts facts;
            facts.mtime = unix_to_filetime(entry.mtime);
            facts.dos_datetime = filetime_to_dos(facts.mtime);
            facts.size = facts.packed = entry.size;
            // Read-only when the owner's write bit is clear: 0444 sets it, 0644 does not. A mode
            // of 0, which is also what an unreadable field leaves, sets nothing.
            facts.attributes = (entry.mode && !(entry.mode & 0200)) ? FILE_ATTRIBUTE_READONLY : 0;
            if (entry.is_folder()) {
                if (!run.testing())
                    target.make_folder(entry.name, facts);
                return true;
            }
            if (!entry.is_file()) {
                run.reporter.status(msg(IDS_TAR_SKIPPED_TYPE, std::string(1, entry.type ? entry.type : '0'), entry.name));
                return true;
            }
            std::string path;
            // A file that is not opened is passed over, and the walk goes on unless the outcome
            // has become fatal.
            if (!run.testing() && !target.open_file(entry.name, facts, out, path))
                return !run.outcome.fatal();
            run.reporter.file_started(run.testing() ? entry.name : path);
            uint64_t left = entry.size;
            int result = CY_OK;
            // A 2.5 MB entry takes three rounds of 1, 1 and 0.5 MB. An empty file skips the loop
            // but is still opened and finished.
            while (left > 0 && result == CY_OK) {
                size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
                size_t got = reader.read(buffer.data(), want);
                // The bytes that did arrive are still written and counted; the result then ends
                // the loop.
                if (got < want) {
                    detail = message_text(IDS_ENDS_IN_DATA);
                    result = CY_UNEXPECTED_END;
                }
                if (!run.testing() && got && !out.write(buffer.data(), got))
                    result = CY_WRITE_ERROR;
                left -= got;
                run.done += got;
                // Asked only while all is well, so a stop cannot replace an earlier error.
                if (result == CY_OK && !run.reporter.progress(run.done))
                    result = CY_STOPPED;
            }
            if (!run.testing()) {
                if (result == CY_WRITE_ERROR)
                    target.note_write_failure(out, path);
                // Only a complete file is kept.
                target.finish_file(out, path, facts, result == CY_OK);
            }
            if (result == CY_STOPPED)
                run.outcome.set_fatal(CY_STOPPED);
            else if (result != CY_OK && result != CY_WRITE_ERROR) {
                run.reporter.status(msg(IDS_ERROR_IN, entry.name, detail));
                run.outcome.note(result);
            }
            // A damaged entry does not end the walk; only a stop or another fatal outcome does.
            return !run.outcome.fatal();
        },
        detail);
    // Comes after the walk, when no more files will be put into the folders, and also runs when
    // the walk ended early.
    if (!run.testing())
        target.finish_folders();
    if (rc != CY_OK) {
        run.reporter.status(std::string(run.request.archive) + ": " + detail);
        // Only a file that is no tar at all raises an error message here. Damage found further on
        // is logged and noted, as entries before it may have been extracted.
        if (rc == CY_NOT_ARCHIVE)
            run.reporter.error(rc, std::string(run.request.archive) + ": " + detail);
        run.outcome.note(rc);
    }
    // After a stop, patterns may be unmatched just because their entries were not reached, so they
    // are not reported.
    if (!run.outcome.stopped()) {
        for (const std::string &name : selection.unmatched()) {
            run.reporter.status(msg(IDS_NOT_IN_ARCHIVE, name));
            run.outcome.note(CY_WARNING);
        }
        // Also covers a request for all entries on a tar that holds none.
        if (!any && rc == CY_OK)
            run.outcome.note(CY_NO_MATCH);
    }
}

}  // namespace

// Checks the request before touching the disk, opens the archive, then hands over to the function
// for its type. Early failures return their code directly; later ones are collected in
// run.outcome, whose worst code is returned.
int run_uncompress(const UnzipRequest &request)
{
    Run run(request);
    bool testing = request.test_mode != 0;
    // Testing needs no target folder, so only extraction insists on one that is neither null nor
    // empty.
    if (!request.archive || (!testing && (!request.target_dir || !*request.target_dir))) {
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_INCOMPLETE_REQUEST));
        return CY_BAD_REQUEST;
    }
    if (!testing && !path_fits(request.target_dir)) {
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_TARGET_TOO_LONG));
        return CY_BAD_REQUEST;
    }
    // Checked before the archive is opened or a folder is made, so a wrong type leaves nothing
    // behind.
    if (request.archive_type != CY_TYPE_TAR && request.archive_type != CY_TYPE_GZIP &&
        request.archive_type != CY_TYPE_MSCOMPRESS) {
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_UNCOMPRESS_TYPE));
        return CY_BAD_REQUEST;
    }
    if (!run.file.open(request.archive)) {
        run.reporter.error(CY_NOT_ARCHIVE, msg(IDS_CANNOT_OPEN, request.archive));
        return CY_NOT_ARCHIVE;
    }
    // CreateDirectoryA makes only the last folder of a path; its parents must exist already.
    if (!testing && GetFileAttributesA(request.target_dir) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryA(request.target_dir, nullptr);

    // The source and reader work on run.file. Being declared after `run`, they are destroyed
    // before it.
    FileSource source(run.file);
    BufferedReader reader(source);
    switch (request.archive_type) {
    case CY_TYPE_TAR:
        tar_archive(run, reader);
        break;
    case CY_TYPE_GZIP:
        gzip_family(run, reader);
        break;
    case CY_TYPE_MSCOMPRESS:
        ms_compress(run, reader);
        break;
    default:
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_UNCOMPRESS_TYPE));
        return CY_BAD_REQUEST;
    }
    // fatal() is also true after a stop, hence the second test below: a stop gets a log line,
    // other fatal ends an error message.
    if (run.outcome.stopped())
        run.reporter.status(message_text(IDS_STOPPED));
    if (run.outcome.fatal() && !run.outcome.stopped())
        run.reporter.error(run.outcome.code(), message_text(IDS_RUN_FAILED));
    return run.outcome.code();
}

}  // namespace cy32
