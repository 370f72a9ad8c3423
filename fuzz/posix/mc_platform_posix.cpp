// The mail codec's platform seam (the functions of mc_platform.cpp) for the native fuzz build:
// string resources from a table generated from the codec's resource script, no error mode, no
// box for a missing string, the monotonic clock, and the sandbox's temporary folder.
#include "mc_int.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "sandbox.h"

namespace {

struct StringRow {
    unsigned id;
    const char *text;
};

const StringRow kStrings[] = {
#include "mailcodec_strings.inc"
};

int table_load_string(unsigned id, char *buf, int size)
{
    for (const StringRow &row : kStrings)
        if (row.id == id)
            return std::snprintf(buf, size_t(size), "%s", row.text) >= size ? size - 1 : int(std::string(row.text).size());
    return 0;
}

void no_error_mode(unsigned)
{
}

void no_box(const char *)
{
}

long long monotonic_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec;
}

const mc_platform kPosixPlatform = {table_load_string, no_error_mode, no_box, monotonic_seconds};
const mc_platform *g_platform = &kPosixPlatform;

}  // namespace

void mc_set_platform(const mc_platform *platform)
{
    g_platform = platform ? platform : &kPosixPlatform;
}

const mc_platform &mc_plat(void)
{
    return *g_platform;
}

void mc_enter(void)
{
}

std::string mc_temp_folder(void)
{
    return fuzz_sandbox::temp_folder() + "/";
}
