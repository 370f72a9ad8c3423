/* The list of files found: building a file item from a part, merging the parts of one file
 * (from one or several inputs, in any order), and the check that gives each file its state.
 *
 * Beside the linked list the library keeps the items by position and, by identity, the items
 * that a part may still join (mc_open_files), so that loading many files stays linear. */
#include "mc_int.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>

static const char kModule[] = "uulib";

static void free_item(UUFileItem *item)
{
    for (uu_part *p : item->parts)
        delete p;
    if (!item->temp_name.empty())
        std::remove(item->temp_name.c_str());
    delete item;
}

/* mc_free_list: frees every item, its parts, and deletes the temporary files. */
void mc_free_list(void)
{
    UUFileItem *item = g_mc.files;
    while (item) {
        UUFileItem *next = item->next;
        free_item(item);
        item = next;
    }
    g_mc.files = nullptr;
    g_mc.files_tail = nullptr;
    std::vector<UUFileItem *>().swap(g_mc.file_at);
    g_mc.open_files.clear();
}

/* A file that came complete in one part: "begin" and "end" in its only part. */
static bool complete_single(const UUFileItem *item)
{
    return item->parts.size() == 1 && item->parts[0]->has_begin && item->parts[0]->has_end;
}

static bool has_part_one(const UUFileItem *item)
{
    for (const uu_part *p : item->parts)
        if (p->partno == 1 || p->has_begin)
            return true;
    return false;
}

static bool names_agree(const UUFileItem *item, const uu_part *part)
{
    return item->name_made_up || item->filename.empty() || part->filename.empty() ||
           mc_ieq(item->filename, part->filename);
}

static bool has_repost(const uu_part *p)
{
    return mc_istrstr(p->subject.c_str(), "repost") != nullptr;
}

/* Puts a part into a file, in part-number order. UURET_NODATA when it was discarded. Only the
 * steps before the part is the item's can throw: a caller that catches still owns the part. */
static int add_to_item(UUFileItem *item, uu_part *part)
{
    if (part->partno < 0)
        part->partno = item->parts.empty() ? 1 : item->parts.back()->partno + 1;
    /* The parts are ordered by number, each number once: a binary search finds its place. */
    auto at = std::lower_bound(item->parts.begin(), item->parts.end(), part,
                               [](const uu_part *a, const uu_part *b) { return a->partno < b->partno; });
    if (at != item->parts.end() && (*at)->partno == part->partno) {
        uu_part *old = *at;
        if (has_repost(old) && !has_repost(part)) {
            delete part;
            return UURET_NODATA;
        }
        *at = part;
        delete old;
        return UURET_OK;
    }
    const size_t pos = static_cast<size_t>(at - item->parts.begin());
    if (item->parts.size() == item->parts.capacity())
        item->parts.reserve(item->parts.size() < 4 ? 4 : 2 * item->parts.size());
    if (!part->filename.empty() && (item->filename.empty() || item->name_made_up)) {
        item->filename = part->filename;
        item->name_made_up = false;
    }
    item->parts.insert(item->parts.begin() + static_cast<std::ptrdiff_t>(pos), part);   /* room reserved */
    if (part->has_begin && part->mode)
        item->mode = static_cast<unsigned short>(part->mode);
    if (part->partno == 1 || item->encoding == UU_NONE)
        if (part->encoding != UU_NONE && !(part->flags & UUPART_PARTIAL && part->partno != 1))
            item->encoding = static_cast<unsigned short>(part->encoding);
    return UURET_OK;
}

static UUFileItem *new_item(uu_part *part)
{
    std::unique_ptr<UUFileItem> owner(new UUFileItem);
    UUFileItem *item = owner.get();
    item->subname = part->subname;
    item->mode = static_cast<unsigned short>(part->mode ? part->mode : 0644);
    if (g_mc.file_at.size() == g_mc.file_at.capacity())   /* may throw before anything is linked */
        g_mc.file_at.reserve(g_mc.file_at.size() < 64 ? 64 : 2 * g_mc.file_at.size());
    item->list_index = g_mc.file_at.size();
    g_mc.file_at.push_back(owner.release());
    if (g_mc.files_tail)
        g_mc.files_tail->next = item;
    else
        g_mc.files = item;
    g_mc.files_tail = item;
    return item;
}

/* Puts the item among the files of its identity that a part may still join, or takes it out,
 * after its parts changed. */
static void update_open_files(UUFileItem *item)
{
    const bool open = !complete_single(item);
    const bool waiting = open && !has_part_one(item);
    std::string key = mc_lower(item->subname);
    auto found = g_mc.open_files.find(key);
    if (found == g_mc.open_files.end()) {
        if (!open)
            return;   /* no entry for identities of complete files only */
        found = g_mc.open_files.emplace(std::move(key), mc_open_files()).first;
    }
    mc_open_files &of = found->second;
    if (open)
        of.open[item->list_index] = item;
    else
        of.open.erase(item->list_index);
    if (waiting)
        of.waiting[item->list_index] = item;
    else
        of.waiting.erase(item->list_index);
}

/* Finds the file a part belongs to, the first in list order: same identity (without regard to
 * case), names that agree, not a file complete in one part. A part that starts a file joins
 * only a file still waiting for its first part (its later parts came first). */
static UUFileItem *find_item(const uu_part *part, bool starts_file)
{
    if (part->subname.empty() && starts_file)
        return nullptr;
    auto found = g_mc.open_files.find(mc_lower(part->subname));
    if (found == g_mc.open_files.end())
        return nullptr;
    for (const auto &entry : starts_file ? found->second.waiting : found->second.open)
        if (names_agree(entry.second, part))
            return entry.second;
    return nullptr;
}

/* mc_insert_part: builds the file item of a part or adds the part to its file. */
int mc_insert_part(uu_part *part)
{
    if (!(part->flags & UUPART_PARTIAL) && part->partno < 0 && !(part->flags & UUPART_TEXT)) {
        if (g_mc.dumbness >= 1)
            part->partno = -1;
        else
            part->partno = mc_subject_part_number(part->subject.c_str());
        if (part->partno == -2) {
            delete part;
            return UURET_NODATA;
        }
    }
    if (g_mc.dumbness >= 2 && !(part->flags & UUPART_PARTIAL))
        part->subname.clear();
    /* A single Base64 or BinHex part without a number is a file of its own. */
    if (part->partno < 0 && !part->has_begin && (part->encoding == B64ENCODED || part->encoding == BH_ENCODED))
        part->partno = 1;
    bool starts_file = part->has_begin || part->partno == 1;
    UUFileItem *item = nullptr;
    int rc;
    try {
        item = find_item(part, starts_file);
        if (!item) {
            if (!starts_file && part->partno < 0) {
                /* Without a number only Base64 and BinHex data stands on its own. */
                if (part->encoding != B64ENCODED && part->encoding != BH_ENCODED &&
                    !(part->flags & UUPART_TEXT) && part->encoding != PT_ENCODED &&
                    part->encoding != QP_ENCODED) {
                    delete part;
                    return UURET_NODATA;
                }
                part->partno = 1;
            }
            item = new_item(part);
        }
        rc = add_to_item(item, part);
    } catch (const std::bad_alloc &) {
        delete part;
        return UURET_NOMEM;
    }
    try {
        update_open_files(item);   /* the part is the item's now */
    } catch (const std::bad_alloc &) {
        return UURET_NOMEM;
    }
    return rc;
}

/* mc_check_list: the state of every file (missing parts, begin, end, data) and its size. */
void mc_check_list(void)
{
    for (UUFileItem *item = g_mc.files; item; item = item->next) {
        if (item->state & (UUFILE_DECODED | UUFILE_TMPFILE))
            continue;
        if (item->filename.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "%s.%03d", "UNKNOWN", ++g_mc.unknown_counter);
            item->filename = name;
            item->name_made_up = true;
        }
        int enc = item->encoding;
        bool text = enc == PT_ENCODED || enc == QP_ENCODED;
        bool begin = false, end = false, data = false, missing = false;
        long long bytes = 0;
        int expect = 1;
        int considered = 0;
        for (const uu_part *p : item->parts) {
            if (++considered > 256)
                break;
            if (p->partno != expect)
                missing = true;
            expect = p->partno + 1;
            begin = begin || p->has_begin;
            end = end || p->has_end;
            data = data || p->has_data;
            bytes += p->length;
        }
        if (enc == B64ENCODED || text) {
            begin = end = true;
        }
        if (g_mc.fast && (enc == UU_ENCODED || enc == XX_ENCODED) && begin && data)
            end = true;
        int state = (missing ? UUFILE_MISPART : 0) | (begin ? 0 : UUFILE_NOBEGIN) |
                    (end ? 0 : UUFILE_NOEND) | (data ? 0 : UUFILE_NODATA);
        if (state == 0)
            state = UUFILE_OK;
        item->state = static_cast<unsigned short>((item->state & UUFILE_ERROR) | state);
        if (enc == UU_ENCODED || enc == XX_ENCODED)
            item->size = bytes * 3 / 4 - bytes * 3 / 124;
        else if (enc == B64ENCODED)
            item->size = bytes * 3 / 4 - bytes / 52;
        else
            item->size = bytes;
    }
}
