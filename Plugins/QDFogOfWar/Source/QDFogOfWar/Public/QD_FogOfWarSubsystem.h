#pragma once
// UQD_FogOfWarSubsystem: the world map's fog of war. The server reveals the cells around its
// reveal sources every half second, applies scripted changes and saves and restores the grid;
// every machine but a dedicated server turns the replicated grid into a grayscale texture bound
// to the map materials as "RevealedAreaMask". "QD.FogOfWar.RevealFogOfWar" reveals everything
// to queries.

#include "Core/Guid.h"
#include "Core/Math/Vector.h"
#include "Object/WeakObjectPtr.h"
#include "QD_SubsystemBackedByRepActor.h"
#include "World/TimerManager.h"

class AQD_FogOfWarSubsystemActor;
class UMaterialInstanceDynamic;
class UQD_FogOfWarGenSource;
class UQD_FogOfWarTexture;

class UQD_FogOfWarSubsystem : public UQD_SubsystemBackedByRepActor {
  QD_CLASS(UQD_FogOfWarSubsystem, UQD_SubsystemBackedByRepActor)

  UClass* GetSubsystemActorClass() const override;
  void Deinitialize() override;

  static UQD_FogOfWarSubsystem* GetSubsystem(const UObject* WorldContextObject);
  static bool IsFogOfWarRevealed();

  void InitializeFogOfWar(int32 InMapSize, int32 InResolution, int32 InPlayerExploreRadius);
  // Server: Value 0 hides, 255 reveals the cells k (x = k mod R, y = k / R).
  void ModifyFogOfWar(const TArray<int32>& Indices, int32 Value);
  bool IsUVPositionRevealed(const FVector2D& UVPosition) const;
  bool IsWorldPositionRevealed(const FVector& WorldPosition) const;
  void ApplyFogOfWarToMaterial(UMaterialInstanceDynamic* Material);
  UQD_FogOfWarTexture* GetFogOfWarTexture() const;
  void PauseFogOfWar() const;
  void ResumeFogOfWar() const;

  // For the world save: false without world or actor, or on a network client.
  bool SaveRevealedMask(FString& OutText) const;
  // "" hides everything; a malformed text fails and changes nothing.
  bool LoadRevealedMask(const FString& Text);

  void RegisterGenSource(UQD_FogOfWarGenSource* Source);
  void UnregisterGenSource(UQD_FogOfWarGenSource* Source);
  // The reveal timer exists and runs.
  bool IsRevealRunning() const;
  // One reveal pass (the timer's work).
  void RevealAroundSources();
  // Brings the texture up to the grid; every machine but a dedicated server.
  void UpdateTexture();

  AQD_FogOfWarSubsystemActor* GetFogActor() const;
  int32 GetPlayerExploreRadius() const { return PlayerExploreRadius; }

  static constexpr const char* MaskParameterName = "RevealedAreaMask";

 private:
  struct FStaging {
    TArray<uint8> Texels;
    TArray<int32> ChunkKeys;
    FGuid LayoutGuid;
    int32 LastKey = 0;
  };

  bool IsServer() const;
  bool IsDedicatedServer() const;
  void CreateTexture(int32 Resolution);
  void ApplyBufferChange();

  TObjectPtr<UQD_FogOfWarTexture> FogOfWarTexture;
  TArray<TObjectPtr<UQD_FogOfWarGenSource>> RegisteredGenSources;
  TArray<TWeakObjectPtr<UMaterialInstanceDynamic>> RegisteredMaterials;
  FStaging TextureStaging;
  int32 PlayerExploreRadius = 2000;
  bool bForceSourceUpdate = false;
  FTimerHandle RevealTimerHandle;
};
