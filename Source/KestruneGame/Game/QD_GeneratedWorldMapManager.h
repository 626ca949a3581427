#pragma once
// UQD_GeneratedWorldMapManager: the world map of the generated world, carried by the game
// state. Generation creates one layer of each of LayerClasses; once every layer is done their
// textures are bound to the map material under their names and the map counts as generated.
// Its picture is a top-down view of the generated terrain made of those layers' textures: the
// biome texture's heights shaded, each pixel tinted with the micro-biome texture's colour where a
// stamp painted one, the rivers and streams drawn over it.

#include "Components/QD_MapManager.h"
#include "KestruneGame/Map/GeneratedMap/QD_GeneratedWorldMapLayer.h"
#include "Object/SubclassOf.h"

class UQD_Location;
class UTexture2D;

class UQD_GeneratedWorldMapManager : public UQD_MapManager, public IQD_WorldMapLayerOwner {
  QD_CLASS(UQD_GeneratedWorldMapManager, UQD_MapManager)

  UQD_GeneratedWorldMapManager();

  // Draws the picture again at the current Resolution from the layers' textures, generating
  // the layers first when they are not (then IsGeneratingMap until they are); false when none
  // could start (no voxel world, no layers).
  bool DrawPicture();
  bool IsGeneratingMap() const { return bGenerating; }
  bool HasMap() const { return PictureSize > 0; }
  // RGBA, row 0 at the map's north (+Y) edge, PictureSize × PictureSize.
  const TArray<uint8>& GetMapPixels() const { return MapPixels; }
  int32 GetPictureSize() const { return PictureSize; }
  // World units (centimetres) one pixel of the picture spans.
  double GetPicturePixelSize() const { return PicturePixelSize; }
  // The picture with a small ring per marker in its category's colour, as a player's map shows
  // them; empty without a picture.
  // With bDrawFog, what the fog of war still hides is shaded dark.
  TArray<uint8> GetMapPixelsWithMarkers(bool bDrawFog = false) const;
  // GetMapPixelsWithMarkers as a PNG; false without a picture or when the file cannot be written.
  bool WriteMapPng(const FString& Path, bool bDrawFog = false) const;

  static constexpr int32 MinResolution = 16;
  static constexpr int32 MaxResolution = 4096;

  // Loads the marker archetypes; on the server, puts a persistent marker on every location the
  // world places and every campsite anchor it holds.
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The handle a place's marker keeps: the same on every run of the world, so the marker a load
  // restores and the place the world puts again meet under one handle instead of doubling.
  static FQD_MarkerHandle GetPlaceMarkerHandle(const FString& PlaceKey);

  // The texture of that name of the first layer that made one (names ignore case); none otherwise.
  UTexture2D* GetLayerTexture(FName TextureName) const override;
  // Called by a layer once it is done.
  void OnLayerCompleted(UQD_GeneratedWorldMapLayer* Layer) override;
  const TArray<TObjectPtr<UQD_GeneratedWorldMapLayer>>& GetLayerInstances() const { return LayerInstances; }

  // Layers to create, in order.
  TArray<TSubclassOf<UQD_GeneratedWorldMapLayer>> LayerClasses;

 protected:
  bool GenerateMapInternal() override;

 private:
  // 0 world size: the voxel world's whole field.
  void ResolveMapWorldSize();
  void OnMapBuilt(int32 Size, TArray<uint8> Pixels);
  void OnGeneratedForPicture(UQD_MapManager* Manager);
  void BuildPictureFromLayers();
  void AddPlaceMarker(const FString& Archetype, const FString& PlaceKey, const FText& DisplayName, const FVector& Location);
  void OnLocationAdded(UQD_Location* Location);

  FDelegateHandle LocationAddedHandle;
  FDelegateHandle PictureOnGeneratedHandle;
  TArray<TObjectPtr<UQD_GeneratedWorldMapLayer>> LayerInstances;
  TArray<TObjectPtr<UQD_GeneratedWorldMapLayer>> CompletedLayers;

  bool bGenerating = false;
  int32 PictureSize = 0;
  // World X of the picture's west edge, Y of its north edge, world units per pixel.
  double PictureMinX = 0.0, PictureMaxY = 0.0, PicturePixelSize = 1.0;
  double PendingMinX = 0.0, PendingMaxY = 0.0, PendingPixelSize = 1.0;
  TArray<uint8> MapPixels;
};
