// A bcrypt.dll such as a web page could drop into the Downloads folder beside the program:
// its "random" bytes are all zero. The program must never load it.
#include <windows.h>

extern "C" __declspec(dllexport) LONG WINAPI
    BCryptGenRandom(void*, unsigned char* buffer, ULONG size, ULONG) {
    ZeroMemory(buffer, size);
    return 0;
}
