/* Options and callbacks of the codec, and the paced busy routine that the work loops call. */
#include "mc_int.h"

#include <cstring>

static const char kVersion[] = "0pl0";

/* UUSetMsgCallback: callback(opaque, text, level) receives the messages of the library. */
int UUSetMsgCallback(void *opaque, uu_msg_callback callback)
{
    mc_enter();
    g_mc.msg_cb = callback;
    g_mc.msg_opaque = opaque;
    return UURET_OK;
}

/* UUSetBusyCallback: callback(opaque, progress) is called at the work's fixed points, at most
 * once per interval; a nonzero result cancels the running operation. */
int UUSetBusyCallback(void *opaque, uu_busy_callback callback, long interval_ms)
{
    mc_enter();
    g_mc.busy_cb = callback;
    g_mc.busy_opaque = opaque;
    g_mc.busy_interval = interval_ms;
    g_mc.busy_called = false;
    return UURET_OK;
}

static int *int_option(int option)
{
    switch (option) {
    case UUOPT_FAST: return &g_mc.fast;
    case UUOPT_DUMBNESS: return &g_mc.dumbness;
    case UUOPT_BRACKPOL: return &g_mc.brackpol;
    case UUOPT_VERBOSE: return &g_mc.verbose;
    case UUOPT_DESPERATE: return &g_mc.desperate;
    case UUOPT_IGNREPLY: return &g_mc.ignreply;
    case UUOPT_OVERWRITE: return &g_mc.overwrite;
    case UUOPT_IGNMODE: return &g_mc.ignmode;
    case UUOPT_DEBUG: return &g_mc.debug;
    case UUOPT_USETEXT: return &g_mc.usetext;
    case UUOPT_PREAMB: return &g_mc.preamble;
    case UUOPT_TINYB64: return &g_mc.tinyb64;
    default: return nullptr;
    }
}

/* UUSetOption: integer options take ivalue, text options a copy of cvalue (null clears).
 * Unknown and read-only options give UURET_ILLVAL and change nothing. */
int UUSetOption(int option, int ivalue, const char *cvalue)
{
    mc_enter();
    if (int *p = int_option(option)) {
        *p = ivalue;
        return UURET_OK;
    }
    try {
        if (option == UUOPT_SAVEPATH) {
            g_mc.savepath = cvalue ? cvalue : "";
            return UURET_OK;
        }
        if (option == UUOPT_ENCEXT) {
            g_mc.encext = cvalue ? cvalue : "";
            return UURET_OK;
        }
    } catch (const std::bad_alloc &) {
        return UURET_NOMEM;
    }
    return UURET_ILLVAL;
}

static void copy_text(char *buf, int size, const char *text)
{
    if (!buf || size <= 0)
        return;
    std::strncpy(buf, text, size - 1);
    buf[size - 1] = '\0';
}

/* UUGetOption: an integer option is returned and stored through ivalue; a text option is
 * copied into cvalue (at most clength - 1 characters) and 0 returned; option 15 copies the
 * progress record into a buffer of exactly its size. Unknown numbers give -1. */
int UUGetOption(int option, int *ivalue, char *cvalue, int clength)
{
    mc_enter();
    if (const int *p = int_option(option)) {
        if (ivalue)
            *ivalue = *p;
        return *p;
    }
    switch (option) {
    case UUOPT_VERSION:
        copy_text(cvalue, clength, kVersion);
        return 0;
    case UUOPT_SAVEPATH:
        copy_text(cvalue, clength, g_mc.savepath.c_str());
        return 0;
    case UUOPT_ENCEXT:
        copy_text(cvalue, clength, g_mc.encext.c_str());
        return 0;
    case UUOPT_ERRNO:
        if (ivalue)
            *ivalue = g_mc.last_errno;
        return g_mc.last_errno;
    case UUOPT_PROGRESS:
        if (!cvalue || clength != static_cast<int>(sizeof(UUProgress)))
            return -1;
        std::memcpy(cvalue, &g_mc.progress, sizeof(UUProgress));
        return 0;
    default:
        return -1;
    }
}

/* mc_busy: the library's busy routine. With an interval above 0 the callback runs the first
 * time and then only once the whole seconds since the last call, times 1000, exceed the
 * interval; with 0 at every point. True when the callback asks to cancel. */
bool mc_busy(void)
{
    if (!g_mc.busy_cb)
        return false;
    if (g_mc.busy_interval > 0) {
        long long now = mc_plat().now_seconds();
        if (g_mc.busy_called && (now - g_mc.busy_last) * 1000 <= g_mc.busy_interval)
            return false;
        g_mc.busy_last = now;
    }
    g_mc.busy_called = true;
    return g_mc.busy_cb(g_mc.busy_opaque, &g_mc.progress) != 0;
}

/* mc_progress_file: a new file in the progress record: action, the name's last 255 characters,
 * size (-1 when unknown), counters cleared. */
void mc_progress_file(int action, const char *name, long long size)
{
    UUProgress &p = g_mc.progress;
    p.action = action;
    std::string tail = mc_tail(name ? name : "", 255);
    copy_text(p.curfile, sizeof p.curfile, tail.c_str());
    p.fsize = (size <= 0 || size > 0x7fffffff) ? -1 : static_cast<int32_t>(size);
    p.percent = 0;
    p.foffset = 0;
}
