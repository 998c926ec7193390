#pragma once
// Worker threads that live as long as the program. The caller of
// RunOnWorkers is worker 0 and takes its share of the work; the others wait
// for the next task, spinning a little first (in a run of frames the next
// task follows within microseconds) and then sleeping, so an idle window
// burns no core.
// Nothing is allocated and no lock is taken while a task runs. The record
// needs no destructor: a program may exit with its workers asleep.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <pthread.h>
#endif

constexpr int kMaxThreads = 64;

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

// One round of a wait that polls: tells the processor so.
inline void PauseWhileWaiting() {
#if defined(__i386__) || defined(__x86_64__)
  _mm_pause();
#elif defined(__aarch64__)
  __asm__ volatile("yield");
#endif
}

// Asks for the cache line at `p` to be owned by this core, about to be
// written. A line that other workers read in the last frame is shared by
// their caches; a store to it waits until they have dropped it, and a run
// of such stores stalls on them one after another (on 15 threads that
// doubled the time of a frame's vertex pass). Asked for some way ahead, the
// waits overlap. 64-bit x86 processors without the PREFETCHW hint run it as
// a no-op; the 32-bit builds keep to the plain prefetch of their SSE
// baseline, since the oldest processors they start on may not know it.
inline void PrefetchToWrite(const void* p) {
#if defined(__x86_64__)
  __asm__("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

// The same for every line of `bytes` bytes from `begin`: the head of a
// sweep, which no element before it asked for.
inline void PrefetchLinesToWrite(const void* begin, size_t bytes) {
  for (size_t at = 0; at < bytes; at += 64) PrefetchToWrite(static_cast<const char*>(begin) + at);
}

// Waits, polling, until `count` reaches `target`; what was written before
// the additions that got it there is then visible. For waits of microseconds
// inside a task: past a few, the thread gives its processor to others.
void AwaitCount(const std::atomic<int>& count, int target);

// A task runs once on every worker, worker = 0 .. threadCount - 1.
using WorkerTask = void (*)(void* context, int worker, int threadCount);

struct WorkerPool;

// What a worker's thread is started with, and where it sleeps: `asleep` is
// 1 while it sleeps (or is about to) until the next task. On a line of its
// own, as the worker and the one that wakes it are the only ones to touch it.
struct alignas(64) WorkerSeat {
  WorkerPool* pool;
  int worker;
  std::atomic<uint32_t> asleep{0};
};

struct WorkerPool {
  int threadCount = 1;
  int spinRounds = 0;  // polls before a wait sleeps
  WorkerTask task = nullptr;
  void* context = nullptr;
  std::atomic<uint32_t> generation{0};  // one more for every task posted
  // The current task's low 24 bits of generation, a bit set once it takes
  // no more workers (kTaskClosed) and the workers that took it (the low 7).
  std::atomic<uint32_t> joining{0};
  std::atomic<uint32_t> finished{0};  // workers 1.. done with the current task
  std::atomic<uint32_t> awaited{0};   // how many the caller waits for, once it knows
  // The starting thread's floating-point controls, which every worker takes
  // on (the Windows program sets x87 extended precision on its main thread).
  uint16_t x87Control = 0;
  uint32_t sseControl = 0;
  // Where the system has no futex, a sleep is a wait on a condition under
  // the lock: `wake` for the workers, `done` for the caller.
#if defined(_WIN32)
  // HANDLE, SRWLOCK and CONDITION_VARIABLE, each one pointer wide.
  void* threads[kMaxThreads - 1] = {};
  WorkerSeat seats[kMaxThreads - 1] = {};
  void* lock = nullptr;
  void* wake = nullptr;
  void* done = nullptr;
#else
  pthread_t threads[kMaxThreads - 1] = {};
  WorkerSeat seats[kMaxThreads - 1] = {};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
  pthread_cond_t done = PTHREAD_COND_INITIALIZER;
#endif
};

// Starts threadCount - 1 threads (threadCount is clamped to 1 .. kMaxThreads).
// False if the system refused one; the pool then runs on the threads it got.
bool StartWorkerPool(WorkerPool& pool, int threadCount);

// Wakes every worker, ends their threads and waits for them.
void StopWorkerPool(WorkerPool& pool);

// Runs task(context, w, threadCount) on every worker w and returns when all
// have finished; what they wrote is then visible to the caller.
void RunOnWorkers(WorkerPool& pool, WorkerTask task, void* context);

// The same for a task whose work its runs claim piece by piece, so that once
// the caller's run has returned nothing is left: it runs on the caller and
// on each worker that takes it up before then, and returns when those have
// finished. A worker that wakes later passes it by, so a frame waits for no
// worker that the system has been slow to wake or to give a processor.
void RunOnJoiningWorkers(WorkerPool& pool, WorkerTask task, void* context);

// The processors this process may run on (its affinity mask), 1 .. kMaxThreads.
int AvailableProcessorCount();

// Items first..end-1 of `count` that worker w of n takes in an even split.
struct WorkRange {
  int first;
  int end;
};
inline WorkRange ShareOf(int count, int worker, int threadCount) {
  const int64_t first = int64_t{count} * worker / threadCount;
  const int64_t end = int64_t{count} * (worker + 1) / threadCount;
  return {static_cast<int>(first), static_cast<int>(end)};
}
