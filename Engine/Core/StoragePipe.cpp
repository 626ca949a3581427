/*
 * Runs queued tasks on one worker thread and replaces files by way of a temporary one. Launch
 * appends under Lock and wakes WorkerLoop, which runs each task with the lock released, so tasks
 * may launch others. The queue, the flags and the count are guarded by Lock, and the one condition
 * variable serves both the worker and those waiting for idle.
 */
#include "Core/StoragePipe.h"

#include <chrono>

#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/Threading.h"

FStoragePipe::FStoragePipe(FString InName) : Name(std::move(InName)) {}

FStoragePipe::~FStoragePipe() {
  {
    std::lock_guard Guard(Lock);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    bStopping = true;
  }
  Changed.notify_all();
  if (Worker.joinable()) Worker.join();
}

void FStoragePipe::Launch(std::function<void()> Task) {
  if (!Task) return;
  {
    std::lock_guard Guard(Lock);
    Queue.push_back(std::move(Task));
    ++NumLaunched;
    if (!Worker.joinable()) Worker = std::thread([this] { WorkerLoop(); });
  }
  // Wakes everyone, because a single wake-up could go to a WaitUntilIdle caller instead of the
  // worker.
  Changed.notify_all();
}

void FStoragePipe::LaunchThenGameThread(std::function<void()> Work, std::function<void()> OnGameThread) {
  Launch([Work = std::move(Work), Done = std::move(OnGameThread)]() mutable {
    if (Work) Work();
    if (Done) FGameThreadQueue::Get().Enqueue(std::move(Done));
  });
}

bool FStoragePipe::HasWork() const {
  std::lock_guard Guard(Lock);
  return bRunning || !Queue.empty();
}

bool FStoragePipe::WaitUntilIdle(double Seconds) const {
  std::unique_lock Guard(Lock);
  return Changed.wait_for(Guard, std::chrono::duration<double>(Seconds), [this] { return !bRunning && Queue.empty(); });
}

int64 FStoragePipe::GetNumLaunched() const {
  std::lock_guard Guard(Lock);
  return NumLaunched;
}

void FStoragePipe::WorkerLoop() {
  std::unique_lock Guard(Lock);
  while (true) {
    Changed.wait(Guard, [this] { return bStopping || !Queue.empty(); });
    if (Queue.empty()) return;  // stopping with nothing left
    std::function<void()> Task = std::move(Queue.front());
    Queue.pop_front();
    // Set before the lock is released: the queue may be empty by now, and HasWork must still
    // report the task.
    bRunning = true;
    Guard.unlock();
    Task();
    Task = nullptr;  // captured state goes before the pipe reports idle
    Guard.lock();
    bRunning = false;
    Changed.notify_all();
  }
}

namespace QD {
bool WriteFileAtomically(const FString& Path, const FString& Text) {
  IFileManager& FileManager = IFileManager::Get();
  const FString Directory = FPaths::GetPath(Path);
  if (!Directory.IsEmpty() && !FileManager.MakeDirectory(Directory, true)) return false;
  // The fresh GUID keeps two writers of the same Path from sharing a temporary file.
  const FString Temporary = Path + "." + FGuid::NewGuid().ToString() + AtomicWriteSuffix;
  // The flush comes before the move, so Path is not replaced by text that has yet to reach the
  // disk.
  const bool bWritten =
      FileManager.SaveFile(Temporary, reinterpret_cast<const uint8*>(Text.data()), static_cast<int64>(Text.size())) &&
      FileManager.Flush(Temporary);
  if (bWritten && FileManager.Move(Path, Temporary, /*bReplace=*/true)) return true;
  FileManager.Delete(Temporary, false, true, true);
  return false;
}
}  // namespace QD
