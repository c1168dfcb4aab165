#pragma once
// How the simulator's entry points leave the library: the library hides everything else.
#ifdef _WIN32
#define ZSIM_EXPORT extern "C" __declspec(dllexport)
#else
#define ZSIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
