/* The update road shared by LHA and ARJ: the old archive listed, the entries to keep and the
 * files to add chosen, the new archive written beside the old one (kept entries copied byte for
 * byte, added files encoded), its added entries tested, and only then put in place. */
#include "archive_update.h"

#include <map>
#include <set>

#include "archive_commands.h"

namespace {

/* Whether a file goes in under the command, given the entry of its name (or none). */
bool wanted(char command, const archive_row *old, const input_file &f)
{
    // Add and move take the file whatever the archive holds.
    if (command == 'a' || command == 'm')
        return true;
    // For a name not in the archive, update adds the file and freshen leaves it out.
    if (!old)
        return command == 'u';
    FILETIME archived;
    // Without a usable time in the entry there is nothing to compare, so the file goes in.
    if (!entry_file_time(*old, &archived))
        return true;
    /* DOS times have two-second steps */
    int64_t a = int64_t(uint64_t(archived.dwHighDateTime) << 32 | archived.dwLowDateTime);
    int64_t n = int64_t(uint64_t(f.written.dwHighDateTime) << 32 | f.written.dwLowDateTime);
    // FILETIME counts 100 ns units, so 20000000 is two seconds. A file written 1.5 seconds after
    // the archived time is not newer, which keeps rounding from causing needless replacement.
    return n > a + 20000000;
}

bool open_old(const archive_format &format, const std::string &archive, archive_file &file,
              std::vector<archive_row> *rows)
{
    if (!file.open(archive)) {
        say("Cannot open archive %s", archive.c_str());
        return false;
    }
    archive_listing listing = list_entries(format.type, file.source());
    // A listing that ended early is refused as well: the new archive is built from the listed
    // rows, so entries behind the damage would be lost.
    if (listing.result.status != list_ok || listing.result.ended_early) {
        say("%s is not a valid archive or is damaged", archive.c_str());
        return false;
    }
    *rows = listing.rows;
    return true;
}

update_status write_archive(const archive_format &format, const std::string &archive, archive_file *old_file,
                            const std::vector<archive_row> &keep, const std::vector<input_file> &add)
{
    // Null for a new archive. Then keep is empty too, so the copy loop does not touch it.
    byte_source *old = old_file ? &old_file->source() : nullptr;
    // Deleting the last entry removes the archive instead of writing an empty one. The old file is
    // closed first, as an open handle can block the deletion.
    if (keep.empty() && add.empty()) {
        if (old_file)
            old_file->close();
        if (old_file && !DeleteFileA(archive.c_str()))
            return update_write_failed;
        say("The archive is empty and was removed");
        return update_done;
    }
    archive_writer w;
    std::string prologue;
    if (!format.prologue(old, archive, &prologue)) {
        say("%s has no readable archive header", archive.c_str());
        return update_cannot_open;
    }
    if (!w.create(archive) || !w.put(prologue)) {
        say("Cannot create a temporary file beside %s", archive.c_str());
        return update_write_failed;
    }
    // The copied range runs from the entry's header to the end of its packed data: header at 1000,
    // data at 1050 and 200 packed bytes make 250 bytes.
    for (const archive_row &row : keep)
        if (!w.copy(*old, row.header_offset, row.data_offset + uint64_t(row.packed) - row.header_offset))
            return update_write_failed;
    std::vector<std::string> fresh;
    for (const input_file &f : add) {
        // The sizes go into 32-bit header fields.
        if (f.size >= 0xFFFFFFFFull) {
            say("%s: too large for this archive", f.path.c_str());
            return update_file_failed;
        }
        uint64_t header_at = w.position();
        data_written d;
        // This header only reserves the space, as packed size, CRC and method are known after the
        // data is written. The patch below overwrites it in place, so file_header must return the
        // same length both times.
        if (!w.put(format.file_header(f, d)))
            return update_write_failed;
        if (!write_file_data(w, f, format.method, &d)) {
            say("%s: cannot be read, or the archive cannot be written", f.path.c_str());
            return update_file_failed;
        }
        if (!w.patch(header_at, format.file_header(f, d)))
            return update_write_failed;
        say("Adding   %s", f.entry_name.c_str());
        fresh.push_back(f.entry_name);
    }
    // The size is passed along because an epilogue may contain zero bytes; LHA's is a single one,
    // which a plain C string would lose.
    if (!w.put(std::string(format.epilogue, format.epilogue_size)) || !w.close())
        return update_write_failed;
    // Tested after closing and before commit, so a bad result leaves the old archive in place.
    if (!test_new_entries(format.type, w.path(), fresh)) {
        say("The new archive did not test good: %s is kept as it was", archive.c_str());
        return update_write_failed;
    }
    // Kept entries were read from this file until now; it must be closed before commit replaces
    // it.
    if (old_file)
        old_file->close();
    if (!w.commit()) {
        say("%s could not be replaced", archive.c_str());
        return update_write_failed;
    }
    return update_done;
}

}  // namespace

void put16(std::string &s, unsigned v)
{
    // Low byte first, and bits above 16 are dropped: 0x1234 is stored as 34 12.
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

update_status update_archive(const archive_format &format, char command, const std::string &archive,
                             const std::vector<input_file> &files)
{
    archive_file file;
    std::vector<archive_row> rows;
    // An archive that does not exist yet is no error: the rows stay empty and write_archive gets
    // no old file.
    bool exists = GetFileAttributesA(archive.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists && !open_old(format, archive, file, &rows))
        return update_cannot_open;
    std::map<std::string, size_t> by_name;
    // If names repeat in the archive, the last entry is the one whose time is compared.
    for (size_t i = 0; i < rows.size(); i++)
        by_name[folded_name(rows[i].name)] = i;
    std::vector<input_file> add;
    std::set<std::string> replaced;
    for (const input_file &f : files) {
        auto found = by_name.find(folded_name(f.entry_name));
        if (!wanted(command, found == by_name.end() ? nullptr : &rows[found->second], f))
            continue;
        add.push_back(f);
        // Names are folded here and in both lookups, so they compare alike. Each old entry with a
        // replaced name is dropped below, repeats included.
        replaced.insert(folded_name(f.entry_name));
    }
    // Counts as done, and the archive is not rewritten. For a move, no file is deleted.
    if (add.empty()) {
        say("Nothing to add");
        return update_done;
    }
    std::vector<archive_row> keep;
    for (const archive_row &r : rows)
        if (!replaced.count(folded_name(r.name)))
            keep.push_back(r);
    update_status status = write_archive(format, archive, exists ? &file : nullptr, keep, add);
    // Files are deleted only once the new archive is tested and in place. A file that cannot be
    // deleted is reported, but the status stays done.
    if (status == update_done && command == 'm')
        for (const input_file &f : add)
            if (!DeleteFileA(f.path.c_str()))
                say("%s: could not be removed", f.path.c_str());
    return status;
}

update_status delete_entries(const archive_format &format, const std::string &archive,
                             const std::vector<std::string> &names, bool full_match)
{
    // Must be caught here: entry_selected takes an empty list as a match for everything, which
    // would delete the whole archive.
    if (names.empty()) {
        say("No names to delete");
        return update_nothing_matched;
    }
    archive_file file;
    std::vector<archive_row> rows;
    if (!open_old(format, archive, file, &rows))
        return update_cannot_open;
    std::vector<archive_row> keep;
    for (const archive_row &r : rows) {
        if (entry_selected(names, full_match, r.name))
            say("Deleting %s", backslashes(r.name).c_str());
        else
            keep.push_back(r);
    }
    // Nothing was dropped, so the archive is left as it is instead of being rewritten.
    if (keep.size() == rows.size()) {
        say("No entry matched");
        return update_nothing_matched;
    }
    // keep may be empty here, in which case write_archive removes the file.
    return write_archive(format, archive, &file, keep, {});
}
