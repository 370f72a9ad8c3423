/* The image of a row: the program's own images (program, archive, generic), or the shell's small
 * icon of the row's extension, asked once per extension and listing and kept in `IconMap`. */
#include "list_view.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "coffer.h"
#include "settings/options.h"
#include "settings/settings.h"

/**********************************************************************
 * IconMap
 */
int IconMap::lookup(const char *extension) const
{
    if (!m_tail)
        return -1;
    char key[MAX_PATH];
    lstrcpynA(key, extension, sizeof key);
    CharUpperA(key);
    const Node *n = m_tail->next;
    for (int i = 0; i < m_count; i++, n = n->next)
        if (n->extension[0] == key[0] && !strcmp(n->extension, key))
            return n->index;
    return -1;
}

void IconMap::add(const char *extension, int index)
{
    Node *n = static_cast<Node *>(malloc(sizeof(Node)));
    char *copy = _strdup(extension);
    if (!n || !copy) {
        free(n);
        free(copy);
        return;   /* the extension is asked of the shell again next time */
    }
    CharUpperA(copy);
    n->extension = copy;
    n->index = index;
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
        Node *next = n->next;
        free(n->extension);
        free(n);
        n = next;
    }
    m_tail = nullptr;
    m_count = 0;
}

/**********************************************************************
 * list_uses_shell_icons
 */
bool list_uses_shell_icons(bool file_association_icons)
{
    if (file_association_icons || !g_options.bitmap_assoc)
        return false;
    return g_coffer.chicago || settings_get_int("Coffer", "NewIcon", 1, kSettingsFile) != 0;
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
    lstrcpynA(probe + 1, dot, sizeof probe - 1);
    SHFILEINFOA info = {};
    index = kGenericImage;
    if (SHGetFileInfoA(probe, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) && info.hIcon) {
        int added = ImageList_AddIcon(m_images, info.hIcon);
        DestroyIcon(info.hIcon);
        if (added >= 0)
            index = added;
    }
    m_icon_map.add(dot + 1, index);
    return index;
}
