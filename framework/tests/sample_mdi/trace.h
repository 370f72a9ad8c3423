// What the sample program's objects did, for the tests that drive it in-process,
// and the switches those tests use to make an object behave differently.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sample {

// Entries "who:what", in the order they happened.
std::vector<std::string>& Trace();
void Note(const std::string& entry);
// The entries that begin with prefix.
std::vector<std::string> TraceOf(const std::string& prefix);

struct Switches
{
    bool listDeclinesShared = false;  // the list view passes ID_SAMPLE_SHARED on
    UINT listSwallowsKey = 0;         // a key the list view uses up in PreTranslateMessage
    bool refuseSave = false;          // saving the document fails
};
Switches& Hooks();

}  // namespace sample
