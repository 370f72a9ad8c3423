// Name selection of a request (see request_names.h).
#include "request_names.h"

#include "names.h"

namespace cy32 {

NameSelection::NameSelection(const UnzipRequest &request)
{
    m_all = request.all_entries != 0;
    if (request.names) {
        // Both ends count: the null pointer and the count (a damaged count cannot run past the list).
        for (int i = 0; (request.name_count <= 0 || i < request.name_count) && request.names[i]; ++i)
            m_patterns.emplace_back(request.names[i]);
    }
    m_matched.assign(m_patterns.size(), false);
}

bool NameSelection::selects(const std::string &name)
{
    if (m_all)
        return true;
    bool hit = false;
    for (size_t i = 0; i < m_patterns.size(); ++i) {
        if (wildcard_match(m_patterns[i], name)) {
            m_matched[i] = true;
            hit = true;
        }
    }
    return hit;
}

std::vector<std::string> NameSelection::unmatched() const
{
    std::vector<std::string> out;
    if (m_all)
        return out;
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (!m_matched[i])
            out.push_back(m_patterns[i]);
    return out;
}

}  // namespace cy32
