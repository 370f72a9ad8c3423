// The unzip operation (see unzip_op.h).
//
// Listing streams the central directory straight to the entry callback. Extracting and
// testing first read the whole directory (entries in directory order) and every local header
// (entries whose data overlaps another entry's are refused, see find_overlaps), pick the
// selected ones, then visit each: folders are created, files are checked (method, encryption,
// password, local header), opened through ExtractTarget and decoded. Per-entry problems are
// logged as status lines and the run goes on; the worst code is returned. The error
// callback is used only when the whole run fails (the archive cannot be read, the disk is
// full), so that the user sees one box, not one per entry.
#include "unzip_op.h"

#include <memory>
#include <vector>

#include "callback_tables.h"
#include "extract_target.h"
#include "messages.h"
#include "names.h"
#include "outcome.h"
#include "request_names.h"
#include "zip_crypt.h"
#include "zip_decode.h"
#include "zip_directory.h"
#include "zip_layout.h"

namespace cy32 {

namespace {

struct RunState {
    const UnzipRequest &request;
    UnzipReporter reporter;
    Outcome outcome;
    uint64_t done = 0;  // plain bytes produced so far (the progress callback's count)
    int files = 0;      // files extracted or tested without fault
    int failed = 0;     // files with a fault
    DecodeBuffers buffers;
    OutFile out;        // reused for every file of the run
    explicit RunState(const UnzipRequest &r) : request(r) {}
    bool testing() const { return request.test_mode != 0; }
};

int list_archive(RunState &run, ZipArchive &archive)
{
    uint64_t count = archive.entry_count();
    int total = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
    int index = 0;
    std::string detail;
    int rc = archive.read_directory(
        [&](ZipEntry &entry) {
            if (!run.reporter.entry(entry.record.data(), entry.name, index++, total, archive.end_record())) {
                run.outcome.note(CY_STOPPED);
                return false;
            }
            return true;
        },
        detail);
    if (rc != CY_OK) {
        run.reporter.status(detail);
        run.outcome.note(rc);
    }
    return run.outcome.code();
}

// Reads and checks the local header (signature, name); leaves `reader` at the start of the
// entry's data. CY_OK, or CY_UNEXPECTED_END (a volume is missing), CY_ERROR (no header) or
// CY_BAD_ARCHIVE (the header names another entry) with `detail`.
int seek_to_data(ZipArchive &archive, BufferedReader &reader, const ZipEntry &entry, std::string &detail)
{
    reader.seek(archive.local_header_position(entry));
    uint8_t local[zip::kLocalSize];
    if (reader.read(local, sizeof local) != sizeof local || zip::get32(local) != zip::kLocalSignature) {
        if (archive.volumes().missing_volume()) {
            detail = msg(IDS_MISSING_VOLUME_DETAIL, archive.volumes().missing_name());
            return CY_UNEXPECTED_END;
        }
        detail = message_text(IDS_ZIP_NO_LOCAL);
        return CY_ERROR;
    }
    std::string name(zip::get16(local + zip::local::name_len), '\0');
    if (reader.read(name.data(), name.size()) != name.size() || !local_name_agrees(entry, name)) {
        detail = message_text(IDS_ZIP_LOCAL_NAME);
        return CY_BAD_ARCHIVE;
    }
    reader.skip(zip::get16(local + zip::local::extra_len));
    return CY_OK;
}

// Whether the entry can be decoded at all; logs why not.
bool can_decode(RunState &run, const ZipEntry &entry)
{
    if (entry.method != zip::kStored && entry.method != zip::kDeflated) {
        run.reporter.status(msg(IDS_ZIP_METHOD, entry.method, entry.name));
        run.outcome.note(CY_UNSUPPORTED);
        return false;
    }
    if (entry.encrypted() && (entry.flags & zip::kStrongEncryption)) {
        run.reporter.status(msg(IDS_ZIP_STRONG_CRYPT, entry.name));
        run.outcome.note(CY_UNSUPPORTED);
        return false;
    }
    if (entry.encrypted() && !(run.request.password_given && run.request.password)) {
        run.reporter.status(msg(IDS_NEED_PASSWORD, entry.name));
        run.outcome.note(CY_BAD_PASSWORD);
        return false;
    }
    return true;
}

void entry_fault(RunState &run, const ZipEntry &entry, int code, const std::string &detail)
{
    run.reporter.status(msg(run.testing() ? IDS_TEST_FAILED : IDS_EXTRACT_FAILED, entry.name, detail));
    run.outcome.note(code);
    ++run.failed;
}

void process_file(RunState &run, ZipArchive &archive, BufferedReader &reader, ExtractTarget *target,
                  const ZipEntry &entry)
{
    if (!can_decode(run, entry))
        return;
    std::string detail;
    int found = seek_to_data(archive, reader, entry, detail);
    if (found != CY_OK) {
        entry_fault(run, entry, found, detail);
        return;
    }
    std::unique_ptr<ZipDecrypter> decrypter;
    if (entry.encrypted()) {
        uint8_t header[ZipDecrypter::kHeaderSize];
        if (reader.read(header, sizeof header) != sizeof header) {
            entry_fault(run, entry, CY_UNEXPECTED_END, message_text(IDS_ENDS_IN_DATA));
            return;
        }
        decrypter = std::make_unique<ZipDecrypter>(run.request.password);
        uint8_t check = (entry.flags & zip::kDataDescriptor) ? static_cast<uint8_t>(entry.dos_time >> 8)
                                                             : static_cast<uint8_t>(entry.crc >> 24);
        if (!decrypter->check_header(header, check)) {
            run.reporter.status(msg(IDS_BAD_PASSWORD, entry.name));
            run.outcome.note(CY_BAD_PASSWORD);
            return;
        }
    }

    EntryFacts facts;
    facts.mtime = entry.mtime;
    facts.dos_datetime = entry.dos_datetime();
    facts.size = entry.usize;
    facts.packed = entry.csize;
    facts.attributes = entry.attributes();

    OutFile &out = run.out;
    std::string path;
    if (target && !target->open_file(entry.name, facts, out, path))
        return;
    run.reporter.file_started(target ? path : entry.name);

    auto sink = [&](const uint8_t *p, size_t n) { return !target || out.write(p, n); };
    auto tick = [&](uint64_t n) {
        run.done += n;
        return run.reporter.progress(run.done);
    };
    int rc = decode_entry(reader, entry, decrypter.get(), run.buffers, sink, tick, detail);
    if (target) {
        if (rc == CY_WRITE_ERROR)
            target->note_write_failure(out, path);
        if (!target->finish_file(out, path, facts, rc == CY_OK) && rc == CY_OK)
            rc = CY_WRITE_ERROR;  // the last write failed; already noted
    }
    if (rc == CY_STOPPED) {
        run.outcome.set_fatal(CY_STOPPED);
        return;
    }
    if (rc == CY_WRITE_ERROR) {
        ++run.failed;
        return;
    }
    if (rc != CY_OK) {
        entry_fault(run, entry, rc, detail);
        return;
    }
    ++run.files;
}

int extract_or_test(RunState &run, ZipArchive &archive)
{
    std::vector<ZipEntry> entries;
    std::string detail;
    int rc = archive.read_directory(
        [&](ZipEntry &entry) {
            entries.push_back(std::move(entry));
            entry = ZipEntry();
            return true;
        },
        detail);
    if (rc != CY_OK) {
        run.reporter.status(detail);
        run.reporter.error(rc, detail);
        run.outcome.note(rc);
        return run.outcome.code();
    }

    NameSelection selection(run.request);
    if (selection.empty()) {
        run.reporter.status(message_text(IDS_NO_NAMES));
        run.outcome.note(CY_NO_MATCH);
        return run.outcome.code();
    }

    ExtractOptions options;
    if (!run.testing()) {
        options.target_dir = run.request.target_dir;
        options.junk_paths = run.request.no_paths != 0;
        options.overwrite = run.request.overwrite != 0;
        options.newer_only = run.request.newer_only != 0;
    }
    ExtractTarget target(run.reporter, options, run.outcome);
    std::vector<size_t> overlaps = find_overlaps(archive, entries);
    BufferedReader reader(archive.volumes());
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &entry = entries[i];
        if (run.outcome.fatal())
            break;
        if (!selection.selects(entry.name))
            continue;
        any = true;
        if (overlaps[i] != kNoOverlap) {
            // Only this entry is refused: the one whose header it runs into is extracted.
            entry_fault(run, entry, CY_BAD_ARCHIVE, msg(IDS_ZIP_OVERLAP, entry.name, entries[overlaps[i]].name));
            continue;
        }
        if (entry.is_folder()) {
            if (!run.testing())
                target.make_folder(entry.name, EntryFacts{entry.mtime, entry.dos_datetime(), 0, 0, 0});
            continue;
        }
        process_file(run, archive, reader, run.testing() ? nullptr : &target, entry);
    }
    if (!run.testing())
        target.finish_folders();

    if (!run.outcome.stopped()) {
        for (const std::string &name : selection.unmatched()) {
            run.reporter.status(msg(IDS_NOT_IN_ARCHIVE, name));
            run.outcome.note(CY_WARNING);
        }
        if (!any)
            run.outcome.note(CY_NO_MATCH);
    }
    if (run.outcome.stopped()) {
        run.reporter.status(message_text(IDS_STOPPED));
    } else if (run.testing()) {
        run.reporter.status(msg(run.failed == 0 && run.outcome.code() <= CY_WARNING ? IDS_TEST_OK : IDS_TEST_ERRORS,
                                run.request.archive));
    } else {
        run.reporter.status(msg(IDS_EXTRACTED, run.files));
    }
    if (run.outcome.fatal() && !run.outcome.stopped())
        run.reporter.error(run.outcome.code(), message_text(IDS_RUN_FAILED));
    return run.outcome.code();
}

}  // namespace

int run_unzip(const UnzipRequest &request)
{
    RunState run(request);
    bool extracting = !request.list_only && !request.comment_only && !request.test_mode;
    if (!request.archive || (extracting && (!request.target_dir || !*request.target_dir))) {
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_INCOMPLETE_REQUEST));
        return CY_BAD_REQUEST;
    }
    if (extracting && !path_fits(request.target_dir)) {
        run.reporter.error(CY_BAD_REQUEST, message_text(IDS_TARGET_TOO_LONG));
        return CY_BAD_REQUEST;
    }
    if (extracting) {
        DWORD attrs = GetFileAttributesA(request.target_dir);
        if (attrs == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(request.target_dir, nullptr);
    }

    ZipArchive archive(run.reporter);
    std::string detail;
    int rc = archive.open(request.archive, detail);
    if (rc == CY_WARNING) {
        run.reporter.status(detail);
        run.outcome.note(rc);
    } else if (rc != CY_OK) {
        run.reporter.status(detail);
        if (!request.list_only && !request.comment_only)
            run.reporter.error(rc, detail);
        return rc;
    }

    if (request.comment_only) {
        run.reporter.comment(oem_to_ansi(archive.comment()));
        return run.outcome.code();
    }
    if (request.list_only)
        return list_archive(run, archive);
    return extract_or_test(run, archive);
}

}  // namespace cy32
