// The library's load and unload notification: nothing is set up per process
// or per thread, so every reason is answered with success.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
