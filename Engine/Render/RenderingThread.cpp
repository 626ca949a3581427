/*
 * Callers add named commands to a mutex-guarded queue, and a flush drains it on the calling
 * thread, keeping the latest 512 names.
 */
#include "Render/RenderingThread.h"

#include <deque>
#include <mutex>

namespace {
struct FQueued {
  FString Name;
  std::function<void(FRHICommandListImmediate&)> Command;
};
std::mutex GQueueLock;
std::deque<FQueued> GQueue;
TArray<FString> GExecuted;
thread_local bool GInRenderingThread = false;
constexpr std::size_t MaxExecutedNames = 512;
}  // namespace

namespace RenderingThread {
void EnqueueRenderCommand(const char* Name, std::function<void(FRHICommandListImmediate&)> Command) {
  std::lock_guard Guard(GQueueLock);
  GQueue.push_back({FString(Name ? Name : ""), std::move(Command)});
}

void FlushRenderingCommands() {
  // Restored at the end, so a flush nested inside a command leaves the outer one still marked as
  // the render thread.
  const bool bWasInRenderingThread = GInRenderingThread;
  GInRenderingThread = true;
  FRHICommandListImmediate CommandList;
  while (true) {
    FQueued Next;
    {
      // The lock covers only the pop: a command may itself enqueue, and this mutex is not
      // recursive.
      std::lock_guard Guard(GQueueLock);
      if (GQueue.empty()) break;
      Next = std::move(GQueue.front());
      GQueue.pop_front();
    }
    // An empty command is skipped, but its name is still recorded.
    if (Next.Command) Next.Command(CommandList);
    if (GExecuted.size() >= MaxExecutedNames) GExecuted.erase(GExecuted.begin());
    GExecuted.push_back(std::move(Next.Name));
  }
  GInRenderingThread = bWasInRenderingThread;
}

bool IsInRenderingThread() { return GInRenderingThread; }
int32 GetNumQueuedCommands() {
  std::lock_guard Guard(GQueueLock);
  return static_cast<int32>(GQueue.size());
}
const TArray<FString>& GetExecutedCommandNames() { return GExecuted; }
void ClearExecutedCommandNames() { GExecuted.clear(); }
}  // namespace RenderingThread
