#pragma once
// ParallelFor: runs Body(Index) for every index below Num, split into batches over the process
// pool; the calling thread takes batches too, so a call made from a worker never waits on work
// that nobody runs. Returns once every index has run. Iterations must be independent: each
// writes only its own slot of a result sized beforehand.

#include <functional>

#include "Core/CoreTypes.h"

enum class EParallelForFlags : uint8 { None = 0, ForceSingleThread = 1 };

// The name the batches run under (what a profiler shows).
inline constexpr const char* ParallelForTaskName = "ParallelFor Task";

void ParallelFor(int32 Num, const std::function<void(int32)>& Body, EParallelForFlags Flags = EParallelForFlags::None);
void ParallelFor(int32 Num, const std::function<void(int32)>& Body, bool bForceSingleThread);

namespace QD {
// The number of worker threads the process pool is created with. Takes effect only before the
// pool's first use (start-up, from the command line); false afterwards. 0 restores the default
// (one per core but one, at least two).
bool SetWorkerThreadCount(int32 NumThreads);
// The pool's thread count (creates the pool).
int32 GetWorkerThreadCount();
}  // namespace QD
