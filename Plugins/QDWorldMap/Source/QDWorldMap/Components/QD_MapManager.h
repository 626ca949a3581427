#pragma once
// UQD_MapManager: one world map. Fixes the square area the map shows (centred on the world
// origin) and its pixel resolution, converts between world, texture and UV positions, owns the
// map's dynamic material instance and holds the replicated list of markers. Subclasses draw the
// map's layers in GenerateMapInternal and call MarkGenerated when done.

#include "Core/Logging.h"
#include "Core/Math/Box2D.h"
#include "Markers/QD_MapMarker.h"
#include "World/ActorComponent.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;
class UTexture2D;

DECLARE_LOG_CATEGORY_EXTERN(LogQDWorldMap, Log, All)

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnMapGenerated, UQD_MapManager*);

class UQD_MapManager : public UActorComponent {
  QD_CLASS(UQD_MapManager, UActorComponent)

  UQD_MapManager();

  void GenerateMap();
  bool IsGenerated() const { return bIsGenerated; }
  FBox2D GetMapBounds() const;
  // A texture the map's generation made, by name (names ignore case); none in the base.
  virtual UTexture2D* GetLayerTexture(FName TextureName) const { return nullptr; }
  float GetMapSize() const { return MapWorldSize; }
  float GetResolution() const { return Resolution; }
  float GetPixelSize() const { return MapWorldSize / Resolution; }
  // 0..Resolution across the map, (R/2, R/2) at the origin; not clamped.
  FVector2D GetTexturePositionFromWorldLocation(const FVector& WorldLocation) const;
  // 0..1 across the map; not clamped.
  FVector2D GetUVPositionFromWorldLocation(const FVector& WorldLocation) const;
  // Relative to the texture centre: −R/2..R/2 across the map.
  FVector2D GetTexturePositionFromUVPosition(const FVector2D& UVPosition) const;
  UMaterialInstanceDynamic* GetMapMaterial() const;

  // Markers. The server adds, moves and removes; on a client these change only its own copy.
  FQD_MarkerHandle AddMarker(const FQD_MarkerSpec& Spec);
  bool RemoveMarker(const FQD_MarkerHandle& Handle);
  bool FindMarker(const FQD_MarkerHandle& Handle, FQD_MapMarker& OutMarker) const;
  bool HasMarker(const FQD_MarkerHandle& Handle) const { return Markers.Contains(Handle); }
  void UpdateMarkerLocation(const FQD_MarkerHandle& Handle, const FVector& NewWorldLocation);
  void UpdateMarkerRotation(const FQD_MarkerHandle& Handle, const FRotator& NewRotation);
  const TArray<FQD_MapMarker>& GetMarkers() const { return Markers.Items; }
  int32 GetMarkerCount() const { return Num(Markers.Items); }
  FGameplayTagContainer GetActiveTags() const;
  // Loaded archetypes only; nothing is loaded here.
  static TArray<UQD_MarkerArchetype*> GetMarkerArchetypes();
  static UQD_MarkerArchetype* FindArchetypeByTag(const FGameplayTag& Tag);
  FQD_MarkerEventDelegateHandle AddOnMarkerEvent(FQD_OnMarkerEventDynamic Delegate);
  void RemoveOnMarkerEvent(FQD_MarkerEventDelegateHandle DelegateHandle);
  FQD_OnMarkerEvent& OnMarkerEvent() { return Markers.OnMarkerEvent; }
  // After a load put the saved PersistentMarkers into the manager: re-adds each under its
  // saved handle.
  void RestorePersistentMarkers();
  const TMap<FQD_MarkerHandle, FQD_MarkerSpec>& GetPersistentMarkers() const { return PersistentMarkers; }

  void PostInitProperties() override;
  void BeginPlay() override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  FQD_MarkerArray Markers;
  TMap<FQD_MarkerHandle, FQD_MarkerSpec> PersistentMarkers;
  TObjectPtr<UMaterialInstanceDynamic> MapMaterialInstance;
  TObjectPtr<UMaterialInterface> MapMaterial;
  float MapWorldSize = 100000.f;
  float Resolution = 1024.f;

  FQD_OnMapGenerated OnMapGenerated;

 protected:
  // Starts drawing the map; the base has nothing to draw.
  virtual bool GenerateMapInternal() { return true; }
  void MarkGenerated();

 private:
  FQD_MarkerHandle NewHandle() const;
  bool bIsGenerated = false;
};
