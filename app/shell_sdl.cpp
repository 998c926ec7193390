// The Linux program: the Windows program's window, start-up and frame loop
// on SDL2. Keys reach the same window procedure as Win32 virtual-key codes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "scene/user_mesh.h"

namespace {

constexpr char kClassName[] = "Pelvar";
constexpr char kTitle[] = "Orbis Lumen Torquet.";

Scene scene;
SDL_Window* window;
SDL_Event event;
bool quitPosted;  // our WM_QUIT: fetched at the next message check

// Without a display no box can be shown, so the text goes to stderr first.
[[noreturn]] void FailStartup() {
  std::fputs("Startup failed.\n", stderr);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", "Startup failed.", nullptr);
  SDL_Quit();
  std::exit(1);
}

// SDL falls back to drivers that show nothing anywhere: with one of those
// there is no window to be had.
bool HasScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "dummy") != 0;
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
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>(key - SDLK_a + 'A');
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uintptr_t>(key - SDLK_0 + '0');
  return 0;
}

void SendToWindowProcedure(uint32_t message, uintptr_t wParam) {
  if (HandleWindowMessage(scene, message, wParam, ReadTimeStampSeed) == MessageResult::kQuit) {
    quitPosted = true;
  }
}

struct SdlPlatform {
  void Present(const ColorBuffer& buffer) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w < kScreenWidth || surface->h < kScreenHeight) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Read as XRGB: the fourth byte is not part of the picture, so it can never
    // reach an alpha channel of the window.
    SDL_ConvertPixels(kScreenWidth, kScreenHeight, SDL_PIXELFORMAT_RGB888, buffer.pixels,
                      kScreenWidth * 4, surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
  }
  void Pause() { SDL_Delay(1); }
  // SDL has no peek-without-removing for a single event; taking it here and
  // handling it in DeliverMessage keeps one event per frame all the same.
  bool IsMessageWaiting() { return quitPosted || SDL_PollEvent(&event) == 1; }
  bool FetchMessage() { return !quitPosted; }
  void DeliverMessage() {
    switch (event.type) {
      case SDL_KEYDOWN:  // auto-repeats included: each one acts as a new press
        SendToWindowProcedure(kWmKeyDown, VirtualKeyOf(event.key.keysym.sym));
        break;
      case SDL_WINDOWEVENT:
        // The close box: the window goes, and its destroy message ends the program.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) SendToWindowProcedure(kWmDestroy, 0);
        break;
      case SDL_QUIT:
        SendToWindowProcedure(kWmDestroy, 0);
        break;
      default:
        break;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A model of the user's is read and checked before anything else: a file
  // that cannot be shown gives one line and no window.
  if (argc > 2) {
    std::fputs("usage: orbis [FILE.3ds]\n", stderr);
    return 2;
  }
  const bool userMesh = argc == 2;
  if (userMesh) {
    char error[kLoadErrorSize];
    if (!LoadMeshFile(argv[1], scene, error, sizeof error)) {
      std::fprintf(stderr, "%s\n", error);
      return 2;
    }
  }

  // Signals are not window messages: SIGINT and SIGTERM end the process as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  setenv("SDL_VIDEO_X11_WMCLASS", kClassName, 1);  // SDL reads the X11 window class from here
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !HasScreen()) FailStartup();

  // The Win32 order: the window hidden, then its drawing surface, then shown.
  window = SDL_CreateWindow(kTitle, 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN);
  if (window == nullptr) FailStartup();
  if (SDL_GetWindowSurface(window) == nullptr) FailStartup();
  SDL_ShowWindow(window);

  // Keys pressed from here on wait in the queue until the loop runs.
  if (userMesh) {
    PrepareSceneFromMesh(scene);
  } else {
    PrepareScene(scene);
  }

  SdlPlatform platform;
  RunFrameLoop(scene, platform);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
