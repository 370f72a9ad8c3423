// MatchFileMask: see file_mask.h.
#include "file_mask.h"

#include <cstring>

#include "framework/cstring.h"

namespace {

bool IsWildcard(char c)
{
    return c == '?' || c == '*' || c == '\\';
}

// Mask and name compared from their ends; both already folded to the case rule.
bool MatchBackwards(const CString& mask, const CString& name)
{
    int i = mask.GetLength() - 1;
    int j = name.GetLength() - 1;
    while (i >= 0) {
        if (j < 0)
            return false;
        const char m = mask[i];
        if (IsWildcard(m) && i > 0 && mask[i - 1] == '\\') {
            // An escaped wildcard is a literal.
            if (m != name[j])
                return false;
            i -= 2;
            --j;
            continue;
        }
        if (m == '?') {
            --i;
            --j;
            continue;
        }
        if (m != '*') {
            if (m != name[j])
                return false;
            --i;
            --j;
            continue;
        }
        // "*": a star at the mask's start takes whatever is left.
        if (i == 0)
            return true;
        int k = i - 1;
        while (k >= 0 && mask[k] == '*')
            --k;
        if (k < 0)
            return true;
        // Scan the name leftwards for the next mask character.
        while (name[j] != mask[k]) {
            if (mask[k] == '*') {
                if (--k < 0)
                    return true;
            } else if (mask[k] == '?') {
                --k;
                --j;
                if (k < 0)   // the mask is used up here: the end rule decides
                    return j < 0;
            } else {
                --j;
            }
            if (j < 0)
                return false;
        }
        i = k - 1;
        --j;
    }
    return j < 0;
}

}  // namespace

bool MatchFileMask(LPCSTR mask, LPCSTR name, bool caseMatters)
{
    if (mask == nullptr || name == nullptr)
        return false;
    if (strcmp(mask, "*") == 0)
        return true;
    if (strcmp(mask, "*.*") == 0)
        return strchr(name, '.') != nullptr;
    if (strcmp(mask, "?") == 0)
        return strlen(name) == 1;
    CString m(mask), n(name);
    if (m.FindOneOf("?*\\") < 0)
        return caseMatters ? m.Compare(n) == 0 : m.CompareNoCase(n) == 0;
    if (!caseMatters) {
        m.MakeLower();
        n.MakeLower();
    }
    return MatchBackwards(m, n);
}
