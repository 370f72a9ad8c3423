// The sample program's trace and test switches.
#include "trace.h"

namespace sample {

// Holds one trace and one set of switches for the whole process, each created on first use. Both
// are returned by reference, so callers clear or change them in place.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> entries;
    return entries;
}

void Note(const std::string& entry)
{
    Trace().push_back(entry);
}

std::vector<std::string> TraceOf(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& entry : Trace()) {
        // An entry shorter than the prefix never matches; an empty prefix matches each entry.
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    }
    return found;
}

Switches& Hooks()
{
    static Switches switches;
    return switches;
}

}  // namespace sample
