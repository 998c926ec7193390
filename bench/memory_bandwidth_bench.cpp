// What this machine's memory moves on 1, 2, 8 and 15 threads: a read, a
// write and a copy of arrays past the caches (256 MiB each) and of arrays the
// size of the million-face sphere's frame data (16 MiB, inside the last
// level), each thread sweeping its own share. The frame's bytes per piece are
// set against these rates in docs/performance.md. The loops are plain
// loads and stores, as the frame's are: the library's copy and fill take
// other ways (stores that pass the caches) past some size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "base/worker_pool.h"

namespace {

constexpr size_t kLargeWords = size_t{256} << 20 >> 3;

struct Arrays {
  std::unique_ptr<uint64_t[]> from{new uint64_t[kLargeWords]};
  std::unique_ptr<uint64_t[]> to{new uint64_t[kLargeWords]};
  Arrays() {
    for (size_t i = 0; i < kLargeWords; ++i) from[i] = to[i] = i;
  }
};

enum class Sweep { kRead, kWrite, kCopy };

// One sweep of `words` words, shared among the pool's workers as a frame's
// work is; a sweep's time is the wall clock from the first worker's start
// to the last one's end.
struct SweepWork {
  Arrays* arrays;
  size_t words;
  Sweep sweep;
  uint64_t round;
  uint64_t sums[kMaxThreads * 8];  // by worker, a line apart
};

// Four sums, so that the adds do not wait on each other.
uint64_t SumWords(const uint64_t* words, size_t first, size_t end) {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  for (size_t i = first; i + 4 <= end; i += 4) {
    a += words[i];
    b += words[i + 1];
    c += words[i + 2];
    d += words[i + 3];
  }
  return a + b + c + d;
}

// The added one keeps the compiler from calling the library's copy or fill.
void SweepShare(void* context, int worker, int threadCount) {
  SweepWork& work = *static_cast<SweepWork*>(context);
  const size_t per = work.words / static_cast<size_t>(threadCount);
  const size_t first = per * static_cast<size_t>(worker), end = first + per;
  const uint64_t* const from = work.arrays->from.get();
  uint64_t* const to = work.arrays->to.get();
  if (work.sweep == Sweep::kRead) work.sums[worker * 8] = SumWords(from, first, end);
  if (work.sweep == Sweep::kWrite)
    for (size_t i = first; i < end; ++i) to[i] = work.round + i;
  if (work.sweep == Sweep::kCopy)
    for (size_t i = first; i < end; ++i) to[i] = from[i] + 1;
}

// range(0): the array's size in MiB, range(1): threads; bytes counted as
// read plus written.
template <Sweep kSweep>
void BM_Memory(benchmark::State& state) {
  static Arrays arrays;  // made once, kept to the end
  const int threadCount = static_cast<int>(state.range(1));
  WorkerPool pool;
  StartWorkerPool(pool, threadCount);
  SweepWork work{&arrays, static_cast<size_t>(state.range(0)) << 20 >> 3, kSweep, 0, {}};
  for (auto _ : state) {
    ++work.round;
    RunOnWorkers(pool, SweepShare, &work);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(work.sums[0]);
  state.counters["threads"] = pool.threadCount;
  StopWorkerPool(pool);
  const auto bytes = static_cast<int64_t>(work.words * sizeof(uint64_t));
  state.SetBytesProcessed(state.iterations() * bytes * (kSweep == Sweep::kCopy ? 2 : 1));
}

void EachSizeAndThreadCount(benchmark::internal::Benchmark* b) {
  b->ArgNames({"MiB", "threads"})->ArgsProduct({{256, 16}, {1, 2, 8, 15}})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Memory<Sweep::kRead>)->Name("BM_MemoryRead")->Apply(EachSizeAndThreadCount);
BENCHMARK(BM_Memory<Sweep::kWrite>)->Name("BM_MemoryWrite")->Apply(EachSizeAndThreadCount);
BENCHMARK(BM_Memory<Sweep::kCopy>)->Name("BM_MemoryCopy")->Apply(EachSizeAndThreadCount);

}  // namespace
