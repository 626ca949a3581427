#pragma once
// Streamable loads: a handle names the objects a caller wants in memory and keeps them there
// while it is held. Asynchronous loads complete on a later engine frame (the core ticker), in
// the order they were requested; WaitUntilComplete finishes one at once. A canceled handle never
// calls back.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SoftObjectPath.h"

class FStreamableManager;
struct FStreamableHandle;

DECLARE_DELEGATE(FStreamableDelegate);

struct FStreamableHandle : public std::enable_shared_from_this<FStreamableHandle> {
  bool HasLoadCompleted() const { return bLoadCompleted; }
  bool WasCanceled() const { return bCanceled; }
  // Requested and neither completed nor canceled.
  bool IsLoadingInProgress() const { return !bLoadCompleted && !bCanceled; }
  // Completed or in progress and not released.
  bool IsActive() const { return !bCanceled && !bReleased; }
  bool IsStalled() const { return bStalled; }
  // How much of the load is done, 0 to 1: here a load completes in one step.
  float GetProgress() const { return bLoadCompleted ? 1.f : 0.f; }
  // Completes the load now (starting a stalled handle). Returns whether it completed; a
  // canceled handle never does. The timeout is accepted for callers; loads here never stall.
  bool WaitUntilComplete(float Timeout = 0.f, bool bStartStalledHandles = true);
  // Stops the load; the completion delegate never runs. Loaded objects are let go.
  void CancelHandle();
  // Lets the objects go (they stay in memory while other handles or owners keep them).
  void ReleaseHandle();
  void StartStalledHandle();

  const FString& GetDebugName() const { return DebugName; }
  void GetRequestedAssets(TArray<FSoftObjectPath>& Out, bool bIncludeChildHandles = true) const;
  // The loaded objects in request order; paths that did not load are left out.
  void GetLoadedAssets(TArray<UObject*>& Out) const;
  UObject* GetLoadedAsset() const;
  // This handle's loaded objects, then each child handle's.
  void ForEachLoadedAsset(const std::function<void(UObject*)>& Visitor) const;
  const TArray<std::shared_ptr<FStreamableHandle>>& GetChildHandles() const { return ChildHandles; }
  void AddChildHandle(std::shared_ptr<FStreamableHandle> Child) { ChildHandles.push_back(std::move(Child)); }

 private:
  friend class FStreamableManager;
  void CompleteLoad();

  FStreamableManager* Owner = nullptr;
  FString DebugName;
  TArray<FSoftObjectPath> RequestedAssets;
  TArray<TWeakObjectPtr<UObject>> LoadedAssets;
  TArray<std::shared_ptr<FStreamableHandle>> ChildHandles;
  FStreamableDelegate CompleteDelegate;
  int32 Priority = 0;
  bool bLoadCompleted = false;
  bool bCanceled = false;
  bool bReleased = false;
  bool bStalled = false;
};

class FStreamableManager {
 public:
  static constexpr int32 DefaultAsyncLoadPriority = 0;

  FStreamableManager();
  ~FStreamableManager();
  FStreamableManager(const FStreamableManager&) = delete;
  FStreamableManager& operator=(const FStreamableManager&) = delete;

  // Starts an asynchronous load; the delegate runs when it completes. An empty request
  // completes at once. With bManageActiveHandle the manager keeps the handle until it is
  // released, so the objects stay referenced without the caller holding it.
  std::shared_ptr<FStreamableHandle> RequestAsyncLoad(const TArray<FSoftObjectPath>& TargetsToStream,
                                                      FStreamableDelegate DelegateToCall = FStreamableDelegate(),
                                                      int32 Priority = DefaultAsyncLoadPriority,
                                                      bool bManageActiveHandle = false, bool bStartStalled = false,
                                                      const FString& DebugName = "RequestAsyncLoad ArrayDelegate");
  std::shared_ptr<FStreamableHandle> RequestAsyncLoad(const FSoftObjectPath& TargetToStream,
                                                      FStreamableDelegate DelegateToCall = FStreamableDelegate(),
                                                      int32 Priority = DefaultAsyncLoadPriority,
                                                      bool bManageActiveHandle = false, bool bStartStalled = false,
                                                      const FString& DebugName = "RequestAsyncLoad SingleDelegate");
  // Loads now; the returned handle has completed (or holds nothing for an empty request).
  std::shared_ptr<FStreamableHandle> RequestSyncLoad(const TArray<FSoftObjectPath>& TargetsToStream,
                                                     bool bManageActiveHandle = false,
                                                     const FString& DebugName = "RequestSyncLoad Array");
  UObject* LoadSynchronous(const FSoftObjectPath& Target, bool bManageActiveHandle = false);
  template <typename T>
  T* LoadSynchronous(const TSoftObjectPtr<T>& Target, bool bManageActiveHandle = false) {
    return Cast<T>(LoadSynchronous(Target.ToSoftObjectPath(), bManageActiveHandle));
  }

  // Completes every pending load that was requested before this call, in request order.
  void FlushPendingLoads();
  int32 GetNumPendingLoads() const { return Num(Pending); }
  // Handles the manager keeps for callers (bManageActiveHandle).
  int32 GetNumManagedHandles() const { return Num(ManagedHandles); }

 private:
  friend struct FStreamableHandle;
  bool Tick(float DeltaTime);
  void RemovePending(const FStreamableHandle* Handle);
  void RemoveManaged(const FStreamableHandle* Handle);

  TArray<std::shared_ptr<FStreamableHandle>> Pending;
  // The engine frame each pending load completes in, beside Pending.
  TArray<uint64> PendingFrames;
  TArray<std::shared_ptr<FStreamableHandle>> ManagedHandles;
  FDelegateHandle TickerHandle;
};
