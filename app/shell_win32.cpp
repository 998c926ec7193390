// The Windows program: one fixed window, the scene prepared once, then the
// frame loop until WM_QUIT.
#include <windows.h>

#include <cstring>
#include <string>

#include "app/extended_precision.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "render/cpu_features.h"
#include "scene/user_mesh.h"

namespace {

constexpr DWORD kOuterStyleForSize = 0x80C80000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
constexpr DWORD kWindowStyle = 0x00CA0000;        // WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
constexpr char kClassName[] = "Pelvar";
constexpr char kTitle[] = "Orbis Lumen Torquet.";

Scene scene;
WNDCLASSA windowClass;
RECT windowRect;
BITMAPINFOHEADER dibHeader;
MSG message;
HWND window;
HDC deviceContext;

// Windows calls it on a stack aligned to 4 bytes only.
ORBIS_ALIGN_STACK_ON_ENTRY LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (HandleWindowMessage(scene, msg, wParam, ReadTimeStampSeed)) {
    case MessageResult::kQuit:
      PostQuitMessage(0);
      return 0;
    case MessageResult::kHandled:
      return 0;
    case MessageResult::kPassToDefault:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

[[noreturn]] void ExitSteps(UINT exitCode) {
  ReleaseDC(window, deviceContext);
  DestroyWindow(window);
  ExitProcess(exitCode);
}

// Also on stderr: under a test harness nobody reads the box.
[[noreturn]] void FailStartup() {
  static constexpr char kLine[] = "Startup failed.\n";
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof(kLine) - 1, &written, nullptr);
  MessageBoxA(nullptr, "Startup failed.", nullptr, MB_ICONERROR);
  ExitSteps(1);
}

// A start that cannot go on before the window exists: the line on stderr and
// in a box, status 2. The text is UTF-8, as the file's name may be.
[[noreturn]] void RefuseStart(const char* line) {
  DWORD written;
  const HANDLE stderrHandle = GetStdHandle(STD_ERROR_HANDLE);
  WriteFile(stderrHandle, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
  WriteFile(stderrHandle, "\n", 1, &written, nullptr);
  wchar_t wide[kLoadErrorSize];
  if (MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, static_cast<int>(kLoadErrorSize)) > 0) {
    MessageBoxW(nullptr, wide, nullptr, MB_ICONERROR);
  } else {
    MessageBoxA(nullptr, line, nullptr, MB_ICONERROR);
  }
  ExitProcess(2);
}

// msvcrt's splitting of the wide command line, the one a wmain program gets
// (CommandLineToArgvW would add shell32.dll to the DLLs the program needs).
struct CrtStartupInfo {
  int newMode;
};
extern "C" int __cdecl __wgetmainargs(int* count, wchar_t*** words, wchar_t*** environment, int expandWildcards,
                                      CrtStartupInfo* startup);

// The wide command line names any file; the ANSI one only those its code
// page can spell. The name is passed on as UTF-8, opened as given.
std::string Utf8Of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminator the count included
  return utf8;
}

// Reads the model named on the command line into the scene, if there is one.
// Returns whether there was.
bool LoadUserMesh() {
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  CrtStartupInfo startup = {0};
  if (__wgetmainargs(&count, &words, &environment, 0, &startup) != 0 || count < 2) return false;
  if (count > 2) RefuseStart("usage: orbis [FILE.3ds]");
  const std::string path = Utf8Of(words[1]);
  char error[kLoadErrorSize];
  if (!LoadMeshFile(path.c_str(), scene, error, sizeof error)) RefuseStart(error);
  return true;
}

struct Win32Platform {
  void Present(const ColorBuffer& buffer) {
    StretchDIBits(deviceContext, 0, 0, kScreenWidth, kScreenHeight, 0, 0, kScreenWidth,
                  kScreenHeight, buffer.pixels, reinterpret_cast<const BITMAPINFO*>(&dibHeader),
                  DIB_RGB_COLORS, SRCCOPY);
  }
  void Pause() { Sleep(1); }
  bool IsMessageWaiting() { return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0; }
  // Only 0 means WM_QUIT; an error result (-1) goes on like any message.
  bool FetchMessage() { return GetMessageA(&message, nullptr, 0, 0) != 0; }
  void DeliverMessage() {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  UseExtendedPrecision();
  // A model of the user's is read and checked before anything else (its
  // framing rounds in extended precision too): a file that cannot be shown
  // gives one line and no window.
  const bool userMesh = LoadUserMesh();

  HINSTANCE module = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  HCURSOR cursor = LoadCursorA(nullptr, IDC_ARROW);

  dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  dibHeader.biWidth = kScreenWidth;
  dibHeader.biHeight = -kScreenHeight;  // negative: the first row in memory is the top row
  dibHeader.biPlanes = 1;
  dibHeader.biBitCount = 32;
  dibHeader.biCompression = BI_RGB;
  dibHeader.biSizeImage = 0;
  dibHeader.biXPelsPerMeter = 0;
  dibHeader.biYPelsPerMeter = 0;
  dibHeader.biClrUsed = 0;
  dibHeader.biClrImportant = 0;

  // The size is asked for a popup caption window, not the style the window is
  // created with; for a fixed frame both come out the same.
  windowRect = {0, 0, kScreenWidth, kScreenHeight};
  AdjustWindowRect(&windowRect, kOuterStyleForSize, FALSE);

  windowClass.style = 0;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = module;
  windowClass.hIcon = icon;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  if (RegisterClassA(&windowClass) == 0) FailStartup();

  window = CreateWindowExA(0, kClassName, kTitle, kWindowStyle, 0, 0,
                           windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                           nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) FailStartup();
  deviceContext = GetDC(window);
  if (deviceContext == nullptr) FailStartup();
  ShowWindow(window, SW_SHOW);

  if (userMesh) {
    PrepareSceneFromMesh(scene);
  } else {
    PrepareScene(scene);
  }

  Win32Platform platform;
  RunFrameLoop(scene, platform);
  ExitSteps(static_cast<UINT>(message.wParam));
}
