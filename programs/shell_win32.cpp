// The Windows program: one fixed window, the scene prepared once, then the
// frame loop until WM_QUIT.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/extended_precision.h"
#include "app/frame_loop.h"
#include "app/frame_pacing.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "base/stack_alignment.h"
#include "model/user_mesh.h"

namespace {

constexpr DWORD kOuterStyleForSize = 0x80C80000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
constexpr DWORD kWindowStyle = 0x00CA0000;        // WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
constexpr char kClassName[] = "Pelvar";
constexpr char kTitle[] = "Orbis Lumen Torquet.";

Scene scene;
WorkerPool workers;
WNDCLASSA windowClass;
RECT windowRect;
BITMAPINFOHEADER dibHeader;
MSG message;
HWND window;
HDC deviceContext;
FramePacer pacer;
int64_t counterFrequency;  // of QueryPerformanceCounter, ticks per second

// Newer than the oldest Windows the program starts on: looked up at run time.
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
AdjustWindowRectExForDpiCall adjustForDpi;
GetDpiForWindowCall dpiForWindow;

// The outer size of the window at `dpi` whose client area is 800 x 450 pixels.
SIZE OuterSizeForDpi(UINT dpi) {
  RECT rect = {0, 0, kScreenWidth, kScreenHeight};
  adjustForDpi(&rect, kOuterStyleForSize, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Moved to a monitor of another scale, the frame is drawn at its DPI and the
// client area would change by a few pixels: the frame is fitted around the
// same 800 x 450 instead of scaling the window as the system suggests.
void KeepClientAreaAtDpi(HWND hwnd, UINT dpi, const RECT& suggested) {
  if (adjustForDpi == nullptr) return;
  const SIZE outer = OuterSizeForDpi(dpi);
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Windows calls it on a stack aligned to 4 bytes only.
ORBIS_ALIGN_STACK_ON_ENTRY LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DPICHANGED) {
    KeepClientAreaAtDpi(hwnd, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    return 0;
  }
  switch (HandleWindowMessage(scene, msg, wParam, ReadTimeStampSeed)) {
    case MessageResult::kQuit: PostQuitMessage(0); return 0;
    case MessageResult::kHandled: return 0;
    case MessageResult::kPassToDefault: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Every way out gives back the 1 ms timer resolution taken at the start.
[[noreturn]] void EndProcess(UINT exitCode) {
  timeEndPeriod(1);
  ExitProcess(exitCode);
}

[[noreturn]] void ExitSteps(UINT exitCode) {
  ReleaseDC(window, deviceContext);
  DestroyWindow(window);
  EndProcess(exitCode);
}

bool WriteText(DWORD handle, const char* text) {
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(std::strlen(text));
  const HANDLE target = GetStdHandle(handle);
  return target != nullptr && target != INVALID_HANDLE_VALUE && WriteFile(target, text, size, &written, nullptr) != 0 &&
         written == size;
}

// Also on stderr: under a test harness nobody reads the box. The line names
// the step that failed and the system's reason; a window is refused mostly
// where there is no desktop (under Wine: no X display).
[[noreturn]] void FailStartup(const char* step) {
  const DWORD code = GetLastError();
  char reason[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, reason,
                                sizeof reason, nullptr);
  while (length > 0 && (reason[length - 1] == '\n' || reason[length - 1] == '\r' || reason[length - 1] == ' ' ||
                        reason[length - 1] == '.')) {
    --length;
  }
  std::string line = "orbis: " + std::string(step) + " failed (error " + std::to_string(code);
  if (code != 0 && length > 0) line += ": " + EscapeControlCharacters(std::string(reason, length));
  line += "); a window needs a desktop (under Wine: DISPLAY set, or xvfb-run)\n";
  WriteText(STD_ERROR_HANDLE, line.c_str());
  MessageBoxA(nullptr, "Startup failed.", nullptr, MB_ICONERROR);
  ExitSteps(1);
}

// A start that cannot go on before the window exists: the line on stderr and
// in a box, status 2. The text is UTF-8, as the file's name may be.
[[noreturn]] void RefuseStart(const char* line) {
  WriteText(STD_ERROR_HANDLE, line);
  WriteText(STD_ERROR_HANDLE, "\n");
  wchar_t wide[kLoadErrorSize + 16];  // the loader's line, and "orbis: " before it
  if (MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, static_cast<int>(std::size(wide))) > 0) {
    MessageBoxW(nullptr, wide, nullptr, MB_ICONERROR);
  } else {
    MessageBoxA(nullptr, line, nullptr, MB_ICONERROR);
  }
  EndProcess(2);
}

// A GUI program started from a console or Explorer has no standard output:
// then the text is shown in a box.
[[noreturn]] void ShowText(const char* text) {
  if (!WriteText(STD_OUTPUT_HANDLE, text)) {
    MessageBoxA(nullptr, text, "orbis", MB_ICONINFORMATION);
  }
  EndProcess(0);
}

// The command line, as UTF-8 words; bad options, --help and --version end the start here.
WindowOptions ReadCommandLine() {
  const std::vector<std::string> utf8 = ReadWideCommandLine();
  if (utf8.empty()) return {};
  std::vector<const char*> argv(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) argv[i] = utf8[i].c_str();
  WindowOptions options;
  const CommandLineOutcome outcome = ParseWindowOptions(static_cast<int>(argv.size()), argv.data(), options);
  if (!outcome.error.empty()) RefuseStart(("orbis: " + outcome.error).c_str());
  if (outcome.help) ShowText(kWindowUsage);
  if (outcome.version) ShowText(VersionText("orbis").c_str());
  return options;
}

// Reads the model named on the command line into the scene, if there is one.
// Returns whether there was.
bool LoadUserMesh(const WindowOptions& options) {
  if (options.meshPath.empty()) return false;
  char error[kLoadErrorSize];
  if (!LoadMeshFile(options.meshPath.c_str(), scene, error, sizeof error)) {
    RefuseStart(("orbis: " + std::string(error)).c_str());
  }
  return true;
}

int64_t MonotonicNanoseconds() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const int64_t ticks = count.QuadPart;
  return ticks / counterFrequency * 1000000000 + ticks % counterFrequency * 1000000000 / counterFrequency;
}

void StartPacing(int framesPerSecond) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  counterFrequency = frequency.QuadPart;
  StartFramePacer(pacer, framesPerSecond);
}

void LookUpDpiCalls() {
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  if (user32 == nullptr) return;
  adjustForDpi = reinterpret_cast<AdjustWindowRectExForDpiCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
  dpiForWindow =
      reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
}

// AdjustWindowRect sized the frame for the system DPI; a window that opened
// on a monitor of another scale has its frame drawn at that monitor's DPI.
void FitFrameToWindowDpi() {
  if (adjustForDpi == nullptr || dpiForWindow == nullptr) return;
  const SIZE outer = OuterSizeForDpi(dpiForWindow(window));
  if (outer.cx == windowRect.right - windowRect.left && outer.cy == windowRect.bottom - windowRect.top) {
    return;
  }
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Win32Platform {
  void Present(const ColorBuffer& buffer) {
    StretchDIBits(deviceContext, 0, 0, kScreenWidth, kScreenHeight, 0, 0, kScreenWidth, kScreenHeight, buffer.pixels,
                  reinterpret_cast<const BITMAPINFO*>(&dibHeader), DIB_RGB_COLORS, SRCCOPY);
  }
  void Pause() { Sleep(1); }
  bool IsMessageWaiting() { return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0; }
  int64_t Now() { return MonotonicNanoseconds(); }
  // In whole milliseconds, rounded up as the steps of Sleep(1) were: at the
  // raised timer resolution the frame's time is kept to a millisecond or two.
  // A message already queued counts, peeked at or not.
  void WaitForMessage(int64_t time) {
    const DWORD milliseconds = static_cast<DWORD>((time + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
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
  // The timer resolution is the system's, raised for as long as the program
  // runs: at the stock 15.6 ms a Sleep(1) would hold each frame 15 ms or more.
  timeBeginPeriod(1);
  const WindowOptions options = ReadCommandLine();
  StartPacing(options.framesPerSecond);
  LookUpDpiCalls();
  // A model of the user's is read and checked before anything else (its
  // framing rounds in extended precision too): a file that cannot be shown
  // gives one line and no window.
  const bool userMesh = LoadUserMesh(options);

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
  if (RegisterClassA(&windowClass) == 0) FailStartup("RegisterClassA");

  window = CreateWindowExA(0, kClassName, kTitle, kWindowStyle, 0, 0, windowRect.right - windowRect.left,
                           windowRect.bottom - windowRect.top, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) FailStartup("CreateWindowExA");
  FitFrameToWindowDpi();
  deviceContext = GetDC(window);
  if (deviceContext == nullptr) FailStartup("GetDC");
  ShowWindow(window, SW_SHOW);

  // The workers take on this thread's extended precision as they start.
  StartSceneWorkers(scene, workers, options.threads);
  if (userMesh) {
    PrepareSceneFromMesh(scene);
  } else {
    PrepareScene(scene);
  }

  Win32Platform platform;
  RunFrameLoop(scene, platform, pacer);
  StopSceneWorkers(scene, workers);
  ExitSteps(static_cast<UINT>(message.wParam));
}
