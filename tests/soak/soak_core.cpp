// Soak of the headless core: the frame loop (render, advance the counter,
// at most one message per frame) for many frames under a random key stream,
// checking that nothing is allocated after start-up and that the resident
// set does not grow.
//
//   orbis-soak [--frames N] [--seed S] [--session FRAMES] [--tabs-per-10000 K] [--threads N]
//
// The stream mixes single presses of SPACE, TAB (random seed), zoom in and
// out, ESC, unknown keys and other messages with held zoom keys: runs of 400
// to 900 presses, which mostly take the scale to infinity (about 480
// zoom-ins from 10) or to its floor (about 470 zoom-outs): not zero but
// 2^-148 = 2.8e-45, since 0.8 and 1.2 times it both round back to it. Once
// there the scale stays (inf x 0.8 is inf too), so every `session` frames
// the view goes back to its start-up values, as if the program had been
// started again; the lights are kept.
//
// The frames and TAB rebuilds are shared among N threads (default 3; 1: no
// pool), started before the allocation count begins.
//
// Output: one line of figures and a checksum of every frame drawn; builds
// that give the same bits print the same checksum for the same arguments,
// whatever their thread counts.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "app/startup.h"
#include "app/window_proc.h"
#include "render/frame.h"
#include "scene/state.h"
#include "base/worker_pool.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBIS_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORBIS_SOAK_ASAN 1
#endif
#if ORBIS_SOAK_ASAN
// The sanitizer runtime's allocation hooks (declared here: not every
// compiler ships the header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// Every allocation, C or C++, after start-up is a fault.
std::atomic<long> allocationCount{0};
std::atomic<bool> countingOn{false};

void NoteAllocation() {
  if (countingOn.load(std::memory_order_relaxed)) allocationCount.fetch_add(1);
}

#if ORBIS_SOAK_ASAN
void MallocHook(const volatile void*, size_t) { NoteAllocation(); }
void FreeHook(const volatile void*) {}
#endif

// Read with plain system calls: a stdio stream would allocate its buffer.
long ResidentKilobytes() {
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return -1;
  text[got] = 0;
  const char* p = std::strchr(text, ' ');
  return p ? std::atol(p + 1) * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A small generator of our own, so the stream is the same on every build.
struct KeyRandom {
  uint64_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

uint16_t tabSeed = 0;
uint16_t ReadSeed() { return tabSeed; }

struct Figures {
  long frames = 0, keys = 0, spaces = 0, tabs = 0, zoomIns = 0, zoomOuts = 0, escapes = 0, unknownKeys = 0,
       otherMessages = 0, infiniteFrames = 0, tinyFrames = 0;
};

struct KeyStream {
  KeyRandom random;
  int runLeft = 0;
  uint32_t runKey = 0;
  long tabsPer10000;

  // The message for this frame, or false for none.
  bool Next(uint32_t& message, uintptr_t& wParam) {
    message = kWmKeyDown;
    if (runLeft > 0) {
      --runLeft;
      wParam = runKey;
      return true;
    }
    const uint32_t r = random.Below(10000);
    if (r < 4000) return false;  // no message waiting this frame
    if (r < 4003) {
      // A held zoom key: the repeats arrive one per frame.
      runKey = random.Below(2) ? kVkAdd : kVkSubtract;
      runLeft = 400 + static_cast<int>(random.Below(500));
      wParam = runKey;
      return true;
    }
    if (r < 5500) {
      wParam = kVkSpace;
      return true;
    }
    if (r < 7000) {
      wParam = kVkAdd;
      return true;
    }
    if (r < 8500) {
      wParam = kVkSubtract;
      return true;
    }
    if (r < 8520) {
      wParam = kVkEscape;
      return true;
    }
    if (r < 9700) {
      // Any other key code, the arrows and letters among them.
      do wParam = random.Below(2) ? random.Below(256) : random.Next();
      while (wParam == kVkTab || wParam == kVkEscape || wParam == kVkSpace || wParam == kVkAdd ||
             wParam == kVkSubtract);
      return true;
    }
    if (r < 9700 + static_cast<uint32_t>(tabsPer10000)) {
      tabSeed = static_cast<uint16_t>(random.Next());
      wParam = kVkTab;
      return true;
    }
    message = random.Below(2) ? kWmDestroy : random.Below(0x400);
    wParam = random.Next();
    return true;
  }
};

void Count(Figures& f, uint32_t message, uintptr_t wParam) {
  ++f.keys;
  if (message != kWmKeyDown) {
    ++f.otherMessages;
    return;
  }
  switch (wParam) {
    case kVkSpace: ++f.spaces; break;
    case kVkTab: ++f.tabs; break;
    case kVkAdd: ++f.zoomIns; break;
    case kVkSubtract: ++f.zoomOuts; break;
    case kVkEscape: ++f.escapes; break;
    default: ++f.unknownKeys; break;
  }
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "orbis-soak: FAIL: %s\n", what);
  std::exit(1);
}

Scene scene;
WorkerPool workers;

}  // namespace

void* operator new(size_t n) {
  NoteAllocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  long frames = 100000, session = 5000, tabsPer10000 = 5, threads = 3;
  unsigned long long seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames"))
      frames = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seed"))
      seed = std::strtoull(argv[i + 1], nullptr, 0);
    else if (!std::strcmp(argv[i], "--session"))
      session = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--tabs-per-10000"))
      tabsPer10000 = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--threads"))
      threads = std::atol(argv[i + 1]);
    else
      Fail("usage: orbis-soak [--frames N] [--seed S] [--session FRAMES] [--tabs-per-10000 K] [--threads N]");
  }
  if (frames < 1 || session < 1 || tabsPer10000 < 0 || tabsPer10000 > 300 || threads < 1 || threads > kMaxThreads)
    Fail("bad counts");

  if (threads > 1) {
    if (!StartWorkerPool(workers, static_cast<int>(threads))) Fail("the worker threads did not start");
    scene.workers = &workers;
  }
  PrepareScene(scene);
  KeyStream stream{{seed * 0x9E3779B97F4A7C15ull + 1}, 0, 0, tabsPer10000};
  Figures f;
  uint64_t checksum = 1469598103934665603ull;
  long rssAfterWarmUp = -1;
  const long warmUp = frames < 2000 ? frames / 2 : 1000;

#if ORBIS_SOAK_ASAN
  __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
#else
  const struct mallinfo2 heapAtStart = mallinfo2();
#endif
  countingOn = true;

  for (long n = 0; n < frames; ++n) {
    if (n > 0 && n % session == 0) scene.view = ViewSettings{};
    RenderFrame(scene);
    scene.frameCounter = (scene.frameCounter + 1) & 255;
    for (int i = 0; i < kScreenPixels; i += 97) checksum = (checksum ^ scene.colorBuffer.pixels[i]) * 1099511628211ull;
    ++f.frames;
    if (std::isinf(scene.view.scale)) ++f.infiniteFrames;
    // Zooming out ends at 2^-148 (twice the smallest subnormal), not at zero.
    if (scene.view.scale <= 2 * std::numeric_limits<float>::denorm_min()) ++f.tinyFrames;

    uint32_t message;
    uintptr_t wParam;
    if (stream.Next(message, wParam)) {
      Count(f, message, wParam);
      const MessageResult result = HandleWindowMessage(scene, message, wParam, ReadSeed);
      const bool quits = (message == kWmKeyDown && wParam == kVkEscape) || message == kWmDestroy;
      if ((result == MessageResult::kQuit) != quits) Fail("wrong quit decision");
      if (message == kWmKeyDown && result == MessageResult::kPassToDefault)
        Fail("a key-down went to the default handling");
    }
    if (scene.view.renderMode > 7 || scene.frameCounter > 255) Fail("state out of range");
    if (n + 1 == warmUp) rssAfterWarmUp = ResidentKilobytes();
  }

  countingOn = false;
  const long rssAtEnd = ResidentKilobytes();
  long heapGrowth = 0;
#if !ORBIS_SOAK_ASAN
  const struct mallinfo2 heapAtEnd = mallinfo2();
  heapGrowth = static_cast<long>(heapAtEnd.uordblks + heapAtEnd.hblkhd) -
               static_cast<long>(heapAtStart.uordblks + heapAtStart.hblkhd);
#endif
  std::printf(
      "frames %ld keys %ld (space %ld tab %ld zoom-in %ld zoom-out %ld esc %ld unknown %ld other %ld) "
      "frames at scale inf %ld at the floor 2^-148 %ld; allocations after start-up %ld, heap growth %ld B, "
      "RSS after warm-up %ld KB at end %ld KB; checksum %016llx\n",
      f.frames, f.keys, f.spaces, f.tabs, f.zoomIns, f.zoomOuts, f.escapes, f.unknownKeys, f.otherMessages,
      f.infiniteFrames, f.tinyFrames, allocationCount.load(), heapGrowth, rssAfterWarmUp, rssAtEnd,
      static_cast<unsigned long long>(checksum));
  StopWorkerPool(workers);
  if (allocationCount.load() != 0) Fail("memory was allocated after start-up");
  if (heapGrowth != 0) Fail("the heap grew after start-up");
  // Pages touched for the first time after the warm-up (a code path not
  // taken before) may add a little; a per-frame leak would add far more.
  if (rssAfterWarmUp > 0 && rssAtEnd - rssAfterWarmUp > 1024) Fail("resident memory grew");
  return 0;
}
