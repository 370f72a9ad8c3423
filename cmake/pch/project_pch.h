// The headers nearly every source of the Win32 trees includes, compiled once per tree.
// winsock2.h comes before windows.h (it must, and windows.h alone would not pull in winsock).
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#ifdef __cplusplus
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#endif
