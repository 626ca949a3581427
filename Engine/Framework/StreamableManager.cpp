/*
 * Turns load requests into handles that complete from the core ticker, on demand, or in a flush. A
 * request enters Pending with its due frame beside it, and the first one installs the ticker.
 * Every route ends in CompleteLoad, which resolves the paths, takes the handle off the pending
 * list and then runs the delegate once. Handles point back to their manager through Owner, which
 * the manager clears when it is destroyed. Callbacks may request, cancel or complete other loads,
 * so loops that complete handles work on copies of the list.
 */
#include "Framework/StreamableManager.h"

#include <algorithm>

#include "Object/UObjectGlobals.h"
#include "World/Engine.h"
#include "World/Ticker.h"

DEFINE_LOG_CATEGORY_STATIC(LogStreamableManager, Log, All)

namespace {
// The engine frame in which a load completes: the next one when it was requested inside a
// frame, the coming one when requested between frames. Never the call that requested it.
struct FPendingFrame {
  static uint64 Now() { return GFrameCounter; }
  static uint64 DueForRequest() {
    const bool bInsideFrame = GEngine && GEngine->IsTicking();
    // With the counter at 100, a request made during the tick is due in frame 101, while one made
    // between frames is due at 100, the value the coming tick will compare against.
    return bInsideFrame ? GFrameCounter + 1 : GFrameCounter;
  }
};
}  // namespace

bool FStreamableHandle::WaitUntilComplete(float Timeout, bool bStartStalledHandles) {
  if (bCanceled) return false;
  if (bStalled && !bStartStalledHandles) return false;
  // Waiting ignores the due frame and loads within this call, so the delegate also runs before it
  // returns.
  bStalled = false;
  if (!bLoadCompleted) CompleteLoad();
  for (const auto& Child : ChildHandles) {
    if (Child) Child->WaitUntilComplete(Timeout, bStartStalledHandles);
  }
  // Reports this handle only; a canceled child does not turn the result false.
  return bLoadCompleted;
}

void FStreamableHandle::CancelHandle() {
  if (bCanceled) return;
  // Set before anything else so that a nested cancel returns at once and CompleteLoad refuses the
  // handle, even if a tick has already collected it.
  bCanceled = true;
  CompleteDelegate.Unbind();
  LoadedAssets.clear();
  for (const auto& Child : ChildHandles) {
    if (Child) Child->CancelHandle();
  }
  if (Owner) {
    Owner->RemovePending(this);
    Owner->RemoveManaged(this);
  }
}

void FStreamableHandle::ReleaseHandle() {
  if (bReleased) return;
  bReleased = true;
  // Releasing only gives up the manager's hold. A load still pending stays in the queue and its
  // delegate still runs.
  if (Owner) Owner->RemoveManaged(this);
}

// Nothing loads here. The due frame was recorded at the request, so a handle started long
// afterwards completes on the next tick that finds it due.
void FStreamableHandle::StartStalledHandle() { bStalled = false; }

// Appends to Out without clearing it; a path requested by both parent and child appears twice.
void FStreamableHandle::GetRequestedAssets(TArray<FSoftObjectPath>& Out, bool bIncludeChildHandles) const {
  for (const FSoftObjectPath& Path : RequestedAssets) Out.push_back(Path);
  if (!bIncludeChildHandles) return;
  for (const auto& Child : ChildHandles) {
    if (Child) Child->GetRequestedAssets(Out, true);
  }
}

void FStreamableHandle::GetLoadedAssets(TArray<UObject*>& Out) const {
  for (const TWeakObjectPtr<UObject>& Asset : LoadedAssets) {
    // The references are weak, so objects destroyed since the load are left out.
    if (UObject* Object = Asset.Get()) Out.push_back(Object);
  }
}

// Returns the first object still alive, which may belong to a later path: if the first of two
// paths failed to load, the second one's object is returned.
UObject* FStreamableHandle::GetLoadedAsset() const {
  for (const TWeakObjectPtr<UObject>& Asset : LoadedAssets) {
    if (UObject* Object = Asset.Get()) return Object;
  }
  return nullptr;
}

void FStreamableHandle::ForEachLoadedAsset(const std::function<void(UObject*)>& Visitor) const {
  // Collected up front so that a visitor canceling this handle, which clears LoadedAssets, does
  // not disturb the loop.
  TArray<UObject*> Own;
  GetLoadedAssets(Own);
  for (UObject* Object : Own) Visitor(Object);
  for (const auto& Child : ChildHandles) {
    if (Child) Child->ForEachLoadedAsset(Visitor);
  }
}

void FStreamableHandle::CompleteLoad() {
  if (bLoadCompleted || bCanceled) return;
  // Keep this handle alive through the callback even if the manager was its last holder.
  std::shared_ptr<FStreamableHandle> Self = shared_from_this();
  LoadedAssets.clear();
  for (const FSoftObjectPath& Path : RequestedAssets) {
    // A path that fails to load is skipped and the handle still completes, so completion alone
    // does not prove that an object exists.
    if (UObject* Object = Path.TryLoad()) LoadedAssets.push_back(Object);
  }
  bLoadCompleted = true;
  if (Owner) Owner->RemovePending(this);
  // The delegate is moved out after the state is final: the callback sees a completed handle that
  // is no longer pending, and cannot run a second time.
  FStreamableDelegate Delegate = std::move(CompleteDelegate);
  CompleteDelegate.Unbind();
  Delegate.ExecuteIfBound();
}

FStreamableManager::FStreamableManager() = default;

FStreamableManager::~FStreamableManager() {
  // The ticker's lambda captures this manager, so it must be gone before the manager is.
  if (TickerHandle.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  // Callers may hold handles longer than the manager lives; with Owner null they can still
  // complete, cancel or release without reaching back to it.
  for (const auto& Handle : Pending) Handle->Owner = nullptr;
  for (const auto& Handle : ManagedHandles) Handle->Owner = nullptr;
}

std::shared_ptr<FStreamableHandle> FStreamableManager::RequestAsyncLoad(const TArray<FSoftObjectPath>& TargetsToStream,
                                                                        FStreamableDelegate DelegateToCall,
                                                                        int32 Priority, bool bManageActiveHandle,
                                                                        bool bStartStalled, const FString& DebugName) {
  auto Handle = std::make_shared<FStreamableHandle>();
  Handle->Owner = this;
  Handle->DebugName = DebugName;
  Handle->Priority = Priority;
  Handle->bStalled = bStartStalled;
  for (const FSoftObjectPath& Path : TargetsToStream) {
    if (Path.IsNull()) {
      UE_LOG(LogStreamableManager, Warning, "RequestAsyncLoad(%s): skipped an empty path", *DebugName);
      continue;
    }
    // Duplicates are dropped while the order of first appearance is kept: A, B, A becomes A, B.
    if (!Contains(Handle->RequestedAssets, Path)) Handle->RequestedAssets.push_back(Path);
  }
  Handle->CompleteDelegate = std::move(DelegateToCall);
  if (bManageActiveHandle) ManagedHandles.push_back(Handle);
  // With nothing to load, the delegate runs before the caller receives the handle. A stalled empty
  // request is queued instead.
  if (Handle->RequestedAssets.empty() && !bStartStalled) {
    Handle->CompleteLoad();
    return Handle;
  }
  Pending.push_back(Handle);
  PendingFrames.push_back(FPendingFrame::DueForRequest());
  if (!TickerHandle.IsValid()) {
    TickerHandle = FTSTicker::GetCoreTicker().AddTicker("StreamableManager", 0.f,
                                                        [this](float DeltaTime) { return Tick(DeltaTime); });
  }
  return Handle;
}

std::shared_ptr<FStreamableHandle> FStreamableManager::RequestAsyncLoad(const FSoftObjectPath& TargetToStream,
                                                                        FStreamableDelegate DelegateToCall,
                                                                        int32 Priority, bool bManageActiveHandle,
                                                                        bool bStartStalled, const FString& DebugName) {
  return RequestAsyncLoad(TArray<FSoftObjectPath>{TargetToStream}, std::move(DelegateToCall), Priority,
                          bManageActiveHandle, bStartStalled, DebugName);
}

std::shared_ptr<FStreamableHandle> FStreamableManager::RequestSyncLoad(const TArray<FSoftObjectPath>& TargetsToStream,
                                                                       bool bManageActiveHandle,
                                                                       const FString& DebugName) {
  std::shared_ptr<FStreamableHandle> Handle =
      RequestAsyncLoad(TargetsToStream, FStreamableDelegate(), DefaultAsyncLoadPriority, bManageActiveHandle, false,
                       DebugName);
  // Completes the handle without waiting for a tick. The ticker installed by the request stays
  // until its next run finds nothing pending.
  Handle->WaitUntilComplete();
  return Handle;
}

UObject* FStreamableManager::LoadSynchronous(const FSoftObjectPath& Target, bool bManageActiveHandle) {
  if (Target.IsNull()) return nullptr;
  std::shared_ptr<FStreamableHandle> Handle =
      RequestSyncLoad(TArray<FSoftObjectPath>{Target}, bManageActiveHandle, "LoadSynchronous");
  return Handle->GetLoadedAsset();
}

void FStreamableManager::FlushPendingLoads() {
  // Loads completed by a callback (or requested by one) are not completed twice.
  TArray<std::shared_ptr<FStreamableHandle>> Batch = Pending;
  // Due frames are ignored, but stalled handles stay pending.
  for (const auto& Handle : Batch) {
    if (!Handle->bStalled) Handle->CompleteLoad();
  }
}

bool FStreamableManager::Tick(float DeltaTime) {
  const uint64 Now = FPendingFrame::Now();
  TArray<std::shared_ptr<FStreamableHandle>> Due;
  // Due handles are gathered first because CompleteLoad erases from Pending, which would shift the
  // indices under this loop.
  for (std::size_t I = 0; I < Pending.size(); ++I) {
    if (PendingFrames[I] <= Now && !Pending[I]->bStalled) Due.push_back(Pending[I]);
  }
  for (const auto& Handle : Due) Handle->CompleteLoad();
  if (Pending.empty()) {
    // Returning false ends the ticker, and the reset handle lets the next request install a new
    // one. A stalled handle keeps it running.
    TickerHandle.Reset();
    return false;
  }
  return true;
}

void FStreamableManager::RemovePending(const FStreamableHandle* Handle) {
  for (std::size_t I = 0; I < Pending.size(); ++I) {
    if (Pending[I].get() == Handle) {
      Pending.erase(Pending.begin() + static_cast<std::ptrdiff_t>(I));
      // Both arrays are erased at the same index, since Tick pairs them by position. A handle that
      // was never queued, such as an empty request, matches nothing.
      PendingFrames.erase(PendingFrames.begin() + static_cast<std::ptrdiff_t>(I));
      return;
    }
  }
}

void FStreamableManager::RemoveManaged(const FStreamableHandle* Handle) {
  std::erase_if(ManagedHandles, [Handle](const std::shared_ptr<FStreamableHandle>& H) { return H.get() == Handle; });
}
