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
extern const int kOptionFieldCount;   /* 41 */

int option_get(const options_block *block, const option_field &field);
void option_set(options_block *block, const option_field &field, int value);

/* Converts the packed 225-byte block of older versions (the checksummed hex text of the old key
 * "opts") into the block: the fields it held are taken, every other keeps its default. False
 * (block left at the defaults) for a text that does not decode. */
bool decode_old_options(const char *hex_text, options_block *block /* OUT */);

/* Deletes the key when the value equals its default, else writes it as "%d". */
int settings_write_if_changed(const char *section, const char *key, int value, int def);

/* The settings kept beside the block (section "Coffer", "Programs" and "directories"). */
struct separate_settings {
    int show_dir_entries;       /* "ShowDirEntries" 0 */
    int extract_restore_attr;   /* "ExtractRestoreAttr" 1 */
    int japan;                  /* "Japan" 0 */
    int save_settings;          /* "SaveSettings" 1: save the options on exit */
    int dos_alloc;              /* "DosAlloc" 1 */
    int span_default;           /* "SpanDefault" 0 */
    int check_out_icon_only;    /* "CheckOutIconOnly" 1 */
    int always_on_top;          /* "AlwaysOnTop" 0 */
    int extract_skip_older;     /* "ExtractSkipOlder" 0 */
    int reuse_windows;          /* "ReuseWindows": written only */
    char viewer[MAX_PATH];      /* [Programs] "vviewer" */
};

/* A folder setting: its mode ("zDefDir", "gzExtractTo", "gzAddDir") and folder; mode 2 means
 * "no folder of its own" and its folder key is neither read nor written. */
struct folder_setting {
    int mode;
    char folder[MAX_PATH];
};
struct folder_settings {
    folder_setting def_dir;     /* "zDefDir" / "DefDir" (default "c:\") */
    folder_setting extract_to;  /* "gzExtractTo" / "ExtractTo" */
    folder_setting add_dir;     /* "gzAddDir" / "AddDir" */
    char check_out_base[MAX_PATH];
    char temp_dir[MAX_PATH];
    bool temp_dir_set;          /* "TempDir" was set in this run: saved */
    int zip_temp_removable_only;   /* default 1 */
    char zip_temp[MAX_PATH];
};

/* A window's saved placement: "%u,%u,%u,%u,%u" (maximised, left, top, width, height). */
constexpr int kUnsetEdge = int(0x80000000u);
struct window_rect_setting {
    int maximized;
    int left, top, width, height;
};

/* What the options need of the window and of the display; tests replace them. */
struct options_environment {
    int (*system_metric)(int index);     /* GetSystemMetrics */
    int (*band_width)(void);             /* the toolbar band; 0 without one */
    int (*band_height)(void);
    int (*status_bar_height)(void);
    int (*list_font_height)(void);
    void (*reset_window_to_defaults)(void);   /* restore defaults: list, toolbar, font, tips */
    void (*save_window_layout)(void);         /* the list's columns and view, the toolbar's buttons */
    bool (*find_maker_program)(char *path, int size);   /* the self-extractor maker */
};
extern options_environment g_options_env;

extern separate_settings g_settings;
extern folder_settings g_folders;
extern window_rect_setting g_main_rect;   /* the main window's position and size */
extern window_rect_setting g_view_rect;   /* the viewer window's */
extern bool g_setup_mode;                 /* setup runs (first run or in-place upgrade) */
extern bool g_first_install;              /* the version stamp was absent: a first installation */
extern bool g_windowless_run;             /* a command-line run without the window */
extern const char kProgramVersion[];      /* "7.0": the version stamp */

/* options.cpp */
bool load_all_options(void);
void save_options(void);
void save_all_settings(void);
void restore_default_options(void);
/* Reads the block's keys from section "Coffer" (out-of-range values read as the default). */
void read_option_keys(options_block *block);

/* placement.cpp */
void default_window_size(int *width, int *height);
void read_window_placement(void);
void save_window_placement(void);
void remember_window_rect(HWND window);
void read_folder_settings(void);
void save_folder_settings(void);
