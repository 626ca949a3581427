#pragma once
// AVoxelWorld: the actor that owns a world's voxel terrain. Game code finds it by class.
//
// The terrain is a height field (VoxelHeightField.h) centred on the actor. Its runtime computes
// "states": after the runtime is created and after every change (an operation added or removed,
// the settings marked changed) a new state is computed in chunks on the worker threads; the
// chunks come back through the game-thread queue, and the state is complete, with collision for
// the traces, when the last one has arrived. While the console variable "voxel.HoldNewStates"
// is on, no new state starts: changes pile up and one state covers them all once it is off.
// A change made while a state is computed starts another after it.
//
// The world's terrain is the first height layer of its stack: the noise and the operations,
// then the height stamps registered on that layer in their sort-key order. A stamp registered
// or removed is a change like any other.

#include <memory>

#include "Core/Math/Vector2D.h"

#include "Physics/HeightFieldComponent.h"
#include "Voxel/VoxelHeightField.h"
#include "Voxel/VoxelLayers.h"
#include "World/Actor.h"



DECLARE_MULTICAST_DELEGATE(FOnVoxelStateComplete);

class AVoxelWorld : public AActor {
  QD_CLASS(AVoxelWorld, AActor)

  AVoxelWorld();

  void BeginPlay() override;
  bool ArePlacedPropertiesValid(FString& OutReason) const override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void Tick(float DeltaSeconds) override;

  // Starts the runtime with the seed the voxel graph's seed function gives now (Seed when none
  // is registered) and computes the first state. Nothing happens when it already runs.
  void CreateRuntime();
  // Drops the runtime, its states, collision and any state in progress.
  void DestroyRuntime();
  bool IsRuntimeCreated() const { return bRuntimeCreated; }

  // A state is being computed, or changes wait for one that no hold keeps back (it starts at
  // the next tick).
  virtual bool IsProcessingNewState() const;
  // The runtime has a complete state that includes every change, with its collision.
  virtual bool IsVoxelWorldReady() const;
  bool IsCollisionReady() const { return bCollisionReady; }
  // Changes are waiting for a state (held back, or made while one was computed).
  bool HasPendingChanges() const { return bStateDirty; }
  // States completed since the runtime was created.
  int32 GetNumCompletedStates() const { return NumCompletedStates; }
  int32 GetRuntimeSeed() const { return RuntimeSeed; }

  // Adds an operation on the terrain; returns its handle (never -1). Starts a new state.
  int32 AddHeightOperation(FVoxelHeightOperation Operation);
  // False for a handle that is not present.
  bool RemoveHeightOperation(int32 Handle);
  // Call after changing the settings below on a running world.
  void MarkStateChanged();

  // The surface height of the last complete state (bilinear between its samples); false
  // without a state or outside the field.
  bool GetHeightAt(double X, double Y, float& OutHeight) const;
  // Samples the terrain as it is now defined (noise and every operation, whether or not a state
  // includes them yet; without a runtime, with the seed the graph gives now) at the points, on
  // a worker thread; OnDone receives one height per point on the game thread.
  void QueryHeights(TArray<FVector2D> Points, std::function<void(TArray<float>)> OnDone) const;

  // The stack this world's layers belong to (the default stack when none is set).
  UVoxelLayerStack* GetLayerStack() const;
  // Counts changes of what the terrain is computed from (settings, operations, runtime).
  int64 GetChangeCount() const { return ChangeCount; }
  // The noise and operations without any stamp: the base the height layer's stamps apply to.
  std::shared_ptr<const FVoxelHeightFieldInputs> MakeBaseInputs() const;

  // The field's collision (the root component).
  UHeightFieldComponent* GetCollisionComponent() const { return Collision; }

  // Settings. Changes take effect at the next state.
  FVoxelTerrainNoise Noise;
  // Used when no graph function gives the seed.
  int32 Seed = 0;
  // The voxel graph function that gives the seed ("<library>", "<function>").
  FName SeedFunctionLibrary = "QD_VoxelFunctionLibrary";
  FName SeedFunctionName = "GetSeed";
  // Sizes a map may set: VoxelSize MinVoxelSize..MaxVoxelSize, ChunkSize MinChunkSize..
  // MaxChunkSize, and a WorldExtent above 0 whose field has at most MaxSamplesPerSide samples
  // a side; a map outside them is refused.
  static constexpr float MinVoxelSize = 1.f;
  static constexpr float MaxVoxelSize = 100000.f;
  static constexpr int32 MinChunkSize = 8;
  static constexpr int32 MaxChunkSize = 256;
  static constexpr double MaxSamplesPerSide = 4097.0;
  float VoxelSize = 100.f;
  int32 ChunkSize = 32;
  // Half the side of the square the field covers.
  double WorldExtent = 100000.0;
  bool bCreateWorldAutomatically = true;
  // Lit with global illumination (the game turns it off at the lowest two quality levels).
  bool bUseGlobalIllumination = true;
  TObjectPtr<UVoxelLayerStack> LayerStack;

  FOnVoxelStateComplete OnStateComplete;

 private:
  int32 GetGraphSeed() const;
  std::shared_ptr<const FVoxelHeightFieldInputs> MakeInputs() const;
  void TryStartNewState();
  // While states are held, the workers compute the noise of the next state's field.
  void StartNoiseCache();
  void StopNoiseCache();
  // The last chunk of the state in progress is in: the field is published.
  void OnStateComputed(int32 Generation);

  TObjectPtr<UHeightFieldComponent> Collision;
  int64 ChangeCount = 0;
  FDelegateHandle StampsChangedHandle;
  bool bRuntimeCreated = false;
  bool bStateDirty = false;
  bool bProcessingState = false;
  bool bCollisionReady = false;
  int32 RuntimeSeed = 0;
  int32 NumCompletedStates = 0;
  // Identifies the state in progress; chunks of older ones are dropped.
  int32 StateGeneration = 0;
  int32 NextOperationHandle = 0;
  TArray<std::pair<int32, FVoxelHeightOperation>> Operations;
  std::shared_ptr<const FVoxelHeightFieldInputs> StateInputs;
  std::shared_ptr<const FVoxelHeightFieldInputs> CompletedInputs;
  // The state in progress: its collision field, which the workers write chunk by chunk, and
  // the chunks still to come.
  std::shared_ptr<struct FVoxelStateBuffers> StateBuffers;
  std::shared_ptr<struct FVoxelNoiseCache> NoiseCache;
};

namespace QD::Voxel {
// "voxel.HoldNewStates" is on.
bool AreNewStatesHeld();
}  // namespace QD::Voxel
