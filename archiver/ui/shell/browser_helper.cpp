/* Removal of the old browser helper from the Navigator's viewer settings. */
#include "shell.h"

#include <cstdio>

#include "archiver/core/settings/settings.h"
#include "reg.h"

namespace {

// Takes the old helper out of the Navigator's viewer settings in the user's hive. The removal
// first reads which program handles "application/x-coffer" and uses that path to recognise the
// other entries belonging to it. The "TYPE%d" list is read whole, filtered by browser_types_kept
// and written back, and the trusted-application entries go last because they are named by the same
// path.
const char kNavigator[] = "Software\\Netscape\\Netscape Navigator";
const char kViewers[] = "Software\\Netscape\\Netscape Navigator\\Viewers";
const char *const kHelperTypes[] = {
    "application/x-zip-compressed", "application/x-gzip", "application/x-compress", "application/x-compressed",
    "application/x-tar", "application/mac-binhex40", "uuencode", "x-uue", "x-uuencode", "application/zip",
    "multipart/x-tar", "application/x-coffer"};
const char *const kDroppedTypes[] = {"application/zip", "application/x-compressed", "multipart/x-tar",
                                     "application/x-coffer"};

}  // namespace

std::vector<std::string> browser_types_kept(const std::vector<std::string> &types)
{
    std::vector<std::string> kept;
    for (const std::string &type : types) {
        bool dropped = false;
        // The comparison ignores case, so "Application/ZIP" is dropped too; the order of the types
        // that stay is unchanged.
        for (const char *d : kDroppedTypes)
            dropped = dropped || lstrcmpiA(type.c_str(), d) == 0;
        if (!dropped)
            kept.push_back(type);
    }
    return kept;
}

/**********************************************************************
 * browser_helper_remove
 *
 * The viewer entries that name the helper, the dropped types of the "TYPE%d" list (written
 * back without gaps), the trusted-application and suffix entries.
 */
void browser_helper_remove(void)
{
    if (!reg_key_exists(g_shell.user, kNavigator))
        return;
    char helper[MAX_PATH], value[MAX_PATH];
    // Read before the loop, which deletes this very entry; the copy in helper is needed again
    // further down. Without the entry helper is empty, and both steps that depend on it are
    // skipped.
    reg_get_string(g_shell.user, kViewers, "application/x-coffer", helper, sizeof helper);
    if (helper[0])
        for (const char *type : kHelperTypes)
            if (reg_get_string(g_shell.user, kViewers, type, value, sizeof value) && lstrcmpiA(value, helper) == 0)
                reg_delete_value(g_shell.user, kViewers, type);

    std::vector<std::string> types;
    char name[16];
    for (int i = 0; i < 100; ++i) {
        snprintf(name, sizeof name, "TYPE%d", i);
        if (reg_get_string(g_shell.user, kViewers, name, value, sizeof value))
            types.push_back(value);
    }
    std::vector<std::string> kept = browser_types_kept(types);
    // Rewrites all 100 slots: with TYPE0 "application/zip" and TYPE1 "image/gif", TYPE0 becomes
    // "image/gif" and TYPE1 is deleted.
    for (int i = 0; i < 100; ++i) {
        snprintf(name, sizeof name, "TYPE%d", i);
        if (size_t(i) < kept.size())
            reg_set_string(g_shell.user, kViewers, name, kept[size_t(i)].c_str());
        else
            reg_delete_value(g_shell.user, kViewers, name);
    }

    if (helper[0]) {
        const char trusted[] = "Software\\Netscape\\Netscape Navigator\\User Trusted External Applications";
        reg_delete_value(g_shell.user, trusted, helper);
        char short_form[MAX_PATH];
        // The program may be listed under its 8.3 path as well. GetShortPathNameA returns 0 when
        // the file is gone, and then only the stored form is removed.
        if (GetShortPathNameA(helper, short_form, sizeof short_form) && lstrcmpiA(short_form, helper) != 0)
            reg_delete_value(g_shell.user, trusted, short_form);
    }
    reg_delete_value(g_shell.user, "Software\\Netscape\\Netscape Navigator\\Suffixes", "application/x-coffer");
    settings_write_string("Internet", "NetscapeHelperInstalled", "0", kSettingsFile);
}
