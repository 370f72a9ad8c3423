/* The options block: its defaults and the current copy. */
#include "options.h"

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
