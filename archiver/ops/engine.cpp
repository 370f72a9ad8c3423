/* The program's side of the compression engine cy32.dll: binding it once with its three
 * callback tables, the callbacks themselves (status, errors with their help contexts, prompts,
 * overwrite questions, progress on the meter, disk prompts), and the unzip and uncompress
 * requests of extract and test. The engine calls back on this thread during each call.
 *
 * A run over small files calls back thousands of times a second. Drawing the status text and
 * looking through the message queue at each call would cost more than writing the file (every
 * drawing and every look is a round trip to the window system), so per-file texts are drawn at
 * most every kStatusInterval ms (the latest waits for its turn and is drawn before any box and
 * when the run ends) and the queue is looked at every kPollInterval ms. Every line still goes
 * to the output log at once. The meter is moved every kMeterInterval ms or a tenth of the way
 * (each move paints it at once), its latest position before a box and at the end. */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/app/startup.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/datetime/datetime.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "cy32_api.h"

// Created by the first engine_status_piece and null again after free_engine_status_text, so code
// that reads it directly must allow for null.
EngineStatusBuffer *g_engine_status;
// zip_warning sets it during a run and engine_zip reads it afterwards. Both engine_zip and
// engine_unzip clear it before calling the engine, so a warning can't carry over from an earlier
// request.
bool g_engine_warnings;

// True only once all three callback tables have been handed over; engine_forget_binding takes it
// back.
static bool g_engine_initialised;
// Bytes per meter step. meter_begin sets it and meter_position divides by it, so range and
// position share one scale: with 10240, 1,000,000 bytes done give position 97.
static uint64_t g_progress_divisor = 10240;
static bool g_testing;            /* the running unzip request tests */
static bool g_keep_status_blanks; /* the test setting 2 keeps the blanks of status pieces */
// Heap copy of the status bar text, held from a zip_status_save call with keep set until the call
// that puts it back.
static char *g_saved_status;

static const DWORD kStatusInterval = 250;   /* ms between two drawings of a per-file text */
static const DWORD kPollInterval = 100;     /* ms between two looks at the message queue */
static const DWORD kMeterInterval = 200;    /* ms between two moves of the meter */
static UpdatePacer g_status_pacer(kStatusInterval);
static UpdatePacer g_poll_pacer(kPollInterval);
static MeterPacer g_meter_pacer(kMeterInterval);
// Has a meaning only while g_meter_is_waiting is true; position 0 is a valid one, hence the
// separate flag.
static uint64_t g_meter_waiting;      /* the position not drawn yet */
static bool g_meter_is_waiting;
static char g_waiting_status[EngineStatusBuffer::kSize];
static bool g_status_waiting;
static char g_started_word[64];   /* 21000 or 21001 of the running request */

// The literal is split after \xfa because a hex escape takes in every hex digit that follows:
// joined up, the "e" of the word would become part of the escape.
const char kEngineOutOfMemory[] =
    "No hay memoria suficiente para que Coffer contin\xfa" "e.\n\nCierre algunas de las otras aplicaciones o libere "
    "memoria de otra forma antes de volver a ejecutar Coffer.";

// The pointer must go back to null here, because engine_status_piece allocates a new buffer only
// when it finds null.
void free_engine_status_text(void)
{
    delete g_engine_status;
    g_engine_status = nullptr;
}

static void show_status_text(const char *text)
{
    // Whatever is drawn directly replaces the waiting text. Without this an older per-file text
    // would be drawn later over a newer one.
    g_status_waiting = false;
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(text);
}

/* A per-file text: drawn when its turn has come, else kept as the one waiting. */
static void show_status_paced(const char *text)
{
    if (g_status_pacer.due(GetTickCount())) {
        show_status_text(text);
        return;
    }
    // Only the latest text is kept, overwriting one that never got its turn. A text longer than
    // the buffer is cut and still terminated.
    lstrcpynA(g_waiting_status, text, sizeof g_waiting_status);
    g_status_waiting = true;
}

// Has to run before every box and after the engine returns, or the window would keep showing an
// outdated file name or meter position. With nothing waiting it does nothing, so extra calls are
// harmless.
void engine_show_waiting_status(void)
{
    if (g_meter_is_waiting) {
        g_meter_is_waiting = false;
        g_status.meter.set_position(g_meter_waiting);
    }
    if (g_status_waiting)
        show_status_text(g_waiting_status);
}

/* A new request: its first texts and its first look at the queue are not held back. */
static void restart_pacing(void)
{
    // The waiting flags are dropped along with the timers, so what an earlier request left undrawn
    // can't turn up in this one.
    g_status_pacer.restart();
    g_poll_pacer.restart();
    g_status_waiting = false;
    g_meter_is_waiting = false;
}

/**********************************************************************
 * engine_status_piece
 *
 * Kind 23: not to the output log; kind 24: not to the status bar. Every completed line goes
 * to the log file.
 */
void engine_status_piece(int kind, const char *text, bool reset)
{
    if (!g_engine_status)
        g_engine_status = new EngineStatusBuffer;
    char line[EngineStatusBuffer::kSize];
    // The engine sends text in pieces. add gathers them and returns true when a line is complete,
    // which it puts in line; until then nothing reaches either log.
    if (g_engine_status->add(text, reset, g_keep_status_blanks, line)) {
        if (kind != 23)
            output_log_add_line(line);
        log_write_line(line);
    }
    // A reset call may pass a null text, as engine_unzip does, and draws nothing. Otherwise the
    // gathered text is shown, not just this piece.
    if (!reset && kind != 24)
        show_status_paced(g_engine_status->text());
}

static void meter_begin(uint64_t total)
{
    // The divisor comes first, since the meter's range and the pacer's both depend on it. A
    // position worked out with the previous request's divisor would not fit the new range.
    g_progress_divisor = progress_divisor(total);
    g_status.meter.begin(0, total / g_progress_divisor);
    g_meter_pacer.begin(total / g_progress_divisor);
    g_meter_is_waiting = false;
    g_status.meter.set_visible(true);
}

static void meter_position(uint64_t done)
{
    uint64_t position = done / g_progress_divisor;
    if (g_meter_pacer.due(GetTickCount(), position)) {
        g_meter_is_waiting = false;
        g_status.meter.set_position(position);
        return;
    }
    // Too early to draw: the position replaces any older waiting one, so
    // engine_show_waiting_status moves the meter straight to the latest.
    g_meter_waiting = position;
    g_meter_is_waiting = true;
}

static int ask_stop(void)
{
    // Between two looks at the queue only the stop flag is read. While pumping is suspended the
    // pacer is not asked at all, and each call goes on to pump_messages_during_operation. A
    // nonzero result means stop.
    if (!g_coffer.pumping_suspended && !g_poll_pacer.due(GetTickCount()))
        return g_stop_requested;
    return pump_messages_during_operation(g_coffer.main_window, 0) || g_stop_requested;
}

/* The engine's boxes: the owner comes forward and the busy state rests while the box shows. */
static int CALLBACK engine_message_box(HWND owner, const char *text, const char *, UINT style)
{
    engine_show_waiting_status();
    if (owner)
        SetForegroundWindow(owner);
    // The count is copied because busy_begin and busy_end must be called equally often: with 2
    // levels open, two ends come before the box and two begins after it. Looping on the live
    // counter could leave the levels unbalanced.
    LONG busy = g_coffer.busy_count;
    for (LONG i = 0; i < busy; i++)
        busy_end();
    // The engine's caption argument is ignored. With no owner given, the box belongs to the active
    // window of this thread.
    int answer = message_box(0, owner ? owner : GetActiveWindow(), text, style);
    for (LONG i = 0; i < busy; i++)
        busy_begin();
    return answer;
}

static LPSECURITY_ATTRIBUTES CALLBACK no_security(void)
{
    return nullptr;
}

static void CALLBACK never_called(void)
{
    internal_error("ziplink", __LINE__);
}

/* ---------------------------------------------------------------- zip table */

static const char *g_pending_comment;

// Gives the engine the text that engine_write_comment left in g_pending_comment. At most
// max_length - 1 characters are copied plus the terminator, and with no pending text the buffer
// gets an empty string.
static int CALLBACK zip_comment_supplier(char *buffer, int max_length)
{
    if (buffer && max_length > 0)
        lstrcpynA(buffer, g_pending_comment ? g_pending_comment : "", max_length);
    return 1;
}

static int CALLBACK zip_status(int kind, const char *text)
{
    // Leading blanks are dropped here, before the piece is joined to the line; a null or all-blank
    // text becomes an empty piece.
    while (text && *text == ' ')
        text++;
    engine_status_piece(kind, text ? text : "", false);
    return 1;
}

// Serves the zip table and, through zip_error, the uncompress table too. The text goes to both
// logs before the box opens, so it is already recorded while the user is still reading.
int engine_zip_error(int code, const char *text)
{
    engine_show_waiting_status();
    output_log_add_line(text ? text : "");
    log_write_line(text ? text : "");
    message_box(zip_error_help_context(code), g_coffer.main_window, text ? text : "", MB_ICONSTOP | MB_OK);
    return 0;
}

static int CALLBACK zip_error(int code, const char *text)
{
    return engine_zip_error(code, text);
}

static int CALLBACK zip_warning(const char *text, int quiet)
{
    // A quiet warning is still logged and shown, but does not lead to the question engine_zip asks
    // at the end of the run.
    if (!quiet)
        g_engine_warnings = true;
    output_log_add_line(text ? text : "");
    log_write_line(text ? text : "");
    show_status_paced(text ? text : "");
    return 1;
}

static int CALLBACK engine_poll(void)
{
    return ask_stop();
}

static void CALLBACK zip_progress_start(uint64_t total)
{
    meter_begin(total);
}

static void CALLBACK zip_progress(uint64_t done)
{
    meter_position(done);
}

static int CALLBACK zip_status_save(int keep)
{
    // The text to save is read back from the status bar window itself, so a text still waiting
    // must be drawn first or an outdated one would be saved.
    engine_show_waiting_status();
    if (keep) {
        // Frees the copy of an earlier save that was never put back, so two saves in a row don't
        // leak.
        free(g_saved_status);
        g_saved_status = static_cast<char *>(calloc(360, 1));
        if (g_saved_status && g_status.window())
            SendMessageA(g_status.window(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(g_saved_status));
    } else if (g_saved_status) {
        g_saved_status[359] = 0;
        // Kind 23 puts the saved text back on the status bar without repeating it in the output
        // log.
        zip_status(23, g_saved_status);
        free(g_saved_status);
        g_saved_status = nullptr;
    }
    return 1;
}

int engine_next_disk(int disk, const char *path)
{
    engine_show_waiting_status();
    // With this span setting no disk dialog is opened: the user gets a message and the engine gets
    // 2 at once.
    if (g_options.span == 2) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, "%s", load_res_string(370));
        return 2;
    }
    return next_disk_dialog(g_coffer.main_window, disk, path);
}

static int CALLBACK zip_next_disk(int disk, const char *path, const char *)
{
    return engine_next_disk(disk, path);
}

int engine_first_disk(const char *text)
{
    // The dialog appears only when span is 1 and NoDiskOnePrompt is 0 or absent; in the other
    // cases the engine gets 1 without a question.
    if (g_options.span != 1)
        return 1;
    if (settings_get_int("Coffer", "NoDiskOnePrompt", 0, kSettingsFile))
        return 1;
    engine_show_waiting_status();
    return first_disk_dialog(g_coffer.main_window, text);
}

static int CALLBACK zip_first_disk(const char *text)
{
    return engine_first_disk(text);
}

static int CALLBACK zip_constant_5(void)
{
    return 5;
}

/* ---------------------------------------------------------------- unzip table */

static char *g_received_comment;

// Keeps its own copy of the comment, since the engine's text need not outlive the callback.
// engine_read_comment collects it and passes it on to its caller.
static int CALLBACK unzip_comment_receiver(const char *text)
{
    free(g_received_comment);
    g_received_comment = text ? _strdup(text) : nullptr;
    return 0;
}

int engine_unzip_error(int code, const char *text)
{
    char piece[EngineStatusBuffer::kSize];
    // The line end is added so that the message closes its line in the status buffer; the box
    // below shows the text without it.
    snprintf(piece, sizeof piece, "%s\r\n", text ? text : "");
    engine_status_piece(24, piece, false);
    engine_show_waiting_status();
    message_box(unzip_error_help_context(code), GetActiveWindow(), text ? text : "", MB_ICONSTOP | MB_OK);
    return 0;
}

static int CALLBACK unzip_error(int code, const char *text)
{
    return engine_unzip_error(code, text);
}

static int CALLBACK unzip_status(const char *text)
{
    if (!text || !*text)
        return 1;
    // Kind 24 keeps these pieces off the status bar, where unzip_file_started shows the current
    // file. Note the return values: 0 for a text taken, 1 for an empty one.
    engine_status_piece(24, text, false);
    return 0;
}

static int CALLBACK unzip_file_started(const char *path)
{
    // Only the part after the last backslash is shown: "docs\a.txt" gives "a.txt". A path without
    // a backslash is shown whole, a null one as an empty name.
    const char *name = path ? strrchr(path, '\\') : nullptr;
    name = name ? name + 1 : (path ? path : "");
    char text[MAX_PATH + 80];
    snprintf(text, sizeof text, "%s %s", g_started_word, name);
    show_status_paced(text);
    // In a test the name goes to the status bar only; when extracting it is also listed in the
    // output log.
    if (!g_testing)
        output_log_add_line(text);
    return 0;
}

// A format given by the engine must take the number first and the string second, like the default
// "%d %s". The text is cut to 300 characters, and the engine receives the button's own value, IDOK
// or IDCANCEL.
static int CALLBACK unzip_prompt(int number, const char *text, const char *format)
{
    engine_show_waiting_status();
    char body[600];
    char shown[301];
    lstrcpynA(shown, text ? text : "", sizeof shown);
    snprintf(body, sizeof body, format ? format : "%d %s", number, shown);
    return message_box(0, g_coffer.main_window, body, MB_OKCANCEL | MB_ICONQUESTION);
}

// Turns the dialog's answer into the unzip entry's codes. Anything but 1, 2 or 3 aborts, so an
// unexpected answer never overwrites a file.
int engine_unzip_overwrite_answer(int dialog_answer)
{
    switch (dialog_answer) {
    case 1: return CY_OVERWRITE_YES;
    case 2: return CY_OVERWRITE_ALL;
    case 3: return CY_OVERWRITE_NO;
    default: return CY_OVERWRITE_ABORT;
    }
}

static int CALLBACK unzip_overwrite(const char *path, WORD dos_time, WORD dos_date, uint64_t size)
{
    engine_show_waiting_status();
    // Date and time are packed as one value with the date in the high word: date 0x5A21 and time
    // 0x6000 give 0x5A216000.
    int answer = confirm_overwrite_dialog(g_coffer.main_window, path, false, true,
                                          (uint32_t(dos_date) << 16) | dos_time, int64_t(size));
    return engine_unzip_overwrite_answer(answer);
}

static int CALLBACK unzip_replace_query(const char *path)
{
    engine_show_waiting_status();
    // This callback is given no date or size, so 0 and -1 are passed in their place.
    return engine_unzip_overwrite_answer(confirm_overwrite_dialog(g_coffer.main_window, path, true, true, 0, -1));
}

static int CALLBACK unzip_progress(uint64_t done)
{
    meter_position(done);
    // The sense is the reverse of engine_poll: here 0 tells the engine to stop and 1 to go on.
    return ask_stop() ? 0 : 1;
}

/* ---------------------------------------------------------------- uncompress table */

static int CALLBACK uncompress_status(const char *text)
{
    // Texts of this table go to the output log as they come, without passing through the line
    // buffer that the zip and unzip pieces use.
    if (text && *text) {
        show_status_paced(text);
        output_log_add_line(text);
    }
    return 1;
}

static int CALLBACK uncompress_file_in_use(const char *path)
{
    engine_show_waiting_status();
    char text[MAX_PATH + 200];
    snprintf(text, sizeof text, load_res_string(469), path ? path : "");
    return message_box(0, g_coffer.main_window, text, MB_OKCANCEL | MB_ICONSTOP);
}

static int CALLBACK uncompress_overwrite(const CyOverwriteRecord *r)
{
    // Without a record there is nothing to ask about, so the answer is cancel. Otherwise the
    // dialog's answer goes back as it is, unlike in unzip_overwrite, which translates it.
    if (!r)
        return CY_ASK_CANCEL;
    engine_show_waiting_status();
    return confirm_overwrite_dialog(g_coffer.main_window, r->path, false, true, r->new_datetime,
                                    int64_t(r->new_size));
}

static int CALLBACK uncompress_progress(uint64_t done)
{
    // The return value carries no stop request here; this table has engine_poll for that.
    meter_position(done);
    return 0;
}

// The entries are matched by position, so their order must follow the struct in cy32_api.h. The
// three tables are static because the engine calls through them long after the init call has
// returned.
static const ZipCallbacks kZipCallbacks = {
    never_called, zip_comment_supplier, zip_status, zip_error, zip_warning, engine_poll,
    zip_progress_start, zip_progress, no_security, engine_message_box, zip_status_save, zip_next_disk,
    zip_first_disk, zip_constant_5, no_security, kEngineOutOfMemory};

static const UnzipCallbacks kUnzipCallbacks = {
    never_called, unzip_comment_receiver, zip_list_entry, unzip_error, unzip_status, unzip_file_started,
    engine_message_box, unzip_prompt, unzip_overwrite, unzip_replace_query, unzip_progress, no_security,
    kEngineOutOfMemory};

static const UncompressCallbacks kUncompressCallbacks = {
    uncompress_status, zip_error, uncompress_file_in_use, engine_poll, uncompress_overwrite,
    engine_message_box, uncompress_progress, no_security, kEngineOutOfMemory};

// Looks an entry up by name at each use. T must be the entry's true signature, as the casts remove
// any check by the compiler. A missing entry gives null.
template <typename T>
static T engine_entry(const char *name)
{
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(compression_engine(), name)));
}

/**********************************************************************
 * ensure_engine_loaded
 *
 * The binding itself (484 and 451, each shown once) is the start-up's; a failed attempt is
 * never repeated. The tables are handed over once per binding.
 */
bool ensure_engine_loaded(void)
{
    if (!load_compression_engine())
        return false;
    if (g_engine_initialised)
        return true;
    // Names and tables are paired by index, so both arrays must be changed together.
    static const char *const inits[] = {CY32_ENTRY_UNCOMPRESS_INIT, CY32_ENTRY_UNZIP_INIT, CY32_ENTRY_ZIP_INIT};
    static const void *const tables[] = {&kUncompressCallbacks, &kUnzipCallbacks, &kZipCallbacks};
    for (int i = 0; i < 3; i++) {
        auto init = engine_entry<CyInitProc>(inits[i]);
        if (!init)
            return false;
        init(static_cast<const void *const *>(tables[i]));
    }
    // Set only after the whole loop: if an entry is missing, the next call starts again with the
    // first table.
    g_engine_initialised = true;
    return true;
}

// To be called when the engine's binding is given up. A newly loaded engine knows nothing of the
// tables, and with the flag still true ensure_engine_loaded would not hand them over.
void engine_forget_binding(void)
{
    g_engine_initialised = false;
}

/**********************************************************************
 * engine_unzip
 *
 * zip through "unzip", tar, gzip and Microsoft compress through "uncompress"; other types
 * are not the engine's (0). The meter runs over the chosen entries' original sizes (the
 * archive's size for gzip, whose original size is unknown).
 */
int engine_unzip(const char *const *names, int name_count, const char *target, bool use_paths, bool overwrite,
                 bool newer_only, bool *failed)
{
    // The return value only says whether the type belongs to the engine. Success is told by
    // *failed, which is set to true at once so that each early return below counts as a failure.
    int type = g_current_archive.type;
    if (type != 1 && type != 5 && type != 6 && type != 7)
        return 0;
    *failed = true;
    if (!ensure_engine_loaded())
        return 1;
    // A stop asked for before the engine starts is used up here: the flag is cleared for the next
    // request, and this one ends with *failed still true.
    if (g_stop_requested) {
        g_stop_requested = false;
        return 1;
    }
    g_engine_warnings = false;
    // A null target means test. The choice decides the word before each file name, the logging in
    // unzip_file_started and the request's test_mode.
    g_testing = target == nullptr;
    restart_pacing();
    lstrcpynA(g_started_word, load_res_string(g_testing ? 21000 : 21001), sizeof g_started_word);
    if (target) {
        char text[MAX_PATH + 64];
        snprintf(text, sizeof text, load_res_string(591), target);
        output_log_add_line(text);
        snprintf(text, sizeof text, load_res_string(592), yes_no_text(use_paths), yes_no_text(overwrite));
        output_log_add_line(text);
    } else {
        output_log_add_line(load_res_string(593));
    }
    show_status_text(load_res_string(415));

    uint64_t total = 0;
    if (type == 6) {
        WIN32_FILE_ATTRIBUTE_DATA fa;
        // The two halves join into 64 bits: high 1 and low 0 make 4294967296. If the file can't be
        // read, the total stays 0.
        if (GetFileAttributesExA(g_current_archive.path, GetFileExInfoStandard, &fa))
            total = (uint64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
    } else {
        // The selection's size counts only when names were passed and something is selected; a
        // request for all entries uses the whole archive's size even if the list has a selection.
        total = uint64_t(g_list.selected_count() && names ? g_list.selected_size() : g_list.total_original());
    }
    meter_begin(total);

    // Zeroed first, so each field not set below reaches the engine as 0 or null.
    UnzipRequest rq = {};
    rq.archive_type = type;
    rq.no_paths = use_paths ? 0 : 1;
    rq.overwrite = overwrite ? 1 : 0;
    rq.always_1_36 = 1;
    rq.always_1_124 = 1;
    rq.test_mode = target ? 0 : 1;
    // Applies only when extracting from a zip; for a test or another type the wish is dropped
    // without a message.
    rq.newer_only = (target && newer_only && type == 1) ? 1 : 0;
    rq.password_given = archive_password()[0] ? 1 : 0;
    rq.password = archive_password();
    // Null names stand for every entry, and name_count is then sent as 0 whatever the caller
    // passed.
    rq.all_entries = names ? 0 : 1;
    rq.archive = g_current_archive.path;
    rq.target_dir = target;
    rq.names = const_cast<char *const *>(names);
    rq.name_count = names ? name_count : 0;
    rq.owner = g_coffer.main_window;
    int rc;
    busy_begin();
    if (type == 1) {
        // Empties the line buffer, so an unfinished line of an earlier request is not joined to
        // the first piece of this one. Only the unzip branch needs it.
        engine_status_piece(0, nullptr, true);
        rc = engine_entry<CyUnzipProc>(CY32_ENTRY_UNZIP)(&rq);
    } else {
        rc = engine_entry<CyUncompressProc>(CY32_ENTRY_UNCOMPRESS)(&rq);
    }
    busy_end();
    // The last waiting position is drawn while the meter is still visible; only then is it hidden.
    engine_show_waiting_status();
    g_status.meter.set_visible(false);
    g_testing = false;
    *failed = rq.result != 0 || rc >= 2;
    // An rc of 1 with a zero result is no failure; an rc of 2 or more, or any nonzero result, is.
    if (*failed)
        output_log_printf("%s: error %d", g_current_archive.path, rc);
    return 1;
}

/**********************************************************************
 * engine_zip
 *
 * Request kinds 0 add, 1 freshen, 2 move, 3 update, 4 delete; zip only (0 for any other type).
 * A single name is quoted and passed in a list of its own; a given list stays the caller's.
 */
int engine_zip(int kind, const char *single_name, const NameNode *names, int *result, intptr_t extra)
{
    // The range check also guards the two arrays below that kind indexes. As in engine_unzip, 0
    // means not handled here, while *result tells how a handled request went.
    if (g_current_archive.type != 1 || kind < 0 || kind > 4)
        return 0;
    *result = -1;
    if (!ensure_engine_loaded())
        return 1;
    static const UINT action_names[] = {566, 567, 523, 568, 596};
    // Move has no action of its own: kind 2 is sent as an add with rq.move set.
    static const int actions[] = {CY_ZIP_ADD, CY_ZIP_FRESHEN, CY_ZIP_ADD, CY_ZIP_UPDATE, CY_ZIP_DELETE};
    // Indexed by the compression option: 0 gives level 9, 3 gives level 1, and 4 gives level 0
    // together with method 0.
    static const int levels[] = {9, 5, 3, 1, 0};
    bool deleting = kind == 4;

    char dll[MAX_PATH + 16];
    snprintf(dll, sizeof dll, "%scy32.dll", g_program_folder);
    WIN32_FILE_ATTRIBUTE_DATA fa;
    char day[64] = "", hour[64] = "";
    FILETIME local;
    SYSTEMTIME st;
    // The tests run in order and stop at the first failure; day and hour then stay empty and the
    // line is logged without them.
    if (GetFileAttributesExA(dll, GetFileExInfoStandard, &fa) && FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) &&
        FileTimeToSystemTime(&local, &st)) {
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, day, sizeof day);
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, hour, sizeof hour);
    }
    char line[MAX_PATH + 200];
    snprintf(line, sizeof line, load_res_string(785), "cy32.dll", day, hour);
    output_log_add_line(line);
    log_write_line(line);
    snprintf(line, sizeof line, "Acci\xf3n: %s", load_res_string(action_names[kind]));
    if (!deleting) {
        char more[200];
        snprintf(more, sizeof more, load_res_string(597), yes_no_text(g_options.add_recurse),
                 yes_no_text(g_options.add_save_path));
        // strncat's limit excludes the terminator, so the space left is reduced by one; a text
        // that is too long is cut.
        strncat(line, more, sizeof line - strlen(line) - 1);
    }
    output_log_add_line(line);
    log_write_line(line);
    show_status_text(load_res_string(deleting ? 595 : 415));

    NameNode *own = nullptr;
    if (single_name) {
        char quoted[MAX_PATH + 3];
        // A name that already starts with a quote is taken as it is; otherwise a.txt becomes
        // "a.txt". The array has room for the two added quotes.
        if (single_name[0] == '"')
            lstrcpynA(quoted, single_name, sizeof quoted);
        else
            snprintf(quoted, sizeof quoted, "\"%s\"", single_name);
        // If the node can't be made, the request ends as handled, with *result still -1.
        if (!name_list_push(&own, quoted))
            return 1;
        names = own;
    }
    ZipRequest rq = {};
    rq.recurse = deleting ? 1 : g_options.add_recurse;
    rq.move = kind == 2;
    rq.save_full_path = g_options.add_save_path;
    rq.method = -1;
    if (!deleting) {
        // An option above 4 falls back to 1, which gives level 5, so levels is never read past its
        // end.
        int compression = g_options.zip_compression <= 4 ? g_options.zip_compression : 1;
        rq.level = levels[compression];
        if (compression == 4)
            rq.method = 0;
    }
    rq.action = actions[kind];
    rq.temp_dir = zip_temp_folder_usable(g_current_archive.path) ? g_coffer.zip_temp : nullptr;
    rq.archive = g_current_archive.path;
    rq.owner = g_coffer.main_window;
    // The cast passes the program's own list nodes to the engine unchanged, so NameNode and
    // CyNameNode must keep the same layout.
    rq.names = reinterpret_cast<const CyNameNode *>(names);
    rq.extra = extra;
    rq.password_given = archive_password()[0] ? 1 : 0;
    rq.password = archive_password();
    // For a delete these stay 0 from the initialisation, so the add dialog's attribute choices
    // have no effect on it.
    if (!deleting) {
        rq.include_system_hidden = g_add_attributes.hidden_system;
        rq.archive_attr_only = g_add_attributes.archive_only;
        rq.reset_archive_attr = g_add_attributes.reset_archive;
    }
    g_engine_warnings = false;
    DWORD started = GetTickCount();
    restart_pacing();
    busy_begin();
    int rc = engine_entry<CyZipProc>(CY32_ENTRY_ZIP)(&rq);
    busy_end();
    engine_show_waiting_status();
    // Freed only now because rq.names pointed into this list during the call. With a list from the
    // caller own is null, and that list is left alone.
    name_list_free(&own);
    update_main_title();
    g_status.meter.set_visible(false);
    *result = rc;
    if (rc == 0)
        beep_if_long_operation(started);
    // Asked whatever rc was, since a run may succeed and still have given warnings.
    if (g_engine_warnings &&
        message_box(0, g_coffer.main_window, load_res_string(450), MB_YESNO | MB_ICONQUESTION) == IDYES)
        g_ops.view_last_output(g_coffer.main_window);
    return 1;
}

/**********************************************************************
 * engine_write_comment / engine_read_comment
 */
bool engine_write_comment(const char *text)
{
    if (g_current_archive.type != 1 || !ensure_engine_loaded())
        return false;
    // Only the pointer is kept, so the caller's text must stay valid until the engine returns. It
    // is cleared afterwards, so that a later request can't pick up a dangling comment.
    g_pending_comment = text ? text : "";
    show_status_text(load_res_string(1403));
    ZipRequest rq = {};
    rq.temp_dir = zip_temp_folder_usable(g_current_archive.path) ? g_coffer.zip_temp : nullptr;
    rq.archive = g_current_archive.path;
    rq.owner = g_coffer.main_window;
    rq.comment_mode = 1;
    restart_pacing();
    busy_begin();
    engine_entry<CyZipProc>(CY32_ENTRY_ZIP)(&rq);
    busy_end();
    engine_show_waiting_status();
    g_pending_comment = nullptr;
    // Success is read from the request's result field here; engine_zip goes by the entry's return
    // value instead.
    return rq.result == 0;
}

char *engine_read_comment(void)
{
    if (g_current_archive.type != 1 || !ensure_engine_loaded())
        return nullptr;
    // Anything left over is dropped first, so an archive without a comment gives null and not the
    // text of an earlier one.
    free(g_received_comment);
    g_received_comment = nullptr;
    UnzipRequest rq = {};
    rq.archive_type = CY_TYPE_ZIP;
    rq.comment_only = 1;
    rq.always_1_36 = 1;
    rq.always_1_124 = 1;
    rq.all_entries = 1;
    rq.archive = g_current_archive.path;
    rq.owner = g_coffer.main_window;
    int rc = engine_entry<CyUnzipProc>(CY32_ENTRY_UNZIP)(&rq);
    if (rc == 1 && message_box(0, g_coffer.main_window, load_res_string(450), MB_YESNO | MB_ICONQUESTION) == IDYES)
        g_ops.view_last_output(g_coffer.main_window);
    // Any positive rc discards the comment, including 1, for which the user was just offered the
    // output.
    if (rc > 0) {
        free(g_received_comment);
        g_received_comment = nullptr;
    }
    // Ownership passes to the caller, who must release the text with free(). The global is cleared
    // so that the next read doesn't free it a second time.
    char *text = g_received_comment;
    g_received_comment = nullptr;
    return text;
}

/* The drop-file lists of drag-out (the engine's two entries). */
HGLOBAL engine_drag_create_files(const POINT *point, BOOL nonclient)
{
    if (!ensure_engine_loaded())
        return nullptr;
    return engine_entry<CyDragCreateFilesProc>(CY32_ENTRY_DRAG_CREATE_FILES)(point, nonclient);
}

HGLOBAL engine_drag_append_file(HGLOBAL list, const char *name)
{
    if (!ensure_engine_loaded())
        return nullptr;
    return engine_entry<CyDragAppendFileProc>(CY32_ENTRY_DRAG_APPEND_FILE)(list, name);
}

void dump_engine_entry(FILE *report)
{
    // Uses compression_engine rather than ensure_engine_loaded, so writing the report doesn't hand
    // over the callback tables. Without a module or entry the address is printed as zeros.
    void *entry = compression_engine() ? reinterpret_cast<void *>(GetProcAddress(compression_engine(), CY32_ENTRY_UNZIP))
                                       : nullptr;
    /* the whole address: on x86_64 it does not fit in 32 bits */
    fprintf(report, "CYDLL: unzip():      %08llx\n", (unsigned long long)(uintptr_t)entry);
}
