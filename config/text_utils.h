// Text helpers for labels: replacing characters, escaping ampersands, and shortening a path to
// the width of a control ("C:\first\...\last\name.txt").
#pragma once

#include <windows.h>

#include <functional>

#include "framework/cstring.h"

// Replaces every occurrence of ch in text with replacement.
void ReplaceChar(CString& text, char ch, char replacement);

// Every "&" doubled, so that a label shows it instead of taking it as a mnemonic.
CString EscapeAmpersands(LPCSTR text);

// The path shortened until measure(text) <= width: first levels of the directory after the
// first are replaced by "\...\" one at a time from the left, then head + "\...\" + file name,
// "...\" + file name, the file name alone (the first that fits, else the last). "/" is handled
// as "\" and given back. Works on any length.
CString CompactPathToWidth(LPCSTR path, int width, const std::function<int(const CString&)>& measure);

// The path as CompactPathToWidth makes it for the client width of control, measured in the
// control's font.
CString CompactPathToControl(LPCSTR path, HWND control);
