#pragma once
// Storage pipes: named lanes of background file work. A pipe runs its tasks one at a time, in
// launch order, on a worker thread of its own, so that a write and a later read of the same
// folder never overlap; the game thread only launches tasks and takes their results back
// through the game-thread queue (Threading.h). Also the atomic whole-file write that such
// tasks share.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Core/CoreTypes.h"
#include "Core/String.h"

class FStoragePipe {
 public:
  explicit FStoragePipe(FString InName);
  // Runs what is still queued, then joins the worker.
  ~FStoragePipe();
  FStoragePipe(const FStoragePipe&) = delete;
  FStoragePipe& operator=(const FStoragePipe&) = delete;

  const FString& GetName() const { return Name; }

  // Any thread. The worker starts with the first task.
  void Launch(std::function<void()> Task);
  // Launches Work on the pipe; OnGameThread then runs on the game thread (at its next pump).
  void LaunchThenGameThread(std::function<void()> Work, std::function<void()> OnGameThread);

  // True while a task is queued or running.
  bool HasWork() const;
  // Blocks until no task is queued or running; false when Seconds passed first.
  bool WaitUntilIdle(double Seconds) const;
  // Tasks launched so far.
  int64 GetNumLaunched() const;

 private:
  void WorkerLoop();

  FString Name;
  mutable std::mutex Lock;
  mutable std::condition_variable Changed;
  std::deque<std::function<void()>> Queue;
  std::thread Worker;
  bool bRunning = false;  // a task is running now
  bool bStopping = false;
  int64 NumLaunched = 0;
};

namespace QD {
// Writes Text (UTF-8 without a byte-order mark) so that readers see either the old or the new
// complete file: the text goes to Path + "." + 32 hex digits + ".tmp" beside it, is flushed to
// the disk, and the temporary file is renamed onto Path. Creates missing folders. On failure
// the temporary file is removed and Path is left as it was. Any thread.
bool WriteFileAtomically(const FString& Path, const FString& Text);
// The temporary name WriteFileAtomically uses for Path ends with this.
inline constexpr const char* AtomicWriteSuffix = ".tmp";
}  // namespace QD
