#pragma once
// The Windows API as this program includes it: without the rarely used parts,
// and without the min and max macros that would break std::min and std::max.
// Windows only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
