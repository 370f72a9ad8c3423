/* String ids of the external DOS archivers' messages of this program's own (the exit-code
 * texts of LHA and ARJ, the refusal of a name a command line cannot carry, Make .EXE's start
 * failure). Their texts are in res/dos_archivers.rc. */
#pragma once

enum dos_string_id {
    IDS_ARJ_EXIT_1 = 17201,
    IDS_ARJ_EXIT_2,
    IDS_ARJ_EXIT_3,
    IDS_ARJ_EXIT_4,
    IDS_ARJ_EXIT_5,
    IDS_ARJ_EXIT_6,
    IDS_ARJ_EXIT_7,
    IDS_ARJ_EXIT_8,
    IDS_ARJ_EXIT_9,
    IDS_ARJ_EXIT_10,
    IDS_ARJ_EXIT_11,
    IDS_ARJ_EXIT_12,
    IDS_LHA_EXIT_1 = 17221,
    IDS_LHA_EXIT_2,
    IDS_LHA_EXIT_3,
    IDS_DOS_NAME_REFUSED = 17230,
    IDS_MAKE_EXE_START_FAILED = 17231,
    IDS_DOS_COPY_NOT_PUT_BACK = 17232,
};
