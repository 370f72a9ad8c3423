/* The image of a row: the program's own images (program, archive, generic), or the shell's small
 * icon of the row's extension, asked once per extension and listing and kept in `IconMap`. */
#include "list_view.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "settings/options.h"
#include "settings/settings.h"

/**********************************************************************
 * IconMap
 */
int IconMap::lookup(const char *extension) const
{
    // The nodes form a ring: m_tail is the newest and m_tail->next the oldest. No next pointer is
    // null, so walks are bounded by m_count, and an empty map is a null m_tail.
    if (!m_tail)
        return -1;
    char key[MAX_PATH];
    // Works on a copy because the caller's text is const. Keys are stored in upper case by add, so
    // "zip" and "Zip" both find "ZIP".
    lstrcpynA(key, extension, sizeof key);
    CharUpperA(key);
    const Node *n = m_tail->next;
    for (int i = 0; i < m_count; i++, n = n->next)
        if (n->extension[0] == key[0] && !strcmp(n->extension, key))
            return n->index;
    return -1;
}

// Does not look for an existing key; icon_of calls it only after lookup has failed. The map keeps
// its own copy of the text.
void IconMap::add(const char *extension, int index)
{
    Node *n = static_cast<Node *>(malloc(sizeof(Node)));
    char *copy = _strdup(extension);
    // Either allocation may have failed; free accepts null, so both can be released without
    // telling which.
    if (!n || !copy) {
        free(n);
        free(copy);
        return;   /* the extension is asked of the shell again next time */
    }
    CharUpperA(copy);
    n->extension = copy;
    n->index = index;
    // The new node goes between the newest and the oldest. With A, B in the ring and B as tail, C
    // points to A, B points to C, and C becomes the tail. A first node points to itself.
    if (m_tail) {
        n->next = m_tail->next;
        m_tail->next = n;
    } else {
        n->next = n;
    }
    m_tail = n;
    m_count++;
}

void IconMap::clear(void)
{
    if (!m_tail)
        return;
    Node *n = m_tail->next;
    for (int i = 0; i < m_count; i++) {
        // The link is read before its node is freed.
        Node *next = n->next;
        free(n->extension);
        free(n);
        n = next;
    }
    m_tail = nullptr;
    m_count = 0;
}

/**********************************************************************
 * TypeName
 */
bool TypeName::set(int index, const char *text)
{
    if (index < 0)
        return false;
    if (index >= m_size) {
        // Grows by at least ten slots. From size 0, index 3 gives 10; from size 10, index 25 is
        // not below 20 and gives 35.
        int size = index < m_size + 10 ? m_size + 10 : index + 10;
        // The result goes to its own variable, so that a failed realloc leaves the old array and
        // its names in place.
        char **grown = static_cast<char **>(realloc(m_names, size_t(size) * sizeof *grown));
        if (!grown)
            return false;
        // Slots never set must be null: get reports them as having no name, and set and clear pass
        // them to free.
        memset(grown + m_size, 0, size_t(size - m_size) * sizeof *grown);
        m_names = grown;
        m_size = size;
    }
    // Copied before the old name is freed, so a failure keeps the old name and text may even be
    // that old name.
    char *copy = _strdup(text);
    if (!copy)
        return false;
    free(m_names[index]);
    m_names[index] = copy;
    return true;
}

const char *TypeName::get(int index) const
{
    return index >= 0 && index < m_size ? m_names[index] : nullptr;
}

void TypeName::clear(void)
{
    for (int i = 0; i < m_size; i++)
        free(m_names[i]);
    free(m_names);
    m_names = nullptr;
    m_size = 0;
}

/**********************************************************************
 * list_uses_shell_icons
 */
bool list_uses_shell_icons(bool file_association_icons)
{
    if (file_association_icons || !g_options.bitmap_assoc)
        return false;
    // NewIcon is read only when the chicago flag is not set; a missing key counts as 1.
    return g_coffer.chicago || settings_get_int("Coffer", "NewIcon", 1, kSettingsFile) != 0;
}

/**********************************************************************
 * list_shell_icons_warm_up_start / list_shell_icons_warm_up_end
 */
static HANDLE s_warm_up;

static DWORD WINAPI shell_icons_warm_up(void *)
{
    // COM is initialised per thread, so this thread does it for itself and balances it only on
    // success. The look-up's result is dropped; the call is made for what the shell loads on first
    // use. SHGFI_USEFILEATTRIBUTES means no file "x" has to exist.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SHFILEINFOA info = {};
    SHGetFileInfoA("x", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void list_shell_icons_warm_up_start(void)
{
    // While the handle is held a second start does nothing; list_shell_icons_warm_up_end clears
    // it.
    if (s_warm_up || !list_uses_shell_icons(false))
        return;
    /* without the thread the first look-up simply pays it on the window's thread */
    s_warm_up = CreateThread(nullptr, 0, shell_icons_warm_up, nullptr, 0, nullptr);
}

void list_shell_icons_warm_up_end(void)
{
    if (!s_warm_up)
        return;
    // Waits without a limit, so the thread has finished when this returns.
    WaitForSingleObject(s_warm_up, INFINITE);
    CloseHandle(s_warm_up);
    s_warm_up = nullptr;
}

/* Whether the extension (with its dot) names a class that has a description. */
static bool has_type_description(const char *dot)
{
    // Two steps through the registry: the default value of the extension's key names the class,
    // and the default value of the class key is the description, as in ".txt", "txtfile", "Text
    // Document".
    char cls[MAX_PATH];
    LONG n = sizeof cls;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, dot, cls, &n) != ERROR_SUCCESS || !cls[0])
        return false;
    char description[MAX_PATH];
    // The first query overwrote n with the length it returned, so the buffer size has to be set
    // again.
    n = sizeof description;
    return RegQueryValueA(HKEY_CLASSES_ROOT, cls, description, &n) == ERROR_SUCCESS && description[0];
}

/* The program's own choice: archives, programs, the generic image for the rest. */
static int own_image(const char *dot)
{
    if (!dot)
        return kGenericImage;
    static const char *const archives[] = {".zip", ".cab", ".arj", ".arc", ".lzh", ".tar"};
    for (const char *a : archives)
        if (!lstrcmpiA(dot, a))
            return 1;
    if (!lstrcmpiA(dot, ".exe") || !lstrcmpiA(dot, ".com"))
        return 0;
    return kGenericImage;
}

/**********************************************************************
 * ArchiveListView::icon_of
 */
int ArchiveListView::icon_of(const ListEntry *e)
{
    const char *dot = strrchr(e->name(), '.');
    if (!list_uses_shell_icons(flags.file_association_icons != 0) || !m_images)
        return own_image(dot);
    // A name without a dot, or ending in one as in "readme.", has no extension to ask about.
    if (!dot || !dot[1])
        return kGenericImage;
    /* these would show a picture of their own contents, not a type */
    static const char *const own_pictures[] = {".ico", ".ani", ".cur", ".scr"};
    for (const char *p : own_pictures)
        if (!lstrcmpiA(dot, p))
            return kGenericImage;
    int index = m_icon_map.lookup(dot + 1);
    if (index >= 0)
        return index;
    char probe[MAX_PATH];
    lstrcpynA(probe, "x", sizeof probe);
    // Builds a name such as "x.txt" from the extension alone; the limit is one less because the
    // "x" already takes a place.
    lstrcpynA(probe + 1, dot, sizeof probe - 1);
    SHFILEINFOA info = {};
    index = kGenericImage;
    if (SHGetFileInfoA(probe, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) && info.hIcon) {
        // The image list takes its own copy, so the icon, which belongs to the caller of
        // SHGetFileInfoA, is destroyed whether or not the add succeeded.
        int added = ImageList_AddIcon(m_images, info.hIcon);
        DestroyIcon(info.hIcon);
        if (added >= 0) {
            index = added;
            /* the shell's name only for a type the system knows; for others it makes one up */
            if (info.szTypeName[0] && has_type_description(dot))
                m_type_names.set(index, info.szTypeName);
        }
    }
    // The generic image is remembered too, so an extension the shell gave no icon for is not asked
    // again.
    m_icon_map.add(dot + 1, index);
    return index;
}

/**********************************************************************
 * ArchiveListView::name_own_images
 */
void ArchiveListView::name_own_images(void)
{
    // Drops the shell's names as well, then names images 0 and 1, the program and archive images
    // that own_image returns.
    m_type_names.clear();
    m_type_names.set(0, load_res_string(863));
    m_type_names.set(1, load_res_string(859));
}

/**********************************************************************
 * ArchiveListView::type_text
 */
void ArchiveListView::type_text(ListEntry *e, char *out)
{
    // Must come before the name is fetched: icon_of is what stores the shell's type name for a new
    // image. A negative index means the image has not been determined yet.
    if (e->icon_index < 0)
        e->icon_index = icon_of(e);
    /* the archive image's name goes after the member's extension */
    const char *name = e->icon_index == 1 ? nullptr : m_type_names.get(e->icon_index);
    // The caller's buffer must hold at least 80 characters; longer names are cut to 79.
    if (name)
        lstrcpynA(out, name, 80);
    else
        list_type_text(e, out);
}
