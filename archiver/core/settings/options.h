/* The options block of coffer32: one packed record of fixed layout that the whole program reads,
 * beside its twin holding the defaults. Each field is stored in section "Coffer" under the key
 * named in its comment. */
#pragma once
#include <windows.h>

#include <cstdint>

#pragma pack(push, 1)
struct options_block {
    uint16_t opt_sort;              /* "OptSort": sort key of the list, 0-9 */
    uint16_t zip_compression;       /* "ZipCompression": 0 maximum ... 4 none */
    uint16_t arj_compression;       /* "ArjCompression" */
    uint16_t span;                  /* "Span": disk spanning mode */
    uint16_t add_action;            /* "AddAction": 0 add, 1 freshen, 2 move, 3 update */
    int32_t add_recurse;            /* "AddRecurse" */
    int32_t add_save_path;          /* "AddSavePath" */
    int32_t extract_overlay_newer;  /* "ExtractOverlayNewer" */
    int32_t extract_use_path;       /* "ExtractUsePath" */
    int32_t lower;                  /* "Lower": show names in lower case */
    int32_t log;                    /* "Log": diagnostic log */
    int32_t beep;                   /* "Beep" */
    int32_t auto_open;              /* "AutoOpen" */
    int32_t new_tunnel_add;         /* "NewTunnelAdd" */
    uint16_t check_out_max;         /* "CheckOutMax" */
    uint16_t default_format;        /* "DefaultFormat" */
    char log_drive;                 /* "LogDrive": drive letter */
    int32_t border_3d;              /* "3DBorder" */
    int32_t check_out_scan;         /* "CheckOutScan" */
    int32_t extract_overlay;        /* "ExtractOverlay" */
    int16_t large_btn;              /* "LargeBtn" */
    int32_t prompt_drop;            /* "PromptDrop" */
    int32_t prompt_drag;            /* "PromptDrag" */
    int32_t prompt_view;            /* "PromptView" */
    int32_t prompt_extract;         /* "PromptExtract": the toolbar Extract button's mode */
    int32_t pattern_background;     /* "PatternBackground" */
    uint16_t view_button;           /* "ViewButton" */
    int32_t drop_dos;               /* "DropDos" */
    int32_t smart_doc;              /* "SmartDoc" */
    int32_t bitmap_assoc;           /* "BitmapAssoc" */
    int32_t install_minimize;       /* "InstallMinimize" */
    int32_t tar_crlf;               /* "TarCrLf" */
    int32_t right_button_popup;     /* "RightButtonPopup" */
    int32_t color_btn_256;          /* "256ColorBtn" */
    int32_t show_btn_text;          /* "ShowBtnText" */
    int32_t tool_tips;              /* "ToolTips" */
    int32_t bk_grnd_bmp_id;         /* "BkGrndBmpID" */
    int32_t flat_btns;              /* "FlatBtns" */
    int32_t alt_drag;               /* "AltDrag" */
    int32_t adjustable;             /* "Adjustable" */
    int32_t sort_ascending;         /* "SortAscending" */
};
#pragma pack(pop)
static_assert(sizeof(options_block) == 143, "the options block has a fixed layout of 143 bytes");

extern options_block g_options;               /* the current options */
extern const options_block g_default_options; /* their defaults */

/* One field of the block: its key, where it lies and its width. */
enum option_width { opt_u16, opt_i16, opt_i32, opt_char };
struct option_field {
    const char *key;
    unsigned offset;
    option_width width;
};
extern const option_field kOptionFields[];
extern const int kOptionFieldCount;   /* 40 */

int option_get(const options_block *block, const option_field &field);
void option_set(options_block *block, const option_field &field, int value);

/* Converts the packed 225-byte block of older versions (the checksummed hex text of the old key
 * "opts") into the block: the fields it held are taken, every other keeps its default. False
 * (block left at the defaults) for a text that does not decode. */
bool decode_old_options(const char *hex_text, options_block *block /* OUT */);

/* Deletes the key when the value equals its default, else writes it as "%d". */
int settings_write_if_changed(const char *section, const char *key, int value, int def);
