/* NameList: the singly linked chains of names handed between the parts of the program, and
 * small name helpers (wildcards, letter case, extension lists). */
#include "paths.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "settings/options.h"

// Builds and edits chains of heap-allocated names, and tests or re-cases single names. Push,
// append and replace take the address of the caller's head pointer, so they can change the first
// node too. Nodes come from malloc and go back through free, and freeing a list leaves its head
// null. When a node cannot be allocated, push and append return false with the chain untouched.
NameNode *name_node_new(const char *text)
{
    size_t len = strlen(text);
    // NameNode already holds one char of text, which pays for the terminator: "abc" adds 3 bytes
    // and the copy below writes 4.
    auto *node = static_cast<NameNode *>(malloc(sizeof(NameNode) + len));
    if (!node)
        return nullptr;
    node->next = nullptr;
    memcpy(node->text, text, len + 1);
    return node;
}

bool name_list_push(NameNode **head, const char *text)
{
    NameNode *node = name_node_new(text);
    if (!node)
        return false;
    node->next = *head;
    *head = node;
    return true;
}

bool name_list_append(NameNode **head, NameNode **tail, const char *text)
{
    NameNode *node = name_node_new(text);
    if (!node)
        return false;
    if (*head && *tail)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
    return true;
}

NameNode *name_node_next(const NameNode *node)
{
    return node ? node->next : nullptr;
}

int name_list_replace(NameNode **head, NameNode *old_node, NameNode *new_node)
{
    // Walks the links rather than the nodes, so replacing the head needs no special case.
    for (NameNode **link = head; *link; link = &(*link)->next) {
        if (*link == old_node) {
            new_node->next = old_node->next;
            *link = new_node;
            free(old_node);
            return 1;
        }
    }
    return 0;
}

void name_list_free(NameNode **head)
{
    while (*head) {
        // The successor must be read before its node is freed.
        NameNode *next = (*head)->next;
        free(*head);
        *head = next;
    }
}

int name_list_count(const NameNode *head)
{
    int n = 0;
    for (; head; head = head->next)
        n++;
    return n;
}

void free_and_clear(void **pointer)
{
    free(*pointer);
    *pointer = nullptr;
}

bool has_wildcards(const char *name)
{
    return strpbrk(name, "*?") != nullptr;
}

/**********************************************************************
 * apply_name_case
 *
 * With option "Lower" on (1), lower-cases the name (after its first character with
 * keep_first); in the smart mode (2) only names without any lower-case letter change.
 */
void apply_name_case(char *name, bool keep_first)
{
    if (!g_options.lower)
        return;
    if (g_options.lower == 2) {
        for (const char *p = name; *p; p++)
            if (IsCharLowerA(*p))
                return;
    }
    // An empty name is not stepped over, as that would pass its terminator.
    if (keep_first && *name)
        name++;
    CharLowerA(name);
}

bool name_has_listed_extension(const NameNode *list, const char *name)
{
    // The dot stays in the compared text, so list entries need it as well: "a.tar.gz" matches
    // ".gz", not "gz".
    const char *dot = strrchr(name, '.');
    if (!dot)
        return false;
    for (; list; list = list->next)
        if (_stricmp(list->text, dot) == 0)
            return true;
    return false;
}
