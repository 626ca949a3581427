#pragma once
// Pocket worlds for menus that show a live 3D view: pocket levels named by a gameplay tag, the
// local player's record of the instances it spawned, and the stage manager inside a pocket
// level that owns the camera and the capture and keeps the render target the screen's size.

#include "Core/Math/IntPoint.h"
#include "Object/SubclassOf.h"
#include "PocketWorlds/PocketCapture.h"
#include "PocketWorlds/PocketLevel.h"
#include "Render/PostProcessSettings.h"
#include "Tags/GameplayTag.h"
#include "World/Actor.h"

class UCameraComponent;
class ULocalPlayer;
class USceneComponent;

class UQD_PocketLevel : public UPocketLevel {
  QD_CLASS(UQD_PocketLevel, UPocketLevel)
  FGameplayTag IdentifingGameplayTag;
};

class AQD_PocketLevelStageManager : public AActor {
  QD_CLASS(AQD_PocketLevelStageManager, AActor)

  AQD_PocketLevelStageManager();
  void BeginPlay() override;
  void Tick(float DeltaSeconds) override;

  UPocketCapture* GetPocketCapture() const { return PocketCaptureInst.Get(); }
  // From the next tick on the render target keeps this size instead of the window's.
  void SetRenderTargetSize(FIntPoint InRenderTargetSize);
  FIntPoint GetCurrentRenderTargetSize() const { return FIntPoint(CurrentSizeX, CurrentSizeY); }

  TSubclassOf<UPocketCapture> PocketCaptureClass;
  FGameplayTag IdentifyingGameplayTag;
  TObjectPtr<UPocketCapture> PocketCaptureInst;
  TArray<TObjectPtr<AActor>> AlphaMaskTargets;
  TObjectPtr<USceneComponent> RootSceneComponent;
  TObjectPtr<USceneComponent> ActorSpawnPointComponent;
  TObjectPtr<UCameraComponent> CameraComponent;

 private:
  void ApplySize(int32 Width, int32 Height);

  int32 CurrentSizeX = 0;
  int32 CurrentSizeY = 0;
  bool bUseCustomSize = false;
  int32 CustomSizeX = 0;
  int32 CustomSizeY = 0;
};

// The game's capture: its own post-process, and the show flags and options a menu picture needs.
class UQD_PocketCapture : public UPocketCapture {
  QD_CLASS(UQD_PocketCapture, UPocketCapture)
  bool CaptureScene(UTextureRenderTarget2D* InRenderTarget, const TArray<AActor*>& InCaptureActors,
                    ESceneCaptureSource InCaptureSource, UMaterialInterface* OverrideMaterial) override;

  FPostProcessSettings PostProcessSettings;
};

// Abstract: scripts provide the concrete subsystem.
class UQD_LocalPlayerUIPocketWorldsSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_LocalPlayerUIPocketWorldsSubsystem, UWorldSubsystem)

  UPocketLevelInstance* SpawnPocketLevel(ULocalPlayer* InPlayer, UQD_PocketLevel* PocketLevel, FVector Location);
  UPocketLevelInstance* GetPocketLevelInstance(FGameplayTag PocketLevelGameplayTag) const;
  // The first stage manager of the tag's instance whose tag is the requested one or below it.
  AQD_PocketLevelStageManager* GetStageManager(FGameplayTag LevelIdentifier) const;
  void StreamInLevel(FGameplayTag PocketLevelGameplayTag);
  void StreamOutLevel(FGameplayTag PocketLevelGameplayTag);

  TMap<FGameplayTag, TObjectPtr<UPocketLevelInstance>> SpawnedLevelsMap;
};

class UQD_PocketWorldsBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_PocketWorldsBlueprintFunctionLibrary, UObject)
  static void StreamIn(UPocketLevelInstance* PocketLevelInstance);
  static void StreamOut(UPocketLevelInstance* PocketLevelInstance);
};
