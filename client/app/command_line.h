// The command line of Quillon: which saved session or URL to open at start-up.
#pragma once

#include "framework/cstring.h"

struct CommandLineRequest
{
    enum Kind { kNone = 0, kSession = 1, kUrl = 2 };
    int kind = kNone;
    CString sessionPath;
    CString url;
};

// Fills the request from the arguments after the program name, left to right: "/S" (exact
// case) followed by an argument asks for that saved session, an argument without a leading "/"
// is a URL, any other "/" argument (and "/S" last) is ignored. The last request wins.
void ParseCommandLine(int argc, const char* const* argv, CommandLineRequest& request);
