/* Names and patterns typed by the user: separated by blanks, a quoted name running to its
 * closing quote, turned into NameList chains of full names. */
#include "paths.h"

#include <cstring>
#include <string>

#include "common/common.h"
#include "resource_ids.h"

/* Splits into words; returns the count, or -1 when a quote is never closed. */
static int split_words(const char *text, NameNode **head, NameNode **tail)
{
    int count = 0;
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            return count;
        std::string word;
        if (*p == '"') {
            const char *close = strchr(p + 1, '"');
            if (!close)
                return -1;
            word.assign(p + 1, close);
            p = close + 1;
        } else {
            const char *end = p;
            while (*end && *end != ' ' && *end != '\t')
                end++;
            word.assign(p, end);
            p = end;
        }
        if (word.empty())
            continue;
        if (!name_list_append(head, tail, word.c_str())) {
            name_list_free(head);
            return -2;
        }
        count++;
    }
}

int parse_file_spec(const char *text, NameNode **out)
{
    *out = nullptr;
    NameNode *tail = nullptr;
    int n = split_words(text, out, &tail);
    return n < 0 ? 0 : n;
}

/* The name with the base folder in front when it has no folder or drive of its own. */
static bool full_name(const char *name, const char *base_folder, bool for_archiver, bool expand, char *out)
{
    std::string joined = name;
    if (base_folder && base_folder[0] && !strpbrk(name, "\\:")) {
        joined = base_folder;
        if (joined.back() != '\\')
            joined += '\\';
        joined += name;
    }
    if (joined.size() >= MAX_PATH)
        return false;
    strcpy(out, joined.c_str());
    if (for_archiver) {
        char short_form[MAX_PATH];
        DWORD n = GetShortPathNameA(out, short_form, sizeof short_form);
        if (n > 0 && n < sizeof short_form)
            strcpy(out, short_form);
    } else if (expand && !has_wildcards(out)) {
        char long_form[MAX_PATH];
        DWORD n = GetLongPathNameA(out, long_form, sizeof long_form);
        if (n > 0 && n < sizeof long_form)
            strcpy(out, long_form);
    }
    return true;
}

/**********************************************************************
 * split_names / expand_file_spec_list
 *
 * Appends the names of the text to a new list (base folder in front of bare names) and returns
 * their count; 0 for an unclosed quote (the names before it stay in the list) or a name that
 * does not fit 260 characters, and 0 with an empty list when an append fails.
 */
static int build_list(NameNode **out, const char *text, const char *base_folder, bool for_archiver, bool expand)
{
    *out = nullptr;
    NameNode *words = nullptr, *words_tail = nullptr;
    int n = split_words(text, &words, &words_tail);
    NameNode *tail = nullptr;
    int count = 0;
    for (NameNode *w = words; w; w = w->next) {
        char name[MAX_PATH];
        if (!full_name(w->text, base_folder, for_archiver, expand, name)) {
            name_list_free(&words);
            return 0;
        }
        if (!name_list_append(out, &tail, name)) {
            name_list_free(out);
            name_list_free(&words);
            return 0;
        }
        count++;
    }
    name_list_free(&words);
    return n < 0 ? 0 : count;
}

int split_names(NameNode **out, const char *text, const char *base_folder, bool for_archiver)
{
    return build_list(out, text, base_folder, for_archiver, true);
}

int expand_file_spec_list(NameNode **out, const char *text, const char *base_folder, bool for_archiver)
{
    return build_list(out, text, base_folder, for_archiver, true);
}

/**********************************************************************
 * validate_file_spec
 *
 * 1 for usable typed names; an empty text (61747) or one with an unbalanced double quote
 * (61748) is shown and gives 0.
 */
int validate_file_spec(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p) {
        message_box(0, nullptr, load_res_string(61747), MB_ICONEXCLAMATION);
        return 0;
    }
    int quotes = 0;
    for (; *p; p++)
        quotes += *p == '"';
    if (quotes % 2) {
        message_box(0, nullptr, load_res_string(61748), MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}
