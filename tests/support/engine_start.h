#pragma once
// Pixel tests that start the whole engine. Where this machine cannot open the engine's window
// (no display, or one without OpenGL) the test is skipped; any other failed start is a fault
// in what the test checks, and fails it.
#include "context/engine.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstring>

// Ends the test after gvEngineStart failed: skipped for want of a window, failed otherwise.
#define GV_END_TEST_ON_FAILED_START()                                                    \
  do {                                                                                   \
    if (std::strcmp(gvStartupError(), kGvStartupNoWindow) == 0)                          \
      GTEST_SKIP() << "the display offers no OpenGL window: " << gvStartupError();       \
    FAIL() << "the engine did not start: " << gvStartupError();                          \
  } while (false)
