/* RetList: a bounded most-recent-first list of texts kept in a settings section. */
#pragma once

struct retlist_entry {
    retlist_entry *next;   /* the next older entry */
    int length;
    char text[1];          /* length bytes and a NUL */
};

struct retlist {
    retlist_entry *head;   /* the newest entry */
    int count;
    int capacity;
    retlist_entry *cursor; /* iteration (retlist_first / retlist_next) */
};

/* Capacities set at start-up: "filemenu" (recent archives) 15; the viewer list, the selection
 * patterns and the second history list 10 each. */
void retlist_init(retlist *list, int capacity);
void retlist_add(retlist *list, const char *text, int length, bool keep_duplicates);
bool retlist_remove(retlist *list, const char *text);
bool retlist_contains(const retlist *list, const char *text);
const retlist_entry *retlist_first(retlist *list);
const retlist_entry *retlist_next(retlist *list);
int retlist_entry_text(const retlist_entry *entry, char *buffer, int size);
void retlist_merge(retlist *list, const retlist *other);
void retlist_clear(retlist *list);
void retlist_load(const char *name, retlist *list);
void retlist_save(const char *name, const retlist *list);
