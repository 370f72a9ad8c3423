/* Resource identifiers of coffer32. */
#pragma once

#define IDI_COFFER          1

#define IDM_OPEN            4
#define IDM_EXIT            17
#define IDM_SAVE_AND_EXIT   84
#define IDM_ABOUT           99
