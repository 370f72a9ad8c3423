/* The "UUencode" command, and the binding of the front end into the program: encoded files are
 * listed and extracted through it, and the command encodes the open archive. */
#include "mc_frontend.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "archiver/ops/ops.h"

/**********************************************************************
 * uuencode_command
 *
 * The output path is computed once, beside the archive: the replace question and the encoder
 * see the same file, and option 7 lets the encoder replace what the user allowed.
 */
uu_result uuencode_command(HWND owner)
{
    // An unset hook, a null path and an empty one all return uu_error before any box or codec
    // call.
    const char *archive = g_ops.archive_path ? g_ops.archive_path() : nullptr;
    if (!archive || !*archive)
        return uu_error;
    std::string full = archive;
    size_t sep = full.find_last_of("\\/");
    // Keeping the separator lets the pieces join directly: "C:\a\b.zip" gives "C:\a\", "b.zip"
    // and, in the end, "C:\a\b.uue". Without a separator the folder is empty and the output path
    // is relative.
    std::string folder = sep == std::string::npos ? std::string() : full.substr(0, sep + 1);
    std::string file = sep == std::string::npos ? full : full.substr(sep + 1);
    // Searching the file name alone keeps a dot in a folder name out of it; only the last dot
    // counts, so "x.tar.gz" becomes "x.tar".
    size_t dot = file.rfind('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    std::string output = folder + base + ".uue";
    bool replace = GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (replace) {
        char text[MAX_PATH + 100];
        snprintf(text, sizeof text, load_res_string(773), output.c_str());
        if (message_box(215, owner, text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return uu_cancelled;
    }
    busy_begin();
    // The kept scan lives in the same process-wide codec state that this command sets up and
    // cleans up, so it has to go first.
    uu_forget_scan();
    UUInitialize();
    UUSetMsgCallback(nullptr, uu_message_callback);
    UUSetBusyCallback(nullptr, uu_busy_handler, 100);
    UUSetOption(UUOPT_ENCEXT, 0, "uue");
    UUSetOption(UUOPT_USETEXT, 1, nullptr);
    // Stays 0 unless the file was there and the user agreed to lose it.
    UUSetOption(UUOPT_OVERWRITE, replace ? 1 : 0, nullptr);
    output_log_clear();
    char status[MAX_PATH + 100];
    snprintf(status, sizeof status, load_res_string(774), file.c_str());
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(status);
    g_status.meter.begin(0, 100);
    g_stop_requested = false;
    int rc = UUEncodeToFile(nullptr, full.c_str(), UU_ENCODED, file.c_str(), output.c_str(), 0);
    // Stays empty on a cancel, which therefore ends without a closing box.
    std::string final_text;
    uu_result result = uu_ok;
    if (rc == UURET_OK) {
        char text[MAX_PATH + 100];
        snprintf(text, sizeof text, load_res_string(775), base.c_str());
        final_text = text;
    } else if (rc == UURET_CANCEL) {
        DeleteFileA(output.c_str());
        result = uu_cancelled;
    } else {
        // Copied now, because the codec's result texts belong to the state that UUCleanUp ends
        // below.
        final_text = UUErrorText(rc);
        result = uu_error;
    }
    g_status.meter.set_visible(false);
    UUCleanUp();
    busy_end();
    refresh_status_summary(true);
    if (!final_text.empty())
        message_box_raw(215, owner, final_text.c_str(), "Coffer", 0);
    return result;
}

static bool (*g_previous_lister)(int type, const char *path);

static bool list_encoded_or_other(int type, const char *path)
{
    if (type == 8)
        return uu_list_file(path);
    return g_previous_lister(type, path);
}

// Cancelled and failed extracts both come back as false; overwrite is handed on as no_confirm.
static bool extract_encoded(const std::vector<std::string> &names, const char *target, bool overwrite)
{
    std::string folder = target ? target : "";
    return uu_extract_entries(names, folder.c_str(), overwrite) == uu_ok;
}

void mailcodec_frontend_install(void)
{
    // A second install must not save list_encoded_or_other as its own predecessor: any type but 8
    // would then recurse without end.
    if (g_list_archive_of_type != list_encoded_or_other) {
        g_previous_lister = g_list_archive_of_type;
        g_list_archive_of_type = list_encoded_or_other;
    }
    g_extract_handlers.extract_encoded = extract_encoded;
    g_ops.decode = [](HWND owner) { uuencode_command(owner); };
}
