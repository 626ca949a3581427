/*
 * Splits an index range into batches that the calling thread and pool workers claim from one
 * shared atomic counter until it runs out. The caller fills the shared state, queues helpers on
 * GThreadPool, runs batches itself, then sleeps until the count of finished batches reaches the
 * total. Forced single-threaded calls, one index or a pool of at most one worker take a plain loop
 * instead.
 */
#include "Core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "Core/Threading.h"

namespace {
struct FParallelForState {
  std::function<void(int32)> Body;
  int32 Num = 0;
  int32 BatchSize = 1;
  std::atomic<int32> NextBatch{0};
  std::atomic<int32> BatchesDone{0};
  int32 NumBatches = 0;
  std::mutex Lock;
  std::condition_variable Finished;

  // Runs batches until none are left.
  void RunBatches() {
    for (;;) {
      const int32 Batch = NextBatch.fetch_add(1, std::memory_order_relaxed);
      if (Batch >= NumBatches) return;
      const int32 First = Batch * BatchSize;
      const int32 Last = std::min(Num, First + BatchSize);
      for (int32 Index = First; Index < Last; ++Index) Body(Index);
      if (BatchesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == NumBatches) {
        // Holding the lock keeps this notification from falling between the caller's check of
        // BatchesDone and its going to sleep, where it would be lost.
        std::lock_guard Guard(Lock);
        Finished.notify_all();
      }
    }
  }
};
}  // namespace

void ParallelFor(int32 Num, const std::function<void(int32)>& Body, EParallelForFlags Flags) {
  if (Num <= 0 || !Body) return;
  const int32 Workers = QD::GetWorkerThreadCount();
  if (Flags == EParallelForFlags::ForceSingleThread || Num == 1 || Workers <= 1) {
    for (int32 Index = 0; Index < Num; ++Index) Body(Index);
    return;
  }
  // Shared ownership, because a helper may start after the caller has returned; it finds no batch
  // left but still reads these counters.
  auto State = std::make_shared<FParallelForState>();
  State->Body = Body;
  State->Num = Num;
  // A few batches per thread, so that uneven iterations still spread.
  const int32 Threads = Workers + 1;
  State->NumBatches = std::min(Num, Threads * 4);
  State->BatchSize = (Num + State->NumBatches - 1) / State->NumBatches;
  // Rounding the size up can lower the count: 100 indices and 7 workers give 32 batches, then size
  // 4, then 25 batches.
  State->NumBatches = (Num + State->BatchSize - 1) / State->BatchSize;
  const int32 Helpers = std::min(Workers, State->NumBatches - 1);
  for (int32 Helper = 0; Helper < Helpers; ++Helper) {
    GThreadPool->AddQueuedWork([State] { State->RunBatches(); }, EQueuedWorkPriority::High);
  }
  State->RunBatches();
  std::unique_lock Guard(State->Lock);
  State->Finished.wait(Guard, [&] { return State->BatchesDone.load(std::memory_order_acquire) == State->NumBatches; });
}

void ParallelFor(int32 Num, const std::function<void(int32)>& Body, bool bForceSingleThread) {
  ParallelFor(Num, Body, bForceSingleThread ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
}

namespace QD {
int32 GetWorkerThreadCount() { return GThreadPool->GetNumThreads(); }
}  // namespace QD
