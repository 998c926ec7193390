#pragma once
// Where a frame's time goes, by kind of piece and by worker: a build with
// ORBIS_PIECE_TIMES on (cmake -DORBIS_PIECE_TIMES=ON, off by default) reads
// the time-stamp counter around each step of render/frame.cpp and prints a
// table of milliseconds per frame per worker when the program ends. Off, every
// call here compiles to nothing.
#include <cstdint>

#include "base/worker_pool.h"

#ifdef ORBIS_PIECE_TIMES
inline constexpr bool kPieceTimes = true;
#else
inline constexpr bool kPieceTimes = false;
#endif

enum class PieceStep : uint8_t {
  kStart,        // the frame's start to a worker's first claim: waking it
  kClaims,       // taking a piece from the shared counter
  kVertices,     // TransformVertices
  kVertexWaits,  // a face piece waiting for its vertex pieces
  kFaceRows,     // FindFaceRows without its waits
  kFaceWaits,    // a band waiting for a face piece
  kClears,       // ClearRows
  kGathering,    // GatherFacesInBand and GatherFaceColors
  kFillers,      // the fillers, their corner inputs and the depth pass
  kIdleAtEnd,    // a worker's last piece to the frame's end
  kStepCount
};

#ifdef ORBIS_PIECE_TIMES
uint64_t ReadPieceClock();
// Adds the time since `since` to the worker's step and gives the time now.
uint64_t AddPieceTime(int worker, PieceStep step, uint64_t since);
// A worker's end (its last claim), then the frame's start and end.
void NoteWorkerEnd(int worker, uint64_t end);
void NotePieceFrame(uint64_t start, uint64_t end, int threadCount);
#else
inline uint64_t ReadPieceClock() { return 0; }
inline uint64_t AddPieceTime(int, PieceStep, uint64_t) { return 0; }
inline void NoteWorkerEnd(int, uint64_t) {}
inline void NotePieceFrame(uint64_t, uint64_t, int) {}
#endif

// A worker's clock: each lap adds the time since the last to a step.
struct PieceClock {
  int worker;
  uint64_t at;
};
inline void LapPieceClock(PieceClock& clock, PieceStep step) {
  if constexpr (kPieceTimes) clock.at = AddPieceTime(clock.worker, step, clock.at);
}
