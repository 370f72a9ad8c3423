// The test binaries' precompiled header: the common one and GoogleTest.
#pragma once

#include "project_pch.h"

#ifdef __cplusplus
#include <gtest/gtest.h>
#endif
