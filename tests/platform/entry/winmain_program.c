/* A Windows program with WinMain and no main, in C: it prints what WinMain
 * was given, for the entry test to check. */
#include <windows.h>

#include <stdio.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    printf("instance %s\n", instance == GetModuleHandleA(NULL) ? "is the program" : "is wrong");
    printf("previous %s\n", previous ? "set" : "null");
    printf("show %d\n", show);
    printf("line [%s]\n", commandLine);
    return 3;
}
