#pragma once
// Render commands: game code hands work to the render side by named commands that run in the
// order they were enqueued. Headless there is no GPU to feed, so the render side runs the
// commands when the queue is flushed (the engine's frame end, or a test); commands enqueued
// while flushing run in the same flush, after the earlier ones.

#include <functional>

#include "Core/CoreMinimal.h"

class FRHICommandListImmediate {};

namespace RenderingThread {
void EnqueueRenderCommand(const char* Name, std::function<void(FRHICommandListImmediate&)> Command);
// Runs every queued command in order on the calling thread; it counts as the render thread.
void FlushRenderingCommands();
bool IsInRenderingThread();
int32 GetNumQueuedCommands();
// The names of the commands run so far, newest last (the latest few hundred).
const TArray<FString>& GetExecutedCommandNames();
void ClearExecutedCommandNames();
}  // namespace RenderingThread

inline void FlushRenderingCommands() { RenderingThread::FlushRenderingCommands(); }
inline bool IsInRenderingThread() { return RenderingThread::IsInRenderingThread(); }
#define ENQUEUE_RENDER_COMMAND(Name) [](auto&& Command) { RenderingThread::EnqueueRenderCommand(#Name, std::forward<decltype(Command)>(Command)); }
