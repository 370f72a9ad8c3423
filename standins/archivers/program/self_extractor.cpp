/* Making a self-extracting program: the stub resource, then the archive (with a trailer, or for
 * a zip with its offsets moved), written to a new file beside the archive and put under its
 * name once whole. */
#include "self_extractor.h"

#include <functional>

#include "archive_update.h"
#include "zip_directory.h"

namespace {

/* "<archive without extension>.EXE". */
std::string program_name_of(const std::string &archive)
{
    size_t slash = archive.find_last_of("\\/:");
    size_t dot = archive.rfind('.');
    return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? archive.substr(0, dot) : archive) +
           ".EXE";
}

/* The stub, then body(writer, archive, stub size); the result put in place. */
zip_sfx_result write_program(const std::string &archive, std::string *made,
                             const std::function<bool(archive_writer &, byte_source &, uint64_t)> &body)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void *stub = loaded ? LockResource(loaded) : nullptr;
    DWORD stub_size = found ? SizeofResource(nullptr, found) : 0;
    if (!stub || !stub_size) {
        say("The self-extractor stub is missing from this program");
        return zip_sfx_write_failed;
    }
    archive_file in;
    if (!in.open(archive)) {
        say("Cannot open archive %s", archive.c_str());
        return zip_sfx_not_zip;
    }
    *made = program_name_of(archive);
    archive_writer w;
    if (!w.create(*made) || !w.put(static_cast<const unsigned char *>(stub), stub_size) ||
        !body(w, in.source(), stub_size) || !w.close()) {
        say("Cannot write %s", made->c_str());
        return zip_sfx_write_failed;
    }
    in.close();
    if (!w.commit()) {
        say("Cannot write %s", made->c_str());
        return zip_sfx_write_failed;
    }
    say("Self-extracting program %s made", made->c_str());
    return zip_sfx_made;
}

void set32(std::string &bytes, size_t at, uint64_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool make_self_extractor(const std::string &archive, std::string *made)
{
    return write_program(archive, made, [](archive_writer &w, byte_source &src, uint64_t stub_size) {
               std::string trailer(kSfxMagic, sizeof kSfxMagic);
               put32(trailer, uint32_t(stub_size));
               put32(trailer, 0);
               return w.copy(src, 0, src.size()) && w.put(trailer);
           }) == zip_sfx_made;
}

zip_sfx_result make_zip_self_extractor(const std::string &archive, std::string *made)
{
    /* the zip read whole first: every entry's local header where the directory says */
    {
        archive_file in;
        zip_layout z;
        if (!in.open(archive)) {
            say("Cannot open archive %s", archive.c_str());
            return zip_sfx_not_zip;
        }
        if (!zip_find_layout(in.source(), &z) || z.spanned || z.zip64 ||
            list_entries(1, in.source()).result.status != list_ok) {
            say("%s is not a zip archive this program can make into a program", archive.c_str());
            return zip_sfx_not_zip;
        }
    }
    return write_program(archive, made, [](archive_writer &w, byte_source &src, uint64_t stub_size) {
        zip_layout z;
        if (!zip_find_layout(src, &z))
            return false;
        const uint64_t moved = z.shift + stub_size;   /* stored offset -> offset in the program */
        /* the entries' data as it is, then the directory with each local header offset moved */
        std::string directory(size_t(z.directory_size), '\0');
        if (!w.copy(src, 0, z.directory) ||
            (z.directory_size && !read_exact(src, z.directory, &directory[0], directory.size())))
            return false;
        for (size_t at = 0; at + kZipCentralLocalOffset + 4 <= directory.size();) {
            const unsigned char *c = reinterpret_cast<const unsigned char *>(&directory[at]);
            uint64_t local = uint64_t(c[42]) | uint64_t(c[43]) << 8 | uint64_t(c[44]) << 16 | uint64_t(c[45]) << 24;
            if (local + moved > 0xFFFFFFFFu)
                return false;
            set32(directory, at + kZipCentralLocalOffset, local + moved);
            at += 46 + size_t(c[28] | c[29] << 8) + size_t(c[30] | c[31] << 8) + size_t(c[32] | c[33] << 8);
        }
        std::string end(size_t(src.size() - z.end_record), '\0');
        if (!read_exact(src, z.end_record, &end[0], end.size()) || z.directory + stub_size > 0xFFFFFFFFu)
            return false;
        set32(end, kZipEndDirectoryOffset, z.directory + stub_size);
        uint64_t after = z.directory + z.directory_size;
        return w.put(directory) && w.copy(src, after, z.end_record - after) && w.put(end);
    });
}
