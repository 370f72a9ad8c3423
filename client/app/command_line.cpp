// ParseCommandLine (see command_line.h).
#include "command_line.h"

#include <cstring>

// Reduces the arguments to one request in a single pass; kind alone says which string counts,
// since a request overwritten by one of the other kind leaves its string behind.
void ParseCommandLine(int argc, const char* const* argv, CommandLineRequest& request)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        if (argument[0] != '/') {
            request.kind = CommandLineRequest::kUrl;
            request.url = argument;
        } else if (std::strcmp(argument, "/S") == 0 && i + 1 < argc && argv[i + 1] != nullptr) {
            request.kind = CommandLineRequest::kSession;
            request.sessionPath = argv[++i];
        }
    }
}
