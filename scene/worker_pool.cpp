#include "scene/worker_pool.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include "scene/stack_alignment.h"

namespace {

// A web page has one thread: there the pool starts none.
#if defined(__EMSCRIPTEN__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

// What a worker must compute like: the x87 and SSE controls of a thread.
void SaveFloatControls(WorkerPool& pool) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fnstcw %0" : "=m"(pool.x87Control));
  pool.sseControl = _mm_getcsr();
#else
  (void)pool;
#endif
}

void LoadFloatControls(const WorkerPool& pool) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fldcw %0" : : "m"(pool.x87Control));
  _mm_setcsr(pool.sseControl);
#else
  (void)pool;
#endif
}

// About 3 to 50 microseconds of polling, by processor, before a worker (or
// the caller waiting for the workers) goes to sleep: a frame is one task, so
// only the next frame's task can follow this closely. A pool with more
// threads than processors does not poll: there the poller would hold up a
// thread that has work.
constexpr int kSpinRounds = 1000;
// A wait inside a task gives up the processor sooner.
constexpr int kAwaitSpinRounds = 250;

// Lets another thread that is ready run on this processor.
void YieldToOtherThreads() {
#if defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
  SwitchToThread();
#else
  sched_yield();
#endif
}

#if defined(_WIN32)

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

SRWLOCK* LockOf(WorkerPool& pool) { return reinterpret_cast<SRWLOCK*>(&pool.lock); }
CONDITION_VARIABLE* ConditionOf(void*& slot) { return reinterpret_cast<CONDITION_VARIABLE*>(&slot); }

void Lock(WorkerPool& pool) { AcquireSRWLockExclusive(LockOf(pool)); }
void Unlock(WorkerPool& pool) { ReleaseSRWLockExclusive(LockOf(pool)); }
void WakeWaiting(void*& condition) { WakeAllConditionVariable(ConditionOf(condition)); }
void WaitLocked(WorkerPool& pool, void*& condition) {
  SleepConditionVariableSRW(ConditionOf(condition), LockOf(pool), INFINITE, 0);
}

#else

void Lock(WorkerPool& pool) { pthread_mutex_lock(&pool.lock); }
void Unlock(WorkerPool& pool) { pthread_mutex_unlock(&pool.lock); }
void WakeWaiting(pthread_cond_t& condition) { pthread_cond_broadcast(&condition); }
void WaitLocked(WorkerPool& pool, pthread_cond_t& condition) { pthread_cond_wait(&condition, &pool.lock); }

#endif

// The next generation after `seen`.
uint32_t WaitForTask(WorkerPool& pool, uint32_t seen) {
  for (int i = 0; i < pool.spinRounds; ++i) {
    const uint32_t now = pool.generation.load(std::memory_order_acquire);
    if (now != seen) return now;
    PauseWhileWaiting();
  }
  Lock(pool);
  uint32_t now;
  while ((now = pool.generation.load(std::memory_order_acquire)) == seen) WaitLocked(pool, pool.wake);
  Unlock(pool);
  return now;
}

void RunWorker(WorkerPool& pool, int worker) {
  LoadFloatControls(pool);
  uint32_t seen = 0;
  for (;;) {
    seen = WaitForTask(pool, seen);
    if (pool.stopping.load(std::memory_order_acquire)) return;
    pool.task(pool.context, worker, pool.threadCount);
    if (pool.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Lock(pool);
      WakeWaiting(pool.done);
      Unlock(pool);
    }
  }
}

// The workers still at it are running (or were just woken), so the caller
// polls, giving up its processor after a while, rather than sleeping and
// being woken late; it sleeps only where the pool never polls.
void WaitForWorkers(WorkerPool& pool) {
  for (int i = 0; pool.spinRounds > 0; ++i) {
    if (pool.unfinished.load(std::memory_order_acquire) == 0) return;
    if (i < pool.spinRounds) {
      PauseWhileWaiting();
    } else {
      YieldToOtherThreads();
    }
  }
  Lock(pool);
  while (pool.unfinished.load(std::memory_order_acquire) != 0) WaitLocked(pool, pool.done);
  Unlock(pool);
}

#if defined(_WIN32)
ORBIS_ALIGN_STACK_ON_ENTRY DWORD WINAPI WorkerEntry(void* parameter) {
#else
void* WorkerEntry(void* parameter) {
#endif
  const WorkerSeat& seat = *static_cast<const WorkerSeat*>(parameter);
  RunWorker(*seat.pool, seat.worker);
  return 0;
}

// False if the system would not start the thread.
bool StartThread(WorkerPool& pool, int worker) {
  if (!kHasThreads) return false;
  WorkerSeat& seat = pool.seats[worker - 1];
  seat = {&pool, worker};
#if defined(_WIN32)
  pool.threads[worker - 1] = CreateThread(nullptr, 0, WorkerEntry, &seat, 0, nullptr);
  return pool.threads[worker - 1] != nullptr;
#else
  return pthread_create(&pool.threads[worker - 1], nullptr, WorkerEntry, &seat) == 0;
#endif
}

void JoinThread(WorkerPool& pool, int worker) {
#if defined(_WIN32)
  WaitForSingleObject(pool.threads[worker - 1], INFINITE);
  CloseHandle(pool.threads[worker - 1]);
  pool.threads[worker - 1] = nullptr;
#else
  pthread_join(pool.threads[worker - 1], nullptr);
#endif
}

}  // namespace

bool StartWorkerPool(WorkerPool& pool, int threadCount) {
  const int wanted = threadCount < 1 ? 1 : threadCount > kMaxThreads ? kMaxThreads : threadCount;
  pool.generation.store(0, std::memory_order_relaxed);
  pool.unfinished.store(0, std::memory_order_relaxed);
  pool.stopping.store(false, std::memory_order_relaxed);
  pool.threadCount = 1;
  pool.spinRounds = wanted > AvailableProcessorCount() ? 0 : kSpinRounds;
  SaveFloatControls(pool);
  for (int worker = 1; worker < wanted; ++worker) {
    if (!StartThread(pool, worker)) return false;
    pool.threadCount = worker + 1;
  }
  return true;
}

void StopWorkerPool(WorkerPool& pool) {
  if (pool.threadCount == 1) return;
  Lock(pool);
  pool.stopping.store(true, std::memory_order_release);
  pool.generation.fetch_add(1, std::memory_order_release);
  WakeWaiting(pool.wake);
  Unlock(pool);
  for (int worker = 1; worker < pool.threadCount; ++worker) JoinThread(pool, worker);
  pool.threadCount = 1;
}

void RunOnWorkers(WorkerPool& pool, WorkerTask task, void* context) {
  if (pool.threadCount == 1) {
    task(context, 0, 1);
    return;
  }
  pool.task = task;
  pool.context = context;
  pool.unfinished.store(pool.threadCount - 1, std::memory_order_relaxed);
  Lock(pool);
  pool.generation.fetch_add(1, std::memory_order_release);
  WakeWaiting(pool.wake);
  Unlock(pool);
  task(context, 0, pool.threadCount);
  WaitForWorkers(pool);
}

void AwaitCount(const std::atomic<int>& count, int target) {
  for (int round = 0; count.load(std::memory_order_acquire) < target; ++round) {
    if (round < kAwaitSpinRounds) {
      PauseWhileWaiting();
    } else {
      YieldToOtherThreads();
    }
  }
}

int AvailableProcessorCount() {
  int count = 1;
#if defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) count = __builtin_popcountll(process);
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
  return count < 1 ? 1 : count > kMaxThreads ? kMaxThreads : count;
}
