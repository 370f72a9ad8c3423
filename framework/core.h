// The non-visual core of the framework in one include: run-time classes,
// diagnostics, exceptions, strings, collections, date and time, the clock, files and the
// module handles.
#pragma once

#include "object.h"
#include "diagnostics.h"
#include "exceptions.h"
#include "module_state.h"
#include "cstring.h"
#include "position.h"
#include "arrays.h"
#include "lists.h"
#include "maps.h"
#include "clock.h"
#include "timeval.h"
#include "oledate.h"
#include "file.h"
