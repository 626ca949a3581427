#pragma once
// Latent actions: work an object started that finishes on a later frame (an asynchronous voxel
// query). Each action is filed under its owner object and an action id; the manager updates
// them once per frame, drops those that report done and those whose owner is gone, and lets
// callers look them up, abort them, or remove every action of an owner.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"

class UWorld;

class FPendingLatentAction {
 public:
  virtual ~FPendingLatentAction() = default;
  // True when the action is done and may be dropped.
  virtual bool UpdateOperation() = 0;
  // The action will not complete: it must not call back.
  virtual void NotifyActionAborted() {}
  virtual void NotifyObjectDestroyed() {}
};

class FLatentActionManager {
 public:
  void AddNewAction(UObject* Owner, int32 ActionId, std::unique_ptr<FPendingLatentAction> Action);
  FPendingLatentAction* FindExistingAction(const UObject* Owner, int32 ActionId) const;
  // Removes (without notifying) every action of the owner.
  void RemoveActionsForObject(const UObject* Owner);
  int32 GetNumActionsForObject(const UObject* Owner) const;
  int32 GetNumActions() const { return Num(Actions); }
  // Updates every action once, in the order they were added.
  void ProcessLatentActions();

 private:
  struct FEntry {
    TWeakObjectPtr<UObject> Owner;
    const UObject* OwnerAddress = nullptr;
    int32 ActionId = 0;
    std::unique_ptr<FPendingLatentAction> Action;
  };
  TArray<FEntry> Actions;
};

namespace QD::Voxel {
// The world's latent action manager: its game instance's when it has one, else its own.
FLatentActionManager* GetLatentActionManager(UWorld* World);
}  // namespace QD::Voxel
