/* What the Program Locations page finds by itself: QuickView, the self-extractor maker, and
 * during setup the programs it proposes (scanner, viewer, ARC program, defaults on the path). */
#include "pages.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/services.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/settings.h"
#include "shell/reg.h"
#include "shell/shell.h"

bool quickview_installed(void)
{
    char value[8];
    if (reg_get_string(g_shell.machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup\\OptionalComponents\\QuickView",
                       "Installed", value, sizeof value) &&
        lstrcmpA(value, "0") == 0)
        return false;
    char command[MAX_PATH];
    return quickview_command(command, sizeof command);
}

bool quickview_command(char *out, int size)
{
    char raw[261];
    if (!reg_get_string(g_shell.classes, "QuickView\\shell\\open\\command", nullptr, raw, sizeof raw) || !raw[0])
        return false;
    DWORD n = ExpandEnvironmentStringsA(raw, out, DWORD(size));
    return n > 0 && n <= DWORD(size);
}

bool is_quickview_name(const char *name)
{
    for (const char *q : {"quikview", "quikview.exe", "quickview", "quickview.exe"})
        if (lstrcmpiA(name, q) == 0)
            return true;
    return false;
}

/* Program folder + "cysepe32.exe"; true when it exists. */
bool sfx_maker_own_path(char *out, int size)
{
    snprintf(out, size_t(size), "%s%s", g_program_folder, "cysepe32.exe");
    return GetFileAttributesA(out) != INVALID_FILE_ATTRIBUTES;
}

/* The App Paths entry "cyipse32" (then "cofferse" in its folder), "COFFERSE.EXE" on the path,
 * else the folder it installs into by default. */
void sfx_maker_find(char *out, int size)
{
    char found[601];
    if (find_app_path("cyipse32", found, sizeof found)) {
        char *slash = strrchr(found, '\\');
        if (slash) {
            lstrcpyA(slash + 1, "cofferse.exe");
            if (GetFileAttributesA(found) != INVALID_FILE_ATTRIBUTES) {
                lstrcpynA(out, found, size);
                return;
            }
        }
        find_app_path("cyipse32", found, sizeof found);
        lstrcpynA(out, found, size);
        return;
    }
    if (search_path("COFFERSE.EXE", found)) {
        lstrcpynA(out, found, size);
        return;
    }
    lstrcpynA(out, "C:\\COFFERSE\\COFFERSE.EXE", size);
}

/* With notepad as the viewer and QuickView installed, QuickView becomes the viewer, once. */
void viewer_prefer_quickview(void)
{
    if (settings_get_int("Coffer", "QuikviewSeen", 0, kSettingsFile))
        return;
    char viewer[MAX_PATH], command[MAX_PATH];
    settings_get_string("Programs", "viewer", "", viewer, sizeof viewer, kSettingsFile);
    const char *name = strrchr(viewer, '\\') ? strrchr(viewer, '\\') + 1 : viewer;
    if (lstrcmpiA(name, "notepad.exe") != 0 && lstrcmpiA(name, "notepad") != 0 && viewer[0])
        return;
    if (quickview_installed() && quickview_command(command, sizeof command))
        settings_write_string("Programs", "viewer", command, kSettingsFile);
    settings_write_string("Coffer", "QuikviewSeen", "1", kSettingsFile);
}

namespace {

bool found_on_path(const char *name, char *out)
{
    return search_path(name, out);
}

}  // namespace

/**********************************************************************
 * propose_setup_programs
 *
 * During setup: the scanner, the viewer and the ARC program proposed where none is stored, and
 * the other rows' defaults when found on the path.
 */
void propose_setup_programs(program_proposal *p)
{
    char found[601];
    if (!p->scan[0]) {
        for (const scanner_row &s : known_scanners()) {
            char base[32];
            lstrcpynA(base, s.program, sizeof base);
            if (char *dot = strrchr(base, '.'))
                *dot = 0;
            if (found_on_path(s.program, found) || find_app_path(base, found, sizeof found)) {
                lstrcpynA(p->scan, found, sizeof p->scan);
                lstrcpynA(p->scanp, s.parameters, sizeof p->scanp);
                p->scanicon = s.minimised;
                break;
            }
        }
    }
    if (!p->scan[0] && g_coffer.chicago) {
        char value[MAX_PATH];
        if (g_coffer.win_nt && reg_get_string(g_shell.machine, "Software\\McAfee\\VirusScan", "Scan32EXE", value,
                                              sizeof value) && value[0]) {
            lstrcpynA(p->scan, value, sizeof p->scan);
            lstrcpyA(p->scanp, "%d /autoscan /nosplash");
            p->scanicon = false;
        } else if (reg_get_string(g_shell.machine, "SOFTWARE\\KasperskyLab\\AVP32", "AVP folder", value,
                                  sizeof value) && value[0]) {
            snprintf(p->scan, sizeof p->scan, "%s%sAVP32.EXE", value,
                     value[lstrlenA(value) - 1] == '\\' ? "" : "\\");
            lstrcpyA(p->scanp, "%d /s");
            p->scanicon = false;
        }
    }
    if (!p->viewer[0]) {
        if (quickview_installed())
            quickview_command(p->viewer, sizeof p->viewer);
        for (const char *v : {"QVP32.EXE", "V95CL.EXE", "SCCVAPI.EXE", "V31CL.EXE", "NVIEWER.EXE", "WNFV.EXE",
                              "NOTEPAD.EXE", "WRITE.EXE"}) {
            if (p->viewer[0])
                break;
            if (found_on_path(v, found))
                lstrcpynA(p->viewer, found, sizeof p->viewer);
        }
        if (!p->viewer[0])
            lstrcpyA(p->viewer, "notepad.exe");
    }
    if (!p->arc[0])
        for (const char *arc : {"ARC.EXE", "ARCE.COM", "ARC-E.COM", "PKXARC.COM", "PKXARC.EXE", "PKUNPAK.EXE"})
            if (found_on_path(arc, found)) {
                lstrcpynA(p->arc, found, sizeof p->arc);
                break;
            }
    if (!p->arj[0] && found_on_path("ARJ.EXE", found))
        lstrcpynA(p->arj, found, sizeof p->arj);
    if (!p->lha[0] && found_on_path("LHA.EXE", found))
        lstrcpynA(p->lha, found, sizeof p->lha);
}

/* The self-extractor maker, looked up once: the older keys go at that moment. */
void sfx_maker_first_lookup(char *zip2exe, int size)
{
    if (settings_get_int("Programs", "zip2exe_init", 0, kSettingsFile))
        return;
    /* only a maker that exists is proposed: the page refuses a program it cannot find */
    char found[MAX_PATH];
    if (!zip2exe[0]) {
        sfx_maker_find(found, sizeof found);
        if (GetFileAttributesA(found) != INVALID_FILE_ATTRIBUTES)
            lstrcpynA(zip2exe, found, size);
    }
    if (zip2exe[0])
        settings_write_string("Programs", "zip2exe", zip2exe, kSettingsFile);
    settings_write_string("Programs", "zip2exe_init", "1", kSettingsFile);
    settings_write_string("Programs", "makeexe_init", nullptr, kSettingsFile);
    settings_write_string("Programs", "makeexe", nullptr, kSettingsFile);
}
