#include "base/worker_pool.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>

#include <cmath>
#endif

#include "base/stack_alignment.h"

namespace {

// A web page has threads only in its threaded build (which runs where the
// page is cross-origin isolated); the other build starts none.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

// Whether the caller polls for the workers even where the pool never does.
#if defined(__EMSCRIPTEN__)
constexpr bool kCallerPolls = true;
#else
constexpr bool kCallerPolls = false;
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
//
// WebAssembly has no pause instruction: a round there is one load, some
// nanoseconds, so it takes more rounds to poll as long.
#if defined(__EMSCRIPTEN__)
constexpr int kRoundsPerPause = 40;
#else
constexpr int kRoundsPerPause = 1;
#endif
constexpr int kSpinRounds = 1000 * kRoundsPerPause;
// A wait inside a task gives up the processor sooner.
constexpr int kAwaitSpinRounds = 250 * kRoundsPerPause;

#if defined(__EMSCRIPTEN_PTHREADS__)
constexpr double kYieldMilliseconds = 0.001;
#endif

// Lets another thread that is ready run on this processor.
void YieldToOtherThreads() {
#if defined(__EMSCRIPTEN_PTHREADS__)
  // A browser has no yield: a worker sleeps for a moment instead (timed
  // out, as nothing wakes it). The page's thread may not sleep.
  if (emscripten_is_main_browser_thread()) return;
  uint32_t unchanged = 0;
  emscripten_futex_wait(&unchanged, 0, kYieldMilliseconds);
#elif defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
  SwitchToThread();
#else
  sched_yield();
#endif
}

// Polls until done() holds: `pauseRounds` rounds that pause the processor,
// then rounds that give it to other threads.
template <class Done>
void PollUntil(const Done& done, int pauseRounds) {
  for (int round = 0; !done();) {
    if (round < pauseRounds) {
      PauseWhileWaiting();
      ++round;
    } else {
      YieldToOtherThreads();
    }
  }
}

// Sleeps while `word` holds `value`; may also return early. Wakes the
// threads asleep on `word`.
#if defined(__linux__)

// The kernel compares and sleeps in one step, and a wake-up takes no lock:
// no woken worker queues for a mutex behind the others.
void SleepWhile(WorkerPool& /*pool*/, std::atomic<uint32_t>& word, uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void WakeSleepers(WorkerPool& /*pool*/, std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, kMaxThreads, nullptr, nullptr, 0);
}

#elif defined(__EMSCRIPTEN_PTHREADS__)

// The browser's Atomics.wait and Atomics.notify, as a futex. Only the
// workers sleep: the caller is the page's thread, where browsers refuse a
// wait, so there it always polls (kCallerPolls).
void SleepWhile(WorkerPool& /*pool*/, std::atomic<uint32_t>& word, uint32_t value) {
  emscripten_futex_wait(&word, value, INFINITY);
}

void WakeSleepers(WorkerPool& /*pool*/, std::atomic<uint32_t>& word) { emscripten_futex_wake(&word, kMaxThreads); }

#else

#if defined(_WIN32)

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));
using Condition = void*;

SRWLOCK* LockOf(WorkerPool& pool) { return reinterpret_cast<SRWLOCK*>(&pool.lock); }
CONDITION_VARIABLE* ConditionOf(void*& slot) { return reinterpret_cast<CONDITION_VARIABLE*>(&slot); }

void Lock(WorkerPool& pool) { AcquireSRWLockExclusive(LockOf(pool)); }
void Unlock(WorkerPool& pool) { ReleaseSRWLockExclusive(LockOf(pool)); }
void WakeAll(Condition& condition) { WakeAllConditionVariable(ConditionOf(condition)); }
void WaitLocked(WorkerPool& pool, Condition& condition) {
  SleepConditionVariableSRW(ConditionOf(condition), LockOf(pool), INFINITE, 0);
}

#else

using Condition = pthread_cond_t;

void Lock(WorkerPool& pool) { pthread_mutex_lock(&pool.lock); }
void Unlock(WorkerPool& pool) { pthread_mutex_unlock(&pool.lock); }
void WakeAll(Condition& condition) { pthread_cond_broadcast(&condition); }
void WaitLocked(WorkerPool& pool, Condition& condition) { pthread_cond_wait(&condition, &pool.lock); }

#endif

// The workers share one condition: a wake-up wakes them all, and each one
// not meant looks at its own word and sleeps again.
Condition& ConditionFor(WorkerPool& pool, const std::atomic<uint32_t>& word) {
  return &word == &pool.finished ? pool.done : pool.wake;
}

void SleepWhile(WorkerPool& pool, std::atomic<uint32_t>& word, uint32_t value) {
  Lock(pool);
  if (word.load(std::memory_order_acquire) == value) WaitLocked(pool, ConditionFor(pool, word));
  Unlock(pool);
}

void WakeSleepers(WorkerPool& pool, std::atomic<uint32_t>& word) {
  Lock(pool);
  WakeAll(ConditionFor(pool, word));
  Unlock(pool);
}

#endif

// Wake-ups spread in a tree: worker w (the caller is 0), once it has seen a
// new task, wakes workers 2w + 1 and 2w + 2 if they sleep. The caller makes
// at most two wake-ups, not one for every worker, before it takes its share.
void WakeChildren(WorkerPool& pool, int worker) {
  for (int child = 2 * worker + 1; child <= 2 * worker + 2 && child < pool.threadCount; ++child) {
    std::atomic<uint32_t>& asleep = pool.seats[child - 1].asleep;
    if (asleep.exchange(0, std::memory_order_seq_cst) != 0) WakeSleepers(pool, asleep);
  }
}

// The next generation after `seen`. The sleeper marks itself asleep before
// it looks at the generation for the last time, and its waker clears the
// mark after it has seen the new one (all in one total order): either the
// sleeper sees the new task or the waker sees the mark. A wake-up meant for
// an earlier task finds the generation unchanged and the worker sleeps again.
uint32_t WaitForTask(WorkerPool& pool, int worker, uint32_t seen) {
  for (int i = 0; i < pool.spinRounds; ++i) {
    const uint32_t now = pool.generation.load(std::memory_order_acquire);
    if (now != seen) return now;
    PauseWhileWaiting();
  }
  std::atomic<uint32_t>& asleep = pool.seats[worker - 1].asleep;
  for (;;) {
    asleep.store(1, std::memory_order_seq_cst);
    const uint32_t now = pool.generation.load(std::memory_order_seq_cst);
    if (now != seen) {
      // Awake after all: a mark left set would cost the waker a system
      // call for the next task, though this worker may be polling then.
      asleep.store(0, std::memory_order_relaxed);
      return now;
    }
    while (asleep.load(std::memory_order_acquire) != 0) SleepWhile(pool, asleep, 1);
  }
}

// The joining word: which task (the generation's low bits, enough that no
// worker lags that many tasks behind), whether it is closed, and how many
// workers took it.
constexpr uint32_t kJoinedMask = 0x7f;
constexpr uint32_t kTaskClosed = 0x80;
constexpr int kSequenceShift = 8;
static_assert(kMaxThreads - 1 <= static_cast<int>(kJoinedMask));
constexpr uint32_t kAwaitedUnknown = UINT32_MAX;

uint32_t OpenTaskWord(uint32_t generation) { return generation << kSequenceShift; }

// Takes up task `generation` if it is still the current one and open. A
// worker that took it reads the task and context, and the caller writes
// them for the next task only once every worker that took this one is done.
bool JoinTask(WorkerPool& pool, uint32_t generation) {
  const uint32_t open = OpenTaskWord(generation);
  uint32_t word = pool.joining.load(std::memory_order_acquire);
  while ((word & ~kJoinedMask) == open)
    if (pool.joining.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) return true;
  return false;
}

// Posts the task set in the pool; `awaited` is the number of workers the
// caller will wait for, or kAwaitedUnknown until it closes the task.
void PostTask(WorkerPool& pool, WorkerTask task, void* context, uint32_t awaited) {
  pool.task = task;
  pool.context = context;
  pool.finished.store(0, std::memory_order_relaxed);
  pool.awaited.store(awaited, std::memory_order_relaxed);
  pool.joining.store(OpenTaskWord(pool.generation.load(std::memory_order_relaxed) + 1), std::memory_order_relaxed);
  pool.generation.fetch_add(1, std::memory_order_seq_cst);
  WakeChildren(pool, 0);
}

void RunWorker(WorkerPool& pool, int worker) {
  LoadFloatControls(pool);
  uint32_t seen = 0;
  for (;;) {
    seen = WaitForTask(pool, worker, seen);
    // Woken for a task already closed, the children still wake: a worker
    // that slept through it is then polling when the next one comes.
    WakeChildren(pool, worker);
    if (!JoinTask(pool, seen)) continue;
    // The last task, which every worker takes, ends the thread. (A flag
    // beside the generation would not do: a worker behind by a task could
    // see it before the new generation and wake no child for that.)
    if (pool.task == nullptr) return;
    pool.task(pool.context, worker, pool.threadCount);
    // Only a caller that sleeps (where the pool never polls) needs waking.
    // It may learn how many it awaits after this worker is done, and then
    // sees the count itself.
    const uint32_t done = pool.finished.fetch_add(1, std::memory_order_seq_cst) + 1;
    if (pool.spinRounds == 0 && done == pool.awaited.load(std::memory_order_seq_cst)) WakeSleepers(pool, pool.finished);
  }
}

// The workers still at it are running (or were just woken), so the caller
// polls, giving up its processor after a while, rather than sleeping and
// being woken late; it sleeps only where the pool never polls.
void WaitForWorkers(WorkerPool& pool) {
  const uint32_t awaited = pool.awaited.load(std::memory_order_relaxed);
  if (pool.spinRounds > 0 || kCallerPolls) {
    PollUntil([&pool, awaited] { return pool.finished.load(std::memory_order_acquire) == awaited; }, pool.spinRounds);
    return;
  }
  for (uint32_t done; (done = pool.finished.load(std::memory_order_seq_cst)) != awaited;)
    SleepWhile(pool, pool.finished, done);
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
  seat.pool = &pool;
  seat.worker = worker;
  seat.asleep.store(0, std::memory_order_relaxed);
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
  pool.joining.store(OpenTaskWord(0) | kTaskClosed, std::memory_order_relaxed);
  pool.finished.store(0, std::memory_order_relaxed);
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
  PostTask(pool, nullptr, nullptr, static_cast<uint32_t>(pool.threadCount - 1));
  for (int worker = 1; worker < pool.threadCount; ++worker) JoinThread(pool, worker);
  pool.threadCount = 1;
}

void RunOnWorkers(WorkerPool& pool, WorkerTask task, void* context) {
  if (pool.threadCount == 1) {
    task(context, 0, 1);
    return;
  }
  PostTask(pool, task, context, static_cast<uint32_t>(pool.threadCount - 1));
  task(context, 0, pool.threadCount);
  WaitForWorkers(pool);
}

void RunOnJoiningWorkers(WorkerPool& pool, WorkerTask task, void* context) {
  if (pool.threadCount == 1) {
    task(context, 0, 1);
    return;
  }
  PostTask(pool, task, context, kAwaitedUnknown);
  task(context, 0, pool.threadCount);
  const uint32_t joined = pool.joining.fetch_or(kTaskClosed, std::memory_order_acq_rel) & kJoinedMask;
  pool.awaited.store(joined, std::memory_order_seq_cst);
  WaitForWorkers(pool);
}

void AwaitCount(const std::atomic<int>& count, int target) {
  PollUntil([&count, target] { return count.load(std::memory_order_acquire) >= target; }, kAwaitSpinRounds);
}

int AvailableProcessorCount() {
  int count = 1;
#if defined(__EMSCRIPTEN_PTHREADS__)
  count = emscripten_num_logical_cores();  // navigator.hardwareConcurrency
#elif defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) count = __builtin_popcountll(process);
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
  return count < 1 ? 1 : count > kMaxThreads ? kMaxThreads : count;
}
