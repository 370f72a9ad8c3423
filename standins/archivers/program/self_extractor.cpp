/* Making a self-extracting program: the stub resource, the archive and the trailer, written to
 * a new file beside the archive and put under its name once whole. */
#include "self_extractor.h"

#include "archive_update.h"

// Builds the program by joining the stub's bytes, the archive unchanged and a 16-byte trailer, in
// that order, because the stub later finds the trailer by counting back from its own end. Both
// inputs are checked before the output is created, and *made is set only after that.
bool make_self_extractor(const std::string &archive, std::string *made)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void *stub = loaded ? LockResource(loaded) : nullptr;
    DWORD stub_size = found ? SizeofResource(nullptr, found) : 0;
    if (!stub || !stub_size) {
        say("The self-extractor stub is missing from this program");
        return false;
    }
    archive_file in;
    if (!in.open(archive)) {
        say("Cannot open archive %s", archive.c_str());
        return false;
    }
    // A dot counts as an extension only after the last separator: C:\a.b\FILE gives
    // C:\a.b\FILE.EXE, not C:\a.EXE.
    size_t slash = archive.find_last_of("\\/:");
    size_t dot = archive.rfind('.');
    *made = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? archive.substr(0, dot) : archive) +
            ".EXE";
    archive_writer w;
    std::string trailer(kSfxMagic, sizeof kSfxMagic);
    // The archive starts where the stub ends, so the stub's size is the offset; the zero written
    // next is the high half of the 8 little-endian bytes the stub reads.
    put32(trailer, stub_size);
    put32(trailer, 0);
    if (!w.create(*made) || !w.put(static_cast<const unsigned char *>(stub), stub_size) ||
        !w.copy(in.source(), 0, in.source().size()) || !w.put(trailer) || !w.close()) {
        say("Cannot write %s", made->c_str());
        return false;
    }
    in.close();
    if (!w.commit()) {
        say("Cannot write %s", made->c_str());
        return false;
    }
    say("Self-extracting program %s made", made->c_str());
    return true;
}
