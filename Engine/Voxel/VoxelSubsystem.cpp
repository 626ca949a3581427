/*
 * Keeps the list of registered stamps and turns it, on demand, into a read-only picture of the
 * layer stacks. Registering and unregistering only edit the list, mark the picture stale and
 * broadcast; the next GetLayers call pays for the rebuild. A rebuild makes a new object instead of
 * editing the published one, so whoever holds an older picture keeps reading consistent data.
 */
#include "Voxel/VoxelSubsystem.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UVoxelSubsystem, QDEngineVoxel) {}
QD_IMPLEMENT_CLASS(UVoxelLatentActionsSubsystem, QDEngineVoxel) {}

namespace {
// With several voxel worlds, the first valid one in iteration order wins.
AVoxelWorld* FindVoxelWorld(UWorld* World) {
  for (TActorIterator<AVoxelWorld> It(World); It; ++It) {
    if (IsValid(*It)) return *It;
  }
  return nullptr;
}
}  // namespace

UVoxelSubsystem* UVoxelSubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UVoxelSubsystem>() : nullptr;
}

void UVoxelSubsystem::Tick(float) {
  LatentActions.ProcessLatentActions();
  // The shared manager has no tick of its own; each world's subsystem drives it.
  if (UGameInstance* GameInstance = GetWorld() ? GetWorld()->GetGameInstance() : nullptr) {
    if (auto* Shared = GameInstance->GetSubsystem<UVoxelLatentActionsSubsystem>()) {
      Shared->GetLatentActionManager().ProcessLatentActions();
    }
  }
}

void UVoxelSubsystem::Deinitialize() {
  Registered.clear();
  Layers.reset();
  Super::Deinitialize();
}

void UVoxelSubsystem::RegisterStamp(UObject* Owner, int32 Index, FVoxelRuntimeStamp Stamp) {
  // The owner is held twice: the weak pointer tells whether it still lives, while the raw address
  // is only compared, so the entries of a destroyed owner can still be found and removed.
  Registered.push_back({Owner, Owner, Index, NextOrder++, std::move(Stamp)});
  // Set before the broadcast, because a listener may call GetLayers during it; the voxel world
  // does so when it starts a state.
  bLayersDirty = true;
  OnStampsChanged.Broadcast();
}

void UVoxelSubsystem::UnregisterStamps(const UObject* Owner) {
  const size_t Before = Registered.size();
  std::erase_if(Registered, [Owner](const FRegistration& Entry) { return Entry.OwnerAddress == Owner; });
  // No broadcast when nothing matched, since a broadcast can make the voxel world recompute its
  // whole field.
  if (Registered.size() != Before) {
    bLayersDirty = true;
    OnStampsChanged.Broadcast();
  }
}

const FVoxelRuntimeStamp* UVoxelSubsystem::FindRegisteredStamp(const UObject* Owner, int32 Index) const {
  for (const FRegistration& Entry : Registered) {
    // The result points into the array, so the next registration or removal may invalidate it.
    if (Entry.OwnerAddress == Owner && Entry.Index == Index && Entry.Owner.IsValid()) return &Entry.Stamp;
  }
  return nullptr;
}

UVoxelLayerStack* UVoxelSubsystem::GetWorldStack() const {
  AVoxelWorld* VoxelWorld = FindVoxelWorld(GetWorld());
  return VoxelWorld ? VoxelWorld->GetLayerStack() : QD::Voxel::GetDefaultStack();
}

std::shared_ptr<const FVoxelLayers> UVoxelSubsystem::GetLayers() {
  AVoxelWorld* VoxelWorld = FindVoxelWorld(GetWorld());
  const int64 WorldChange = VoxelWorld ? VoxelWorld->GetChangeCount() : -1;
  if (Layers && !bLayersDirty && BuiltForWorld == VoxelWorld && BuiltForWorldChange == WorldChange) return Layers;

  // The default stack is always part of the picture, with or without a voxel world.
  QD::Voxel::GetDefaultStack();
  auto Built = std::make_shared<FVoxelLayers>();
  if (VoxelWorld) Built->WorldInputs = VoxelWorld->MakeBaseInputs();
  // Every stack in memory: a query may name any of them.
  TArray<UVoxelLayerStack*> Stacks;
  ForEachObjectOfClass(UVoxelLayerStack::StaticClass(), [&Stacks](UObject* Object) {
    if (!Object->HasAnyFlags(RF_ClassDefaultObject) && IsValid(Object)) Stacks.push_back(static_cast<UVoxelLayerStack*>(Object));
  });
  for (UVoxelLayerStack* Stack : Stacks) {
    TArray<const UVoxelLayer*> StackLayers;
    const UVoxelHeightLayer* Ground = Stack->GetFirstHeightLayer();
    for (const TObjectPtr<UVoxelLayer>& Layer : Stack->Layers) {
      if (!Layer) continue;
      StackLayers.push_back(Layer.Get());
      if (const auto* Height = Cast<UVoxelHeightLayer>(Layer.Get())) Built->HeightLayerUsesNoise[Height] = Height->bUseWorldNoise;
      if (const auto* Volume = Cast<UVoxelVolumeLayer>(Layer.Get())) {
        Built->VolumeLayerUsesGround[Volume] = Volume->bUseTerrainAsGround;
        if (Ground) Built->VolumeGround[Volume] = Ground;
      }
    }
    Built->Stacks.emplace_back(Stack, std::move(StackLayers));
  }
  // Stamps by layer, in the sort key's order; registration order settles full ties.
  TArray<const FRegistration*> Live;
  for (const FRegistration& Entry : Registered) {
    // Entries whose owner died stay in the list until they are unregistered; they are skipped
    // here, as are stamps without a layer.
    if (Entry.Owner.IsValid() && Entry.Stamp.Layer) Live.push_back(&Entry);
  }
  // Entries are appended and erase_if keeps their order, so a stable sort is enough to settle ties
  // by registration.
  std::stable_sort(Live.begin(), Live.end(), [](const FRegistration* A, const FRegistration* B) {
    return QD::Voxel::StampSortLess(A->Stamp, B->Stamp);
  });
  for (const FRegistration* Entry : Live) Built->StampsByLayer[Entry->Stamp.Layer].push_back(Entry->Stamp);

  Layers = std::move(Built);
  bLayersDirty = false;
  BuiltForWorld = VoxelWorld;
  BuiltForWorldChange = WorldChange;
  return Layers;
}
