/* Life of the codec's process-wide state: UUInitialize, UUCleanUp, the file list look-up, and
 * the creation of temporary and target files (always exclusive unless replacing is allowed). */
#include "mc_int.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

static const char kModule[] = "uulib";

mc_globals g_mc;

/* UUInitialize: loads the message tables, clears the scan state, the list, the save path and
 * the extension. Callbacks installed before stay installed. */
int UUInitialize(void)
{
    mc_enter();
    try {
        mc_free_list();
        uu_msg_callback cb = g_mc.msg_cb;
        void *opaque = g_mc.msg_opaque;
        uu_busy_callback busy = g_mc.busy_cb;
        void *busy_opaque = g_mc.busy_opaque;
        long interval = g_mc.busy_interval;
        g_mc = mc_globals();
        g_mc.msg_cb = cb;
        g_mc.msg_opaque = opaque;
        g_mc.busy_cb = busy;
        g_mc.busy_opaque = busy_opaque;
        g_mc.busy_interval = interval;
        mc_build_tables();
        mc_load_tables();
        g_mc.initialised = true;
    } catch (const std::bad_alloc &) {
        mc_free_tables();
        return UURET_NOMEM;
    }
    return UURET_OK;
}

/* UUCleanUp: deletes the inputs loaded with the delete flag, frees the list, the texts, the
 * scan state and the message tables. */
int UUCleanUp(void)
{
    mc_enter();
    mc_release_source();
    for (const std::string &path : g_mc.delete_list)
        if (std::remove(path.c_str()) != 0)
            mc_message(MC_HERE, UUMSG_WARNING, MSG_REMOVE_TEMP, path.c_str(), mc_errno_text(errno));
    std::vector<std::string>().swap(g_mc.delete_list);
    mc_free_list();
    std::string().swap(g_mc.savepath);
    std::string().swap(g_mc.encext);
    mc_free_tables();
    g_mc.initialised = false;
    return UURET_OK;
}

/* UUGetFileListItem: the n-th item from 0, or null. */
UUFileItem *UUGetFileListItem(int n)
{
    mc_enter();
    if (n < 0 || static_cast<size_t>(n) >= g_mc.file_at.size())
        return nullptr;
    return g_mc.file_at[static_cast<size_t>(n)];
}

/* mc_large_buffer: a 64 KiB stream buffer. Every file call costs tens of microseconds under
 * Wine, so the runtime's small default buffer would dominate decoding and copying. */
void mc_large_buffer(FILE *f)
{
    std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
}

/* mc_create_exclusive: opens path for writing in binary mode. Without overwrite the file must
 * not exist (created exclusively: no race between the test and the creation); err receives
 * errno, EEXIST for an existing file. no_stream, when given, tells a file that was created but
 * could not be given a stream (then removed again) from one that could not be created. A writer
 * that gathers its own large blocks asks for no stream buffer (buffered false). */
FILE *mc_create_exclusive(const char *path, bool overwrite, int mode, int *err, bool *no_stream, bool buffered)
{
    if (no_stream)
        *no_stream = false;
    int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (overwrite ? _O_TRUNC : _O_EXCL);
    int pmode = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    int fd = _open(path, flags, pmode);
    if (fd < 0) {
        *err = errno;
        return nullptr;
    }
    FILE *f = _fdopen(fd, "wb");
    if (!f) {
        *err = errno;
        _close(fd);
        std::remove(path);
        if (no_stream)
            *no_stream = true;
        return nullptr;
    }
    if (buffered)
        mc_large_buffer(f);
    else
        std::setvbuf(f, nullptr, _IONBF, 0);
    *err = 0;
    return f;
}

/* mc_create_temp: a new temporary file, created exclusively under a fresh name in the system's
 * temporary folder. False when no name could be had. */
bool mc_create_temp(std::string &name, FILE **f)
{
    static unsigned counter = 0;
    std::string folder = mc_temp_folder();
    unsigned pid = GetCurrentProcessId();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char leaf[64];
        std::snprintf(leaf, sizeof leaf, "uu%04x%04x.tmp", pid & 0xffff, ++counter & 0xffff);
        std::string path = folder + leaf;
        int fd = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        FILE *stream = _fdopen(fd, "w+b");
        if (!stream) {
            _close(fd);
            std::remove(path.c_str());
            return false;
        }
        mc_large_buffer(stream);
        name = path;
        *f = stream;
        return true;
    }
    return false;
}
