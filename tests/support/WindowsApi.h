#ifndef ZELEXP_TEST_WINDOWS_API_H
#define ZELEXP_TEST_WINDOWS_API_H

// <windows.h> for the tests that use the Windows API directly: without the
// min/max macros, which would break std::min and std::max, and without the
// rarely used parts.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#endif
