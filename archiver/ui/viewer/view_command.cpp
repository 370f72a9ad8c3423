/* The View command: choosing how to view, extracting the entry into the temporary folder and
 * showing it with the internal viewer, its associated program or a named viewer. */
#include "viewer.h"

#include <cstring>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "view_choice.h"
#include "viewer_window.h"

constexpr UINT kStringNoSelection = 433;
constexpr UINT kStringReplaceTemp = 343;
constexpr UINT kStringTempInUse = 469;
constexpr UINT kStringNotExtracted = 1401;

/* A name that is a plain file name: no separators, no drive, not "." or "..". */
static bool plain_file_name(const char *name)
{
    return name[0] && !strpbrk(name, "\\/:") && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

static bool file_exists_now(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

/**********************************************************************
 * view_extract_entry
 *
 * Target: temporary folder + the entry's name (a name without a dot gets a trailing "."). An
 * existing target is first checked as a tracked file, then (classic interface) replacing it is
 * asked; a file in use is refused.
 */
bool view_extract_entry(HWND owner, int entry_index, std::string *path, std::string *name)
{
    const ListEntry *e = g_list.entry_at(entry_index);
    if (!e || !e->name()[0])
        return false;   /* a folder entry */
    std::string entry_name = e->name();
    if (!plain_file_name(entry_name.c_str())) {
        output_log_printf("%s: nombre no válido, no se extrae", e->path);
        return false;
    }
    if (!strchr(entry_name.c_str(), '.'))
        entry_name += '.';
    char target[MAX_PATH];
    if (snprintf(target, sizeof target, "%s%s", g_coffer.temp_prefix, entry_name.c_str()) >= int(sizeof target))
        return false;
    make_short_name_if_needed(target);
    if (file_exists_now(target)) {
        if (!view_check_changed_files(true, target))
            return false;
        if (file_exists_now(target)) {
            if (!g_coffer.wizard_mode
                && message_box_printf(0, owner, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                      load_res_string(kStringReplaceTemp), target) != IDYES)
                return false;
            if (!DeleteFileA(target)) {
                message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(kStringTempInUse), target);
                return false;
            }
        }
    }
    if (!g_viewer_ops.extract_entry(owner, entry_index, g_coffer.temp_prefix) || !file_exists_now(target)) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(kStringNotExtracted), e->name());
        return false;
    }
    *path = target;
    *name = e->name();
    return true;
}

/* The selected entries' indices, in selection order. */
static std::vector<int> selected_entries(void)
{
    std::vector<int> out;
    for (int item = g_list.next_selected(-1); item >= 0; item = g_list.next_selected(item))
        out.push_back(g_list.entry_index_of_item(item));
    return out;
}

void view_selected_entries(HWND owner, bool from_menu)
{
    std::vector<int> entries = selected_entries();
    if (entries.empty()) {
        message_box(0, owner, load_res_string(kStringNoSelection), MB_ICONINFORMATION);
        return;
    }
    bool ask = true;
    if (from_menu)
        ask = (g_options.prompt_view != 0) != ((GetKeyState(VK_SHIFT) & 0x8000) != 0);
    if (ask) {
        const ListEntry *first = g_list.entry_at(entries[0]);
        const std::string probe = std::string(g_coffer.temp_prefix) + (first ? first->name() : "");
        if (view_choice_dialog(owner, probe.c_str()) != IDOK)
            return;
    }
    std::string path, name;
    size_t next = 0;
    while (next < entries.size() && !view_extract_entry(owner, entries[next], &path, &name))
        next++;
    if (next == entries.size())
        return;
    const ListEntry *e = g_list.entry_at(entries[next]);
    const std::string stored = e ? e->path : name;
    if (g_view_choice != kViewInternal) {
        if (!view_with_program(owner, path.c_str(), stored.c_str(), g_view_choice == kViewAssociated))
            DeleteFileA(path.c_str());
        return;
    }
    std::vector<int> rest(entries.begin() + long(next) + 1, entries.end());
    size_t at = 0;
    viewer_next_fn following;
    if (!rest.empty())
        following = [owner, rest, at](std::string *file, std::string *shown) mutable {
            while (at < rest.size())
                if (view_extract_entry(owner, rest[at++], file, shown))
                    return true;
            return false;
        };
    show_file_viewer(owner, path.c_str(), name.c_str(), true, following);
}
