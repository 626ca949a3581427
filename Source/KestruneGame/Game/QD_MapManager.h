#pragma once
// The world map: a top-down picture of the generated terrain, made in the background from the
// voxel heights (shaded), each pixel tinted with the colour of its dominant micro-biome, the
// rivers and streams drawn over it. GenerateMap starts a generation unless one runs.

#include <atomic>
#include <memory>

#include "Object/Delegates.h"
#include "World/ActorComponent.h"

class UMaterialInstanceDynamic;

DECLARE_MULTICAST_DELEGATE(FQD_OnMapGenerated);

class UQD_MapManager : public UActorComponent {
  QD_CLASS(UQD_MapManager, UActorComponent)

  // Starts generating the map unless a generation runs; false when none could start (no voxel
  // world).
  bool GenerateMap();
  bool IsGeneratingMap() const { return bGenerating; }
  bool HasMap() const { return MapSize > 0; }
  // RGBA, row 0 at the map's north (+Y) edge, MapSize × MapSize.
  const TArray<uint8>& GetMapPixels() const { return MapPixels; }
  int32 GetMapSize() const { return MapSize; }
  // Writes the last map as a PNG; false without a map or when the file cannot be written.
  bool WriteMapPng(const FString& Path) const;

  // World units the map covers on each side; 0: the voxel world's whole field.
  float MapWorldSize = 0.f;
  // Pixels on each side.
  float Resolution = 512.f;
  TObjectPtr<UMaterialInstanceDynamic> MapMaterialInstance;

  FQD_OnMapGenerated OnMapGenerated;

  static constexpr int32 MinResolution = 16;
  static constexpr int32 MaxResolution = 4096;

 private:
  void OnMapBuilt(int32 Size, TArray<uint8> Pixels);

  bool bGenerating = false;
  int32 MapSize = 0;
  TArray<uint8> MapPixels;
};
