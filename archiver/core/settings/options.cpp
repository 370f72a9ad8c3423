/* The options block: its defaults, the table of its fields, the conversion of the packed block
 * of older versions, and the write-if-changed rule. */
#include "options.h"

#include <cstddef>
#include <cstring>

#include "settings.h"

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

options_block g_options = g_default_options;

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
const int kOptionFieldCount = int(sizeof kOptionFields / sizeof kOptionFields[0]);

int option_get(const options_block *block, const option_field &field)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(block) + field.offset;
    switch (field.width) {
    case opt_u16: {
        uint16_t v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    case opt_i16: {
        int16_t v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    case opt_char:
        return static_cast<unsigned char>(*p);
    case opt_i32:
        break;
    }
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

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
    unsigned offset;
    const char *key;
};
static const old_option kOldOptions[] = {
    {10, "ZipCompression"}, {12, "ArjCompression"}, {14, "Span"},          {18, "AddRecurse"},
    {22, "AddSavePath"},    {26, "ExtractOverlayNewer"}, {30, "ExtractUsePath"}, {34, "Lower"},
    {46, "Beep"},           {50, "AutoOpen"},       {54, "NewTunnelAdd"},  {64, "CheckOutMax"},
    {89, "CheckOutScan"},   {93, "ExtractOverlay"}, {97, "LargeBtn"},      {123, "PromptView"},
    {139, "ViewButton"},    {193, "DropDos"},       {197, "SmartDoc"},     {205, "InstallMinimize"},
    {213, "TarCrLf"},
};
static const int kOldBlockSize = 225;

static const option_field *find_field(const char *key)
{
    for (int i = 0; i < kOptionFieldCount; i++)
        if (strcmp(kOptionFields[i].key, key) == 0)
            return &kOptionFields[i];
    return nullptr;
}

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

int settings_write_if_changed(const char *section, const char *key, int value, int def)
{
    if (value == def)
        return settings_write_string(section, key, nullptr, kSettingsFile);
    return settings_write_int(section, key, value, kSettingsFile);
}
