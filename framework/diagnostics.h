// Debugging aids in the familiar form: ASSERT, VERIFY, ASSERT_VALID,
// ASSERT_KINDOF and TRACE.
//
// In a build without NDEBUG a failed ASSERT writes the file and line to the
// debugger output and breaks into the debugger; with NDEBUG (our release and
// test builds) ASSERT and ASSERT_VALID vanish, VERIFY still evaluates its
// expression, and TRACE does nothing. Assertions guard our own invariants
// only; bad input is reported through results, never asserted.
#pragma once

#include <windows.h>

#include <cstdio>  // __MINGW_PRINTF_FORMAT

#include "object.h"

// Writes "file(line): assertion failed" to the debugger output and breaks.
void AfxAssertFailed(LPCSTR lpszFileName, int nLine);
// printf-style text to the debugger output.
void AfxTrace(LPCSTR lpszFormat, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define TRACE(...) ((void)0)
#else
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) ((pOb) != nullptr ? (pOb)->AssertValid() : AfxAssertFailed(__FILE__, __LINE__))
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define TRACE(...) AfxTrace(__VA_ARGS__)
#endif
