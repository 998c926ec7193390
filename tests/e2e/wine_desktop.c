/* Holds the desktop of a Wine session open while the checks run, as the
   shell does on Windows. Without it every program started Wine's desktop
   process itself, and the desktop closed again a moment after each program
   ended; once that left a program with no desktop (CreateWindowExA failed
   with no error code) and the next one in the session never showed a window.
   It makes the desktop with a hidden window of its own, says "ready" on
   stdout, and keeps the window's messages moving until its stdin closes. */
#include <stdio.h>
#include <windows.h>

static DWORD WINAPI WaitForEndOfInput(LPVOID mainThread) {
  char buffer[64];
  while (fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  PostThreadMessageA((DWORD)(ULONG_PTR)mainThread, WM_QUIT, 0, 0);
  return 0;
}

int main(void) {
  HWND hidden = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  if (hidden == NULL) {
    fprintf(stderr, "wine-desktop: CreateWindowExA failed (error %lu)\n", GetLastError());
    return 1;
  }
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE); /* the thread's queue, for WM_QUIT */
  HANDLE reader = CreateThread(NULL, 0, WaitForEndOfInput, (LPVOID)(ULONG_PTR)GetCurrentThreadId(), 0, NULL);
  if (reader == NULL) return 1;
  fputs("ready\n", stdout);
  fflush(stdout);
  while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
  DestroyWindow(hidden);
  return 0;
}
