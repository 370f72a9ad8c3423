// The names a request selects: every entry, or those matching one of the given names or
// patterns. Remembers which patterns matched, so that the ones that matched nothing can be
// reported.
#pragma once
#include <string>
#include <vector>

#include "cy32_api.h"

namespace cy32 {

class NameSelection {
public:
    explicit NameSelection(const UnzipRequest &request);
    bool all() const { return m_all; }
    bool empty() const { return !m_all && m_patterns.empty(); }
    bool selects(const std::string &name);
    // Patterns that matched no entry.
    std::vector<std::string> unmatched() const;
    // The first given name, or empty (the single-file formats name their output with it).
    std::string first() const { return m_patterns.empty() ? std::string() : m_patterns.front(); }

private:
    bool m_all = false;
    std::vector<std::string> m_patterns;
    std::vector<bool> m_matched;
};

}  // namespace cy32
