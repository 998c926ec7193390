// The Linux program: the Windows program's window, start-up and frame loop
// on SDL2. Keys reach the same window procedure as Win32 virtual-key codes.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/console.h"
#include "app/frame_loop.h"
#include "app/frame_pacing.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "model/user_mesh.h"

namespace {

constexpr char kClassName[] = "Pelvar";
constexpr char kTitle[] = "Orbis Lumen Torquet.";

Scene scene;
WorkerPool workers;
SDL_Window* window;
SDL_Event event;
bool quitPosted;  // our WM_QUIT: fetched at the next message check
FramePacer pacer;

// One line on stderr, then the box where a display was opened (when there
// was none, nobody would see it).
[[noreturn]] void FailStartup(const std::string& line, bool showBox) {
  std::fprintf(stderr, "orbis: %s\n", line.c_str());
  if (showBox) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", "Startup failed.", nullptr);
  SDL_Quit();
  std::exit(1);
}

// SDL's reason, for a step that failed with a display open: there it is all we know.
std::string WithSdlDetail(const char* reason) {
  const char* detail = SDL_GetError();
  if (detail[0] == '\0') return reason;
  return std::string(reason) + " (SDL: " + EscapeControlCharacters(detail) + ")";
}

const char* NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Why no window can be had, from what the environment names; SDL's own
// reason only for a driver the user chose that failed to start, where it is
// the useful part (otherwise it holds some earlier, unrelated complaint).
std::string DescribeMissingDisplay(bool driverFailed) {
  if (const char* driver = NonEmptyEnvironment("SDL_VIDEODRIVER")) {
    const std::string reason = "the video driver '" + EscapeControlCharacters(driver) + "' shows no window";
    return (driverFailed ? WithSdlDetail(reason.c_str()) : reason) + "; unset SDL_VIDEODRIVER or set it to x11";
  }
  if (const char* display = NonEmptyEnvironment("DISPLAY")) {
    return "cannot open the display '" + EscapeControlCharacters(display) + "'; check DISPLAY or run it under xvfb-run";
  }
  if (const char* wayland = NonEmptyEnvironment("WAYLAND_DISPLAY")) {
    return "cannot open the Wayland display '" + EscapeControlCharacters(wayland) +
           "'; set DISPLAY or run it under xvfb-run";
  }
  return "no display; set DISPLAY or run it under xvfb-run";
}

// With nothing named, SDL is not asked at all: its Wayland attempt prints
// lines of its own. With only DISPLAY named, X11 is the driver SDL would pick
// first anyway; naming it keeps a failed X11 from falling through to Wayland.
bool ChooseVideoDriver() {
  if (NonEmptyEnvironment("SDL_VIDEODRIVER") != nullptr) return true;
  const bool x11 = NonEmptyEnvironment("DISPLAY") != nullptr;
  const bool wayland = NonEmptyEnvironment("WAYLAND_DISPLAY") != nullptr;
  if (x11 && !wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  return x11 || wayland;
}

bool IsVideoDriver(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// SDL falls back to drivers that show nothing anywhere: with one of those
// there is no window to be had.
bool HasScreen() {
  return SDL_GetCurrentVideoDriver() != nullptr && !IsVideoDriver("offscreen") && !IsVideoDriver("dummy");
}

// Windows queues no pointer moves or paint requests (it makes one of each,
// merged, only when nothing else waits) and sends focus, move and size
// notices straight to the window procedure: none of them stands before a key
// in the queue, so none may here, or a fast mouse holds keys back for seconds.
// What reaches the window procedure of these goes to the default handling,
// so dropping them changes nothing else.
int KeepInQueue(void*, SDL_Event* queued) {
  switch (queued->type) {
    case SDL_MOUSEMOTION: return 0;
    case SDL_WINDOWEVENT: return queued->window.event == SDL_WINDOWEVENT_CLOSE;
    default: return 1;
  }
}

// Win32 virtual-key codes. Keys without one give 0, which does nothing; SDL's
// own codes must not be passed on, as 'k' and 'm' equal the keypad plus and minus.
uintptr_t VirtualKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE: return kVkSpace;
    case SDLK_TAB: return kVkTab;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_F4: return kVkF4;
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>(key - SDLK_a + 'A');
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uintptr_t>(key - SDLK_0 + '0');
  return 0;
}

// Windows sends a key pressed with Alt (but not Ctrl, as AltGr is) or F10 as
// a system key, which the window procedure leaves to the default handling.
bool IsSystemKey(const SDL_Keysym& key) {
  if ((key.mod & KMOD_CTRL) != 0) return false;
  return (key.mod & KMOD_ALT) != 0 || key.sym == SDLK_F10;
}

void SendToWindowProcedure(uint32_t message, uintptr_t wParam);

// Of what the default handling does with the messages that reach it here,
// only Alt+F4 shows: it closes the window. Alt+SPACE's system menu and the
// other system keys change nothing.
void HandleByDefault(uint32_t message, uintptr_t wParam) {
  if (message == kWmSysKeyDown && wParam == kVkF4) SendToWindowProcedure(kWmDestroy, 0);
}

void SendToWindowProcedure(uint32_t message, uintptr_t wParam) {
  switch (HandleWindowMessage(scene, message, wParam, ReadTimeStampSeed)) {
    case MessageResult::kQuit: quitPosted = true; break;
    case MessageResult::kHandled: break;
    case MessageResult::kPassToDefault: HandleByDefault(message, wParam); break;
  }
}

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void WaitUntil(int64_t deadline) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline / 1000000000);
  until.tv_nsec = static_cast<long>(deadline % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

struct SdlPlatform {
  void Present(const ColorBuffer& buffer) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w < kScreenWidth || surface->h < kScreenHeight) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Read as XRGB: the fourth byte is not part of the picture, so it can never
    // reach an alpha channel of the window.
    SDL_ConvertPixels(kScreenWidth, kScreenHeight, SDL_PIXELFORMAT_RGB888, buffer.pixels, kScreenWidth * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
  }
  void Pause() { SDL_Delay(1); }
  // SDL has no peek-without-removing for a single event; taking it here and
  // handling it in DeliverMessage keeps one event per frame all the same.
  bool IsMessageWaiting() { return quitPosted || SDL_PollEvent(&event) == 1; }
  int64_t Now() { return MonotonicNanoseconds(); }
  // SDL waits whole milliseconds: less than one is slept to the nanosecond,
  // so the frame's time is kept as exactly as a plain sleep keeps it. The
  // event stays queued for the next look.
  void WaitForMessage(int64_t time) {
    if (time < kNanosecondsPerMillisecond) {
      WaitUntil(MonotonicNanoseconds() + time);
    } else {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(time / kNanosecondsPerMillisecond));
    }
  }
  bool FetchMessage() { return !quitPosted; }
  void DeliverMessage() {
    switch (event.type) {
      case SDL_KEYDOWN:  // auto-repeats included: each one acts as a new press
        SendToWindowProcedure(IsSystemKey(event.key.keysym) ? kWmSysKeyDown : kWmKeyDown,
                              VirtualKeyOf(event.key.keysym.sym));
        break;
      case SDL_WINDOWEVENT:
        // The close box: the window goes, and its destroy message ends the program.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) SendToWindowProcedure(kWmDestroy, 0);
        break;
      case SDL_QUIT: SendToWindowProcedure(kWmDestroy, 0); break;
      default: break;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  WindowOptions options;
  const CommandLineOutcome outcome = ParseWindowOptions(argc, argv, options);
  if (int status = 0; AnswerCommandLine("orbis", kWindowUsage, outcome, status)) return status;
  StartFramePacer(pacer, options.framesPerSecond);

  // A model of the user's is read and checked before anything else: a file
  // that cannot be shown gives one line and no window.
  const bool userMesh = !options.meshPath.empty();
  if (userMesh) {
    char error[kLoadErrorSize];
    if (!LoadMeshFile(options.meshPath.c_str(), scene, error, sizeof error)) {
      std::fprintf(stderr, "orbis: %s\n", error);
      return 2;
    }
  }

  // Signals are not window messages: SIGINT and SIGTERM end the process as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  setenv("SDL_VIDEO_X11_WMCLASS", kClassName, 1);  // SDL reads the X11 window class from here
  if (!ChooseVideoDriver()) FailStartup(DescribeMissingDisplay(false), false);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) FailStartup(DescribeMissingDisplay(true), false);
  if (!HasScreen()) FailStartup(DescribeMissingDisplay(false), false);
  SDL_SetEventFilter(KeepInQueue, nullptr);
  // X11 shows our finished frame from shared memory by itself. SDL would
  // otherwise copy it through an OpenGL texture, which without a GPU loads
  // Mesa and LLVM and runs a software rasterizer's threads just to copy it:
  // five times the memory, three times the processor. Read when the surface
  // is first made; SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
  if (IsVideoDriver("x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  // The Win32 order: the window hidden, then its drawing surface, then shown.
  window = SDL_CreateWindow(kTitle, 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN);
  if (window == nullptr) FailStartup(WithSdlDetail("the window could not be created"), true);
  if (SDL_GetWindowSurface(window) == nullptr) FailStartup(WithSdlDetail("the window has no drawing surface"), true);
  SDL_ShowWindow(window);

  // Keys pressed from here on wait in the queue until the loop runs.
  StartSceneWorkers(scene, workers, options.threads);
  if (userMesh) {
    PrepareSceneFromMesh(scene);
  } else {
    PrepareScene(scene);
  }

  SdlPlatform platform;
  RunFrameLoop(scene, platform, pacer);
  StopSceneWorkers(scene, workers);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
