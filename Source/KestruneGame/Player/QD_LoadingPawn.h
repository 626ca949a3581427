#pragma once
// The pawn a player holds while the world loads: it carries the sources that make the world
// stream and generate around it, and moves itself to the player's saved placement.

#include "Framework/Pawn.h"

class UQD_LocationGenSource;
class UQD_PCGGenSourceComponent;
class UQD_SpatialStreamingSourceComponent;
class UVoxelCollisionInvokerComponent;

class AQD_LoadingPawn : public APawn {
  QD_CLASS(AQD_LoadingPawn, APawn)

  AQD_LoadingPawn();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void OnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) override;

 private:
  void OnPlayerIdentitiesChanged();
  // Authority: moves to the player's placement saved in the current level.
  void ApplySavedPlacement(const APlayerState* State);

  TObjectPtr<USceneComponent> SceneRoot;
  TObjectPtr<UQD_SpatialStreamingSourceComponent> SpatialStreamingSource;
  TObjectPtr<UQD_LocationGenSource> LocationGenSource;
  TObjectPtr<UQD_PCGGenSourceComponent> PCGGenerationSource;
  TObjectPtr<UVoxelCollisionInvokerComponent> VoxelInvokerComponent;
};
