/* RetList: a bounded most-recent-first list of texts (recent archives, viewers, selection
 * patterns), kept in the settings section of its name under the keys "<name>1" (the oldest)
 * to "<name>n". Texts compare by length and without regard to case. */
#include "retlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings.h"

static const int kStoredTextMax = 299;   /* a stored text and its NUL fit 300 bytes */

static bool same_text(const retlist_entry *entry, const char *text, int length)
{
    return entry->length == length && _strnicmp(entry->text, text, size_t(length)) == 0;
}

void retlist_init(retlist *list, int capacity)
{
    memset(list, 0, sizeof *list);
    list->capacity = capacity > 0 ? capacity : 1;
}

void retlist_clear(retlist *list)
{
    while (list->head) {
        retlist_entry *next = list->head->next;
        free(list->head);
        list->head = next;
    }
    list->count = 0;
    list->cursor = nullptr;
}

/* Unlinks and frees the first entry equal to the text; true when there was one. */
static bool unlink_equal(retlist *list, const char *text, int length)
{
    for (retlist_entry **link = &list->head; *link; link = &(*link)->next) {
        if (same_text(*link, text, length)) {
            retlist_entry *gone = *link;
            *link = gone->next;
            free(gone);
            list->count--;
            return true;
        }
    }
    return false;
}

/**********************************************************************
 * retlist_add
 *
 * Puts the text at the head: nothing changes when the head already holds it; an equal entry
 * elsewhere is removed first unless duplicates are kept; the oldest entry goes when the list
 * would exceed its capacity.
 */
void retlist_add(retlist *list, const char *text, int length, bool keep_duplicates)
{
    list->cursor = nullptr;
    if (!text || length <= 0)
        return;
    if (list->head && same_text(list->head, text, length))
        return;
    if (!keep_duplicates)
        unlink_equal(list, text, length);
    auto *entry = static_cast<retlist_entry *>(malloc(sizeof(retlist_entry) + size_t(length)));
    if (!entry)
        return;
    entry->length = length;
    memcpy(entry->text, text, size_t(length));
    entry->text[length] = '\0';
    entry->next = list->head;
    list->head = entry;
    list->count++;
    if (list->count > list->capacity) {
        retlist_entry **link = &list->head;
        while ((*link)->next)
            link = &(*link)->next;
        free(*link);
        *link = nullptr;
        list->count--;
    }
}

bool retlist_remove(retlist *list, const char *text)
{
    list->cursor = nullptr;
    return text && unlink_equal(list, text, int(strlen(text)));
}

bool retlist_contains(const retlist *list, const char *text)
{
    if (!text)
        return false;
    const int length = int(strlen(text));
    for (const retlist_entry *entry = list->head; entry; entry = entry->next)
        if (same_text(entry, text, length))
            return true;
    return false;
}

const retlist_entry *retlist_first(retlist *list)
{
    list->cursor = list->head;
    return list->cursor;
}

const retlist_entry *retlist_next(retlist *list)
{
    if (list->cursor)
        list->cursor = list->cursor->next;
    return list->cursor;
}

/**********************************************************************
 * retlist_entry_text
 *
 * Copies the entry's text into the buffer: at most size - 1 bytes and a NUL.
 */
int retlist_entry_text(const retlist_entry *entry, char *buffer, int size)
{
    if (size <= 0)
        return 0;
    int n = entry->length < size - 1 ? entry->length : size - 1;
    memcpy(buffer, entry->text, size_t(n));
    buffer[n] = '\0';
    return n;
}

void retlist_merge(retlist *list, const retlist *other)
{
    for (const retlist_entry *entry = other->head; entry && list->count < list->capacity; entry = entry->next)
        retlist_add(list, entry->text, entry->length, false);
}

/**********************************************************************
 * retlist_load / retlist_save
 *
 * The list in the section of its name: keys numbered from 1, the oldest first. Loading stops
 * at the first empty or absent key; saving replaces the section.
 */
void retlist_load(const char *name, retlist *list)
{
    retlist_clear(list);
    for (int i = 1;; i++) {
        char key[64];
        char text[kStoredTextMax + 1];
        snprintf(key, sizeof key, "%.50s%d", name, i);
        int length = settings_get_string(name, key, "", text, sizeof text, kSettingsFile);
        if (length <= 0)
            break;
        retlist_add(list, text, length, true);
    }
}

void retlist_save(const char *name, const retlist *list)
{
    settings_write_string(name, nullptr, nullptr, kSettingsFile);
    const retlist_entry *oldest_first[256];
    int n = 0;
    for (const retlist_entry *entry = list->head; entry && n < 256; entry = entry->next)
        oldest_first[n++] = entry;
    for (int i = 0; i < n; i++) {
        const retlist_entry *entry = oldest_first[n - 1 - i];
        char key[64];
        char text[kStoredTextMax + 1];
        snprintf(key, sizeof key, "%.50s%d", name, i + 1);
        retlist_entry_text(entry, text, sizeof text);
        settings_write_string(name, key, text, kSettingsFile);
    }
}
