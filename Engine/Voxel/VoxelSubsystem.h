#pragma once
// The world's voxel subsystem: the registry of stamps (what stamp components registered), the
// picture of the layers that queries read (rebuilt on the game thread after a change), and the
// world's latent action manager, ticked each frame.

#include <memory>

#include "Object/Delegates.h"
#include "Voxel/LatentActionManager.h"
#include "Voxel/VoxelLayerSampling.h"
#include "World/GameInstanceSubsystem.h"
#include "World/WorldSubsystem.h"

class AVoxelWorld;

DECLARE_MULTICAST_DELEGATE(FOnVoxelStampsChanged);

class UVoxelSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UVoxelSubsystem, UTickableWorldSubsystem)

  static UVoxelSubsystem* Get(const UWorld* World);

  void Tick(float DeltaTime) override;
  void Deinitialize() override;

  // Index is the instance of an instanced stamp component (INDEX_NONE for a stamp component).
  void RegisterStamp(UObject* Owner, int32 Index, FVoxelRuntimeStamp Stamp);
  void UnregisterStamps(const UObject* Owner);
  const FVoxelRuntimeStamp* FindRegisteredStamp(const UObject* Owner, int32 Index) const;
  int32 GetNumRegisteredStamps() const { return Num(Registered); }

  // The current picture (a new one after stamps or the voxel world changed).
  std::shared_ptr<const FVoxelLayers> GetLayers();
  // The stack of the world's voxel world, else the default stack.
  UVoxelLayerStack* GetWorldStack() const;

  FLatentActionManager& GetLatentActionManager() { return LatentActions; }

  // Broadcast after a stamp was registered or removed.
  FOnVoxelStampsChanged OnStampsChanged;

 private:
  struct FRegistration {
    TWeakObjectPtr<UObject> Owner;
    const UObject* OwnerAddress = nullptr;
    int32 Index = INDEX_NONE;
    int64 Order = 0;
    FVoxelRuntimeStamp Stamp;
  };
  TArray<FRegistration> Registered;
  int64 NextOrder = 0;
  bool bLayersDirty = true;
  int64 BuiltForWorldChange = -1;
  const AVoxelWorld* BuiltForWorld = nullptr;
  std::shared_ptr<const FVoxelLayers> Layers;
  FLatentActionManager LatentActions;
};

// The game instance's latent action manager, shared by its worlds.
class UVoxelLatentActionsSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UVoxelLatentActionsSubsystem, UGameInstanceSubsystem)
  FLatentActionManager& GetLatentActionManager() { return LatentActions; }

 private:
  FLatentActionManager LatentActions;
};
