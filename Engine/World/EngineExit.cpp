#include "World/EngineExit.h"

#include <atomic>

#include "World/EngineLogs.h"

namespace {
// Read by the frame loop; may be asked from any thread.
std::atomic<bool> GEngineExitRequested{false};
}  // namespace

void RequestEngineExit(const FString& ReasonString) {
  if (!GEngineExitRequested.exchange(true)) UE_LOG(LogEngine, Log, "Engine exit requested (reason: %s)", *ReasonString);
}

bool IsEngineExitRequested() { return GEngineExitRequested.load(); }

namespace QD::Engine {
void ResetEngineExitRequest() { GEngineExitRequested.store(false); }
}  // namespace QD::Engine
