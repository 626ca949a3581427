/*
 * Keeps pending actions in a list in the order they were added and owns them until they finish,
 * their owner dies or they are removed. ProcessLatentActions first updates, then erases in a
 * second pass, so entries keep their positions while the loop runs over them.
 */
#include "Voxel/LatentActionManager.h"

#include <algorithm>

#include "Voxel/VoxelSubsystem.h"
#include "World/GameInstance.h"
#include "World/World.h"

void FLatentActionManager::AddNewAction(UObject* Owner, int32 ActionId, std::unique_ptr<FPendingLatentAction> Action) {
  if (!Owner || !Action) return;
  // The owner is stored twice: the weak pointer tells whether it still lives, the plain address is
  // only compared. Duplicates of owner and id are not refused.
  Actions.push_back({Owner, Owner, ActionId, std::move(Action)});
}

// Gives the earliest match, still owned by the manager; the pointer dies with the entry.
FPendingLatentAction* FLatentActionManager::FindExistingAction(const UObject* Owner, int32 ActionId) const {
  for (const FEntry& Entry : Actions) {
    if (Entry.OwnerAddress == Owner && Entry.ActionId == ActionId && Entry.Owner.IsValid()) return Entry.Action.get();
  }
  return nullptr;
}

void FLatentActionManager::RemoveActionsForObject(const UObject* Owner) {
  // Matches by address alone, so entries of an owner already gone are removed too.
  std::erase_if(Actions, [Owner](const FEntry& Entry) { return Entry.OwnerAddress == Owner; });
}

int32 FLatentActionManager::GetNumActionsForObject(const UObject* Owner) const {
  return static_cast<int32>(std::count_if(Actions.begin(), Actions.end(), [Owner](const FEntry& Entry) {
    return Entry.OwnerAddress == Owner && Entry.Owner.IsValid();
  }));
}

void FLatentActionManager::ProcessLatentActions() {
  // Actions added by a callback wait for the next frame.
  const size_t Count = Actions.size();
  TArray<FPendingLatentAction*> Done;
  for (size_t Index = 0; Index < Count && Index < Actions.size(); ++Index) {
    FEntry& Entry = Actions[Index];
    if (!Entry.Owner.IsValid()) {
      Entry.Action->NotifyObjectDestroyed();
      Done.push_back(Entry.Action.get());
    } else if (Entry.Action->UpdateOperation()) {
      Done.push_back(Entry.Action.get());
    }
  }
  // Finished actions are matched by pointer, not by index.
  std::erase_if(Actions, [&Done](const FEntry& Entry) {
    return std::find(Done.begin(), Done.end(), Entry.Action.get()) != Done.end();
  });
}

namespace QD::Voxel {
FLatentActionManager* GetLatentActionManager(UWorld* World) {
  if (!World) return nullptr;
  if (UGameInstance* GameInstance = World->GetGameInstance()) {
    if (auto* Shared = GameInstance->GetSubsystem<UVoxelLatentActionsSubsystem>()) return &Shared->GetLatentActionManager();
  }
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(World);
  return Subsystem ? &Subsystem->GetLatentActionManager() : nullptr;
}
}  // namespace QD::Voxel
