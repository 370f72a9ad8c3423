/* The options block: its defaults, the table of its fields, the conversion of the packed block
 * of older versions, and the write-if-changed rule. */
#include "options.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "settings.h"
#include "common/common.h"
#include "common/services.h"

// Keeps the program's options in g_options and moves them to and from the settings store.
// kOptionFields ties each key to an offset and width in options_block, so loading, saving and
// converting the old block are loops over option_get and option_set. Loading must start from these
// defaults, because a missing or out-of-range value leaves what the block already holds; saving
// deletes the key of a value equal to its default. g_settings holds further settings, read and
// written one by one. The values below are positional and must follow the order of the struct's
// members.
const options_block g_default_options = {
    9, 1, 1, 0, 0,            /* OptSort, ZipCompression, ArjCompression, Span, AddAction */
    0, 0, 0, 1, 1, 0, 0,      /* AddRecurse, AddSavePath, ExtractOverlayNewer, ExtractUsePath, Lower, Log, Beep */
    0, 1,                     /* AutoOpen, NewTunnelAdd */
    50, 1, 'c',               /* CheckOutMax, DefaultFormat, LogDrive */
    0, 0, 0, 1,               /* 3DBorder, CheckOutScan, ExtractOverlay, LargeBtn */
    1, 1, 1, 1, 1,            /* PromptDrop, PromptDrag, PromptView, PromptExtract, PatternBackground */
    802,                      /* ViewButton */
    1, 1, 1, 1, 1, 1,         /* DropDos, SmartDoc, BitmapAssoc, InstallMinimize, TarCrLf, RightButtonPopup */
    1, 1, 1, 0, 1, 0, 0, 0,   /* 256ColorBtn, ShowBtnText, ToolTips, BkGrndBmpID, FlatBtns, AltDrag,
                                 Adjustable, SortAscending */
};

// Starts as a copy of the defaults, so code running before load_all_options already sees usable
// values.
options_block g_options = g_default_options;

// The width must match the member's real size, as option_get and option_set copy that many bytes
// at the offset; a wrong one would touch the neighbouring member.
#define FIELD(key, member, width) {key, unsigned(offsetof(options_block, member)), width}
const option_field kOptionFields[] = {
    FIELD("OptSort", opt_sort, opt_u16),
    FIELD("ZipCompression", zip_compression, opt_u16),
    FIELD("ArjCompression", arj_compression, opt_u16),
    FIELD("Span", span, opt_u16),
    FIELD("AddAction", add_action, opt_u16),
    FIELD("AddRecurse", add_recurse, opt_i32),
    FIELD("AddSavePath", add_save_path, opt_i32),
    FIELD("ExtractOverlayNewer", extract_overlay_newer, opt_i32),
    FIELD("ExtractUsePath", extract_use_path, opt_i32),
    FIELD("Lower", lower, opt_i32),
    FIELD("Log", log, opt_i32),
    FIELD("Beep", beep, opt_i32),
    FIELD("AutoOpen", auto_open, opt_i32),
    FIELD("NewTunnelAdd", new_tunnel_add, opt_i32),
    FIELD("CheckOutMax", check_out_max, opt_u16),
    FIELD("DefaultFormat", default_format, opt_u16),
    FIELD("LogDrive", log_drive, opt_char),
    FIELD("3DBorder", border_3d, opt_i32),
    FIELD("CheckOutScan", check_out_scan, opt_i32),
    FIELD("ExtractOverlay", extract_overlay, opt_i32),
    FIELD("LargeBtn", large_btn, opt_i16),
    FIELD("PromptDrop", prompt_drop, opt_i32),
    FIELD("PromptDrag", prompt_drag, opt_i32),
    FIELD("PromptView", prompt_view, opt_i32),
    FIELD("PromptExtract", prompt_extract, opt_i32),
    FIELD("PatternBackground", pattern_background, opt_i32),
    FIELD("ViewButton", view_button, opt_u16),
    FIELD("DropDos", drop_dos, opt_i32),
    FIELD("SmartDoc", smart_doc, opt_i32),
    FIELD("BitmapAssoc", bitmap_assoc, opt_i32),
    FIELD("InstallMinimize", install_minimize, opt_i32),
    FIELD("TarCrLf", tar_crlf, opt_i32),
    FIELD("RightButtonPopup", right_button_popup, opt_i32),
    FIELD("256ColorBtn", color_btn_256, opt_i32),
    FIELD("ShowBtnText", show_btn_text, opt_i32),
    FIELD("ToolTips", tool_tips, opt_i32),
    FIELD("BkGrndBmpID", bk_grnd_bmp_id, opt_i32),
    FIELD("FlatBtns", flat_btns, opt_i32),
    FIELD("AltDrag", alt_drag, opt_i32),
    FIELD("Adjustable", adjustable, opt_i32),
    FIELD("SortAscending", sort_ascending, opt_i32),
};
#undef FIELD
// Taken from the table itself, so a new row joins loading and saving without another change.
const int kOptionFieldCount = int(sizeof kOptionFields / sizeof kOptionFields[0]);

// Widens a field to int by its declared width. The bytes are copied with memcpy because the
// address is only a byte offset, with no typed pointer to read through.
int option_get(const options_block *block, const option_field &field)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(block) + field.offset;
    switch (field.width) {
    case opt_u16: {
        uint16_t v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    // Keeps the sign: stored bytes FF FF read as -1 here but as 65535 under opt_u16.
    case opt_i16: {
        int16_t v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    case opt_char:
        // Read as unsigned, so the result is 0 to 255, the range option_in_range accepts for this
        // width.
        return static_cast<unsigned char>(*p);
    case opt_i32:
        break;
    }
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Narrows silently: 70000 put into an opt_u16 field is stored as 4464. Callers have to check the
// range first, as read_option_keys does.
void option_set(options_block *block, const option_field &field, int value)
{
    unsigned char *p = reinterpret_cast<unsigned char *>(block) + field.offset;
    switch (field.width) {
    case opt_u16: {
        uint16_t v = uint16_t(value);
        memcpy(p, &v, sizeof v);
        return;
    }
    case opt_i16: {
        int16_t v = int16_t(value);
        memcpy(p, &v, sizeof v);
        return;
    }
    case opt_char:
        *p = static_cast<unsigned char>(value);
        return;
    case opt_i32:
        break;
    }
    int32_t v = value;
    memcpy(p, &v, sizeof v);
}

/* Where the old 225-byte block kept the fields that survive (byte offset, key). */
struct old_option {
    // Counts bytes in a packed block, so a field may start at an odd place such as 89.
    unsigned offset;
    // Must be spelled exactly as in kOptionFields, since find_field compares case-sensitively and
    // an unknown key is skipped.
    const char *key;
};
// Options not listed here keep their defaults after a conversion. Each field's size comes from its
// width in kOptionFields, not from this table.
static const old_option kOldOptions[] = {
    {10, "ZipCompression"}, {12, "ArjCompression"}, {14, "Span"},          {18, "AddRecurse"},
    {22, "AddSavePath"},    {26, "ExtractOverlayNewer"}, {30, "ExtractUsePath"}, {34, "Lower"},
    {46, "Beep"},           {50, "AutoOpen"},       {54, "NewTunnelAdd"},  {64, "CheckOutMax"},
    {89, "CheckOutScan"},   {93, "ExtractOverlay"}, {97, "LargeBtn"},      {123, "PromptView"},
    {139, "ViewButton"},    {193, "DropDos"},       {197, "SmartDoc"},     {205, "InstallMinimize"},
    {213, "TarCrLf"},
};
// The text form must therefore have exactly 2 * 225 + 2 = 452 characters for decode_binary_value
// to accept it.
static const int kOldBlockSize = 225;

// A linear search, good enough for a conversion of some twenty keys. Null when no field has the
// key.
static const option_field *find_field(const char *key)
{
    for (int i = 0; i < kOptionFieldCount; i++)
        if (strcmp(kOptionFields[i].key, key) == 0)
            return &kOptionFields[i];
    return nullptr;
}

// The block is filled with defaults before the text is decoded, so it is complete and usable even
// when the result is false.
bool decode_old_options(const char *hex_text, options_block *block)
{
    *block = g_default_options;
    unsigned char old[kOldBlockSize];
    if (!decode_binary_value(hex_text, old, kOldBlockSize))
        return false;
    for (const old_option &o : kOldOptions) {
        const option_field *field = find_field(o.key);
        if (!field)
            continue;
        // The values are put together byte by byte, low byte first, because the packed offsets
        // need not be aligned. For ViewButton the bytes 22 03 give 0x0322, which is 802.
        const unsigned char *p = old + o.offset;
        int value;
        if (field->width == opt_u16)
            value = p[0] | (p[1] << 8);
        else if (field->width == opt_i16)
            value = int16_t(p[0] | (p[1] << 8));
        else
            value = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        option_set(block, *field, value);
    }
    return true;
}

// Passing a null value deletes the key, so a missing key stands for the default. Changing a
// default therefore also changes the option for everyone who had left it alone.
int settings_write_if_changed(const char *section, const char *key, int value, int def)
{
    if (value == def)
        return settings_write_string(section, key, nullptr, kSettingsFile);
    return settings_write_int(section, key, value, kSettingsFile);
}

/* --- Loading, saving and restoring ------------------------------------------------------- */

const char kProgramVersion[] = "7.0";
// Callbacks supplied by the rest of the program; each is tested for null before use, so this code
// also works when they are not set.
options_environment g_options_env;
separate_settings g_settings;
// Set by load_all_options when it upgrades the settings of another accepted version in place.
bool g_setup_mode;
// True only when load_all_options found no version stamp; a stamp that is too old or too new
// leaves it false.
bool g_first_install;
bool g_windowless_run;

static const char kSection[] = "Coffer";

/* The range a stored value of the field must lie in; others read as the default. */
static bool option_in_range(const option_field &field, long long value)
{
    // The three named fields have limits tighter than their storage: a ZipCompression of 7 fits 16
    // bits but is refused.
    if (!strcmp(field.key, "OptSort"))
        return value >= 0 && value <= 9;
    if (!strcmp(field.key, "ZipCompression"))
        return value >= 0 && value <= 4;
    if (!strcmp(field.key, "AddAction"))
        return value >= 0 && value <= 3;
    switch (field.width) {
    case opt_u16:
        return value >= 0 && value <= 0xFFFF;
    case opt_i16:
        return value >= -32768 && value <= 32767;
    case opt_char:
        return value >= 0 && value <= 0xFF;
    case opt_i32:
        break;
    }
    // A 32-bit field takes every int.
    return true;
}

// The block must hold valid values on entry, since the current one is both the default for a
// missing key and the replacement for a refused one. With ZipCompression at 1, a stored 9 leaves
// it at 1.
void read_option_keys(options_block *block)
{
    for (int i = 0; i < kOptionFieldCount; i++) {
        const option_field &field = kOptionFields[i];
        const int current = option_get(block, field);
        const int value = settings_get_int(kSection, field.key, current, kSettingsFile);
        option_set(block, field, option_in_range(field, value) ? value : current);
    }
}

static void read_separate_settings(void)
{
    // These settings have no row in kOptionFields; the default of each is the number given in its
    // call, so it has to be changed here.
    separate_settings s = {};
    s.show_dir_entries = settings_get_int(kSection, "ShowDirEntries", 0, kSettingsFile);
    s.extract_restore_attr = settings_get_int(kSection, "ExtractRestoreAttr", 1, kSettingsFile);
    s.japan = settings_get_int(kSection, "Japan", 0, kSettingsFile);
    s.save_settings = settings_get_int(kSection, "SaveSettings", 1, kSettingsFile);
    s.dos_alloc = settings_get_int(kSection, "DosAlloc", 1, kSettingsFile);
    s.span_default = settings_get_int(kSection, "SpanDefault", 0, kSettingsFile);
    s.check_out_icon_only = settings_get_int(kSection, "CheckOutIconOnly", 1, kSettingsFile);
    s.always_on_top = settings_get_int(kSection, "AlwaysOnTop", 0, kSettingsFile);
    s.extract_skip_older = settings_get_int(kSection, "ExtractSkipOlder", 0, kSettingsFile);
    settings_get_string("Programs", "vviewer", "", s.viewer, sizeof s.viewer, kSettingsFile);
    g_settings = s;
}

/* The list font of a size above 30 (in magnitude) loses its face name. */
static void fix_list_font(void)
{
    // A missing size reads as 0 and leaves the face alone. Sizes from -30 to 30 pass; 31 and -31
    // drop the face name, while the size itself stays stored.
    int size = settings_get_int(kSection, "Size", 0, kSettingsFile);
    if (size > 30 || size < -30)
        settings_write_string(kSection, "Face", nullptr, kSettingsFile);
}

// Reads the leading digits only: "6.3" gives 6 and "10.1" gives 10. A stamp that starts with no
// digit gives 0, which load_all_options treats as not upgradable.
static int major_version(const char *stamp)
{
    int major = 0;
    for (; *stamp >= '0' && *stamp <= '9'; stamp++)
        major = major * 10 + (*stamp - '0');
    return major;
}

// Resets the block in memory only. The stored option keys are neither read nor deleted here, while
// the separate, folder and window settings are still read from the store.
static void reset_to_defaults(void)
{
    g_options = g_default_options;
    read_separate_settings();
    read_folder_settings();
    read_window_placement();
}

/**********************************************************************
 * load_all_options
 *
 * Reads every option and setting. True when the first-time setup must run: no version stamp
 * (first run), or a stamp from a version that cannot be upgraded in place (major other than
 * 5, 6 or 7), whose settings are reset.
 */
bool load_all_options(void)
{
    // Has to come before read_option_keys, which falls back on whatever the block holds.
    g_options = g_default_options;
    char stamp[40] = "";
    settings_get_win_ini_string(kSection, "win32_version", "", stamp, sizeof stamp);
    /* no stamp at all: nothing was ever installed here (an upgrade has one) */
    g_first_install = !stamp[0];
    if (!stamp[0]) {
        reset_to_defaults();
        return true;
    }
    // An equal stamp skips all the upgrade work, which is the normal start.
    if (strcmp(stamp, kProgramVersion) != 0) {
        const int major = major_version(stamp);
        // This path writes no new stamp, so the next start comes here again until save_options has
        // stored one.
        if (major < 5 || major > 7) {
            fix_list_font();
            reset_to_defaults();
            return true;
        }
        // Reached for a stamp such as "6.3": the options are kept and read below, and the caller
        // learns of the upgrade from this flag rather than from the result.
        g_setup_mode = true;
        settings_write_string(kSection, "Main", nullptr, kSettingsFile);
        fix_list_font();
        // Stamped at once, so the upgrade steps are not repeated at the next start even if
        // save_options never runs.
        settings_write_win_ini_string(kSection, "win32_version", kProgramVersion);
    }
    read_separate_settings();
    read_option_keys(&g_options);
    read_window_placement();
    read_folder_settings();

    /* The self-extractor maker is looked for once. */
    if (settings_get_int("Programs", "zip2exe_init", 0, kSettingsFile))
        return false;
    settings_write_string("Programs", "makeexe_init", nullptr, kSettingsFile);
    settings_write_string("Programs", "makeexe", nullptr, kSettingsFile);
    // The mark is stored before the search, so a search that finds nothing is not repeated at
    // later starts.
    settings_write_string("Programs", "zip2exe_init", "1", kSettingsFile);
    char maker[MAX_PATH];
    if (g_options_env.find_maker_program && g_options_env.find_maker_program(maker, sizeof maker))
        settings_write_string("Programs", "zip2exe", maker, kSettingsFile);
    return false;
}

/**********************************************************************
 * save_options
 *
 * The version stamp, the block's values that differ from their defaults (the others'
 * keys deleted) and the separate settings.
 */
void save_options(void)
{
    settings_write_win_ini_string(kSection, "win32_version", kProgramVersion);
    for (int i = 0; i < kOptionFieldCount; i++) {
        const option_field &field = kOptionFields[i];
        // With a default of 1, a ZipCompression of 3 is written as 3, while 1 deletes the key.
        settings_write_if_changed(kSection, field.key, option_get(&g_options, field),
                                  option_get(&g_default_options, field));
    }
    // Unlike the block's values, the separate settings are written even when they equal their
    // defaults.
    settings_write_string(kSection, "AlwaysOnTop", g_settings.always_on_top ? "1" : "0", kSettingsFile);
    settings_write_string(kSection, "ReuseWindows", g_settings.reuse_windows ? "1" : "0", kSettingsFile);
    settings_write_string(kSection, "ExtractSkipOlder", g_settings.extract_skip_older ? "1" : "0", kSettingsFile);
    settings_write_string(kSection, "CheckOutIconOnly", g_settings.check_out_icon_only ? "1" : "0", kSettingsFile);
    settings_write_int(kSection, "SpanDefault", g_settings.span_default, kSettingsFile);
    settings_write_string("Programs", "vviewer", g_settings.viewer, kSettingsFile);
}

void save_all_settings(void)
{
    save_options();
    save_window_placement();
    if (g_options_env.save_window_layout)
        g_options_env.save_window_layout();
}

/**********************************************************************
 * restore_default_options
 *
 * Command 21: after a Yes to question 547, every option back to its default, the folder and
 * caution settings forgotten, the list and toolbar reset, and the options saved.
 */
void restore_default_options(void)
{
    // The second button, No, is the preset one, so pressing Enter by habit changes nothing.
    if (message_box(0, nullptr, load_res_string(547), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // A null key removes the whole section. Both removals must come before read_folder_settings,
    // or it would load the old folders again.
    settings_write_string("directories", nullptr, nullptr, kSettingsFile);
    settings_write_string("caution", nullptr, nullptr, kSettingsFile);
    read_folder_settings();
    g_options = g_default_options;
    // Of the separate settings only these two go back; the others keep their values.
    // apply_always_on_top comes after the change so that it acts on the new value.
    g_settings.check_out_icon_only = 1;
    g_settings.always_on_top = 0;
    apply_always_on_top();
    // These keys are deleted rather than rewritten, which leaves the choice of default to the code
    // that reads them.
    static const char *const kListViewKeys[] = {"UseExplorerSettings", "OneClickActivate", "HotUnderline",
                                                "Use24HrTime", "ShowFileTime", "ShowSeconds", "DragHeader"};
    for (const char *key : kListViewKeys)
        settings_write_string("ListView", key, nullptr, kSettingsFile);
    // Here the default is written out as "1" instead of deleting the key.
    for (const char *key : {"CabCheckFixed", "CabCheckRemovable", "CabCheckOther"})
        settings_write_string("cyshlext", key, "1", kSettingsFile);
    if (g_options_env.reset_window_to_defaults)
        g_options_env.reset_window_to_defaults();
    // Comes last so that the reset values reach the store; for each option at its default this
    // deletes the key.
    save_options();
}
