/* Private to the cabinet module: the bound helper and the string-table ids of its messages. */
#pragma once
#include "cabinets.h"

#include "cycab2_api.h"

struct cab_helper {
    HMODULE module;
    bool tried;   /* a failed binding is not repeated */
    isInstallExe_fn is_install_exe;
    isCabinet_fn is_cabinet;
    isCabinet2_fn is_cabinet2;
    QuickIsCAB_fn quick_is_cab;
    SetFDIOffset_fn set_offset;
    SetFDIFName_fn set_fname;
    isFDILoaded_fn is_fdi_loaded;
    LoadFDI_fn load_fdi;
    FreeFDI_fn free_fdi;
    CAB_MakeHFDI_fn make_hfdi;
    SetVerboseMsgs_fn set_verbose;
    SetCallBackProcs_fn set_callbacks;
    FDICreate_fn fdi_create;
    FDIIsCabinet_fn fdi_is_cabinet;
    FDICopy_fn fdi_copy;
    FDIDestroy_fn fdi_destroy;
};
extern cab_helper g_cab;
/* Meter total of the running extraction (bytes of the chosen entries). */
extern int64_t g_cab_meter_total;
/* Set when the helper's callbacks answered a stop request (its copy then fails). */
extern bool g_cab_stop_seen;

/* The helper's file name in the program folder and in messages. */
extern const char kCabHelperName[];   /* "CYCAB2.DLL" */

enum cab_string {
    IDS_CAB_NOT_FOUND = 314,
    IDS_CAB_WRONG_VERSION = 451,
    IDS_CAB_LOAD_ERROR = 484,
    IDS_CAB_FOLDER_IS_FILE = 473,
    IDS_CAB_FOLDER_FAILED = 437,
    IDS_CAB_EXTRACT_ERROR = 406,
    IDS_CAB_NOT_CAB_OPEN = 410,
    IDS_CAB_OPEN_FILE_ERROR = 414,
    IDS_CAB_BAD_DIRECTORY = 502,
    IDS_CAB_MULTIPART_ERROR = 806,
    IDS_CAB_READING = 807,
    IDS_CAB_EXTRACTING = 808,
    IDS_CAB_EXTRACT_DONE = 809,
    IDS_CAB_NOT_CAB_FILE = 839,
    IDS_CAB_FDI_ERROR = 840,
    IDS_CAB_INSERT_DISK = 861,
    IDS_CAB_USER_STOP = 862,
    IDS_CAB_BAD_DATE = 904,
    IDS_CAB_NOT_CAB_NAMED = 921,
    IDS_CAB_NOT_FILE_ID = 922,
    IDS_CAB_BAD_COMPRESSION = 923,
    IDS_CAB_CORRUPT = 924,
    IDS_CAB_INSTALLER_CAB = 926,
    IDS_CAB_CONTINUED = 1276,
    IDS_CAB_NO_ROWS = 1434,
    IDS_CAB_UNSAFE_NAME = 21100,
};

/* The cabinet's stored name in the ANSI code page (UTF-8 when the name-is-UTF attribute is set). */
void cab_name_to_ansi(const char *stored, unsigned attributes, char *out /* OUT: MAX_PATH */);
/* Folder and file parts of a cabinet path; no folder: the current folder. */
void cab_split_path(const char *path, std::string &folder, std::string &name);
/* A string-table text formatted into the output log. */
void cab_log(UINT id, ...);
