/*
 * Keeps the markers in a dense array with a handle-to-index map beside it, and converts world
 * positions to texture and UV positions from the map's size and resolution. Adding and removing
 * update the array, the index map and the saved specs, while moving or turning a marker edits its
 * item in place; each of these marks the change for replication. Listeners are called in the
 * middle of adding and removing, so the index map must already be right by then. After a load the
 * saved specs go back in through AddMarker, which rebuilds the live list.
 */
#include "Components/QD_MapManager.h"

#include "Core/Guid.h"
#include "Framework/AssetManager.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "World/Actor.h"

DEFINE_LOG_CATEGORY(LogQDWorldMap)

QD_IMPLEMENT_CLASS(UQD_MapManager, QDWorldMap) {
  // The live list is replicated but not saved; the specs below are saved but not replicated, and
  // the list is rebuilt from them.
  QD_PROPERTY(R, Markers, CPF_Transient).Replicated();
  QD_PROPERTY(R, PersistentMarkers, CPF_SaveGame);
  QD_PROPERTY(R, MapMaterialInstance, CPF_Transient);
  QD_PROPERTY(R, MapMaterial, CPF_Edit);
  QD_PROPERTY(R, MapWorldSize, CPF_Edit);
  QD_PROPERTY(R, Resolution, CPF_Edit);
  QD_FUNCTION(R, GenerateMap, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, IsGenerated, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetMapSize, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetResolution, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetPixelSize, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetMarkerCount, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, AddMarker, FUNC_Native | FUNC_BlueprintCallable, {"Spec"});
  QD_FUNCTION(R, RemoveMarker, FUNC_Native | FUNC_BlueprintCallable, {"Handle"});
  QD_FUNCTION(R, HasMarker, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Handle"});
  QD_FUNCTION(R, FindMarker, FUNC_Native | FUNC_BlueprintCallable, {"Handle", "OutMarker"});
  QD_FUNCTION(R, UpdateMarkerLocation, FUNC_Native | FUNC_BlueprintCallable, {"Handle", "NewWorldLocation"});
  QD_FUNCTION(R, UpdateMarkerRotation, FUNC_Native | FUNC_BlueprintCallable, {"Handle", "NewRotation"});
  QD_FUNCTION(R, GetActiveTags, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetMarkerArchetypes, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetMapBounds, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetTexturePositionFromWorldLocation, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldLocation"});
  QD_FUNCTION(R, GetUVPositionFromWorldLocation, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldLocation"});
  QD_FUNCTION(R, GetTexturePositionFromUVPosition, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"UVPosition"});
  QD_FUNCTION(R, GetMapMaterial, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, AddOnMarkerEvent, FUNC_Native | FUNC_BlueprintCallable, {"Delegate"});
  QD_FUNCTION(R, RemoveOnMarkerEvent, FUNC_Native | FUNC_BlueprintCallable, {"DelegateHandle"});
}

UQD_MapManager::UQD_MapManager() {
  // Ticking is needed only to drive the marker features; see TickComponent.
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  SetIsReplicatedByDefault(true);
}

void UQD_MapManager::PostInitProperties() {
  // Set before the base class runs, so the list already knows its manager during the rest of the
  // initialisation.
  Markers.OwningManager = this;
  Super::PostInitProperties();
}

void UQD_MapManager::GenerateMap() {
  // The return value is not taken as completion: only MarkGenerated sets the flag, so a subclass
  // may finish drawing later.
  if (!bIsGenerated) GenerateMapInternal();
}

void UQD_MapManager::MarkGenerated() {
  if (bIsGenerated) return;
  // Set before the broadcast, so a listener sees IsGenerated return true and a nested call ends at
  // the check above.
  bIsGenerated = true;
  OnMapGenerated.Broadcast(this);
}

FBox2D UQD_MapManager::GetMapBounds() const {
  // The default size of 100000 gives bounds from -50000 to 50000 on both axes.
  const double Half = MapWorldSize * 0.5;
  return FBox2D(FVector2D(-Half, -Half), FVector2D(Half, Half));
}

FVector2D UQD_MapManager::GetTexturePositionFromWorldLocation(const FVector& WorldLocation) const {
  const float PixelSize = GetPixelSize();
  // Written as a negated comparison so that not-a-number, as from 0 / 0, is caught along with zero
  // and negative sizes. With the defaults a pixel covers 100000 / 1024 = 97.65625 units, so X =
  // 25000 maps to 256 + 512 = 768.
  if (!(PixelSize > 0.f)) return FVector2D(0.0, 0.0);
  return FVector2D(WorldLocation.X / PixelSize + Resolution * 0.5, WorldLocation.Y / PixelSize + Resolution * 0.5);
}

FVector2D UQD_MapManager::GetUVPositionFromWorldLocation(const FVector& WorldLocation) const {
  if (!(Resolution > 0.f)) return FVector2D(0.0, 0.0);
  const FVector2D Texture = GetTexturePositionFromWorldLocation(WorldLocation);
  // Continuing that example, 768 / 1024 = 0.75.
  return FVector2D(Texture.X / Resolution, Texture.Y / Resolution);
}

FVector2D UQD_MapManager::GetTexturePositionFromUVPosition(const FVector2D& UVPosition) const {
  // Measured from the centre, so it does not undo the world-to-texture conversion: UV 0.75 gives
  // 768 - 512 = 256, where that conversion gives 768 for the same point.
  return FVector2D(UVPosition.X * Resolution - Resolution * 0.5, UVPosition.Y * Resolution - Resolution * 0.5);
}

void UQD_MapManager::BeginPlay() {
  Super::BeginPlay();
  // The material is read once here, so it must be set before play begins; otherwise GetMapMaterial
  // has no instance to return.
  if (IsValid(MapMaterial.Get())) {
    MapMaterialInstance = UMaterialInstanceDynamic::Create(MapMaterial.Get(), this);
  } else {
    UE_LOG(LogQDWorldMap, Warning, "UQD_MapManager on %s: MapMaterial is not set, no dynamic material instance created.",
           GetNameSafe(GetOwner()).c_str());
  }
}

void UQD_MapManager::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  Markers.TickFeatures(DeltaTime);
}

TArray<UQD_MarkerArchetype*> UQD_MapManager::GetMarkerArchetypes() {
  TArray<UQD_MarkerArchetype*> Result;
  UAssetManager* Assets = UAssetManager::GetIfInitialized();
  if (!Assets) return Result;
  TArray<FPrimaryAssetId> Ids;
  Assets->GetPrimaryAssetIdList(UQD_MarkerArchetype::AssetType(), Ids);
  for (const FPrimaryAssetId& Id : Ids) {
    // The cast drops ids that yield no object or one of another class, so callers can use the
    // entries without a null check.
    if (auto* Archetype = Cast<UQD_MarkerArchetype>(Assets->GetPrimaryAssetObject(Id))) Result.push_back(Archetype);
  }
  return Result;
}

UQD_MarkerArchetype* UQD_MapManager::FindArchetypeByTag(const FGameplayTag& Tag) {
  for (UQD_MarkerArchetype* Archetype : GetMarkerArchetypes()) {
    // Tags must be equal, so a parent tag does not match its child; if two archetypes share a tag,
    // the first in the list wins.
    if (Archetype->CategoryTag == Tag) return Archetype;
  }
  return nullptr;
}

FQD_MarkerHandle UQD_MapManager::NewHandle() const {
  // Low 32 bits of the GUID's hash; 0 is the invalid handle and a taken one would be refused.
  for (;;) {
    const FQD_MarkerHandle Handle{GetTypeHash(FGuid::NewGuid())};
    if (Handle.IsValid() && !Markers.Contains(Handle)) return Handle;
  }
}

FQD_MarkerHandle UQD_MapManager::AddMarker(const FQD_MarkerSpec& Spec) {
  FQD_MapMarker Marker;
  Marker.Archetype = FindArchetypeByTag(Spec.ArchetypeTag);
  // An unknown archetype tag does not stop the marker from being added; it only stays without a
  // category, and GetActiveTags passes over it.
  if (const UQD_MarkerArchetype* Archetype = Marker.Archetype.Get()) Marker.CategoryTag = Archetype->CategoryTag;
  Marker.Location = Spec.Transform.GetLocation();
  Marker.Rotation = Spec.Transform.Rotator();
  Marker.Payloads = Spec.Payloads;
  Marker.DisplayName = Spec.DisplayName;
  Marker.Handle = Spec.PreferredHandle.IsValid() ? Spec.PreferredHandle : NewHandle();
  // Checked before anything is changed, so a refused marker leaves the list, the index and the
  // saved specs as they were.
  if (Markers.Contains(Marker.Handle)) {
    UE_LOG(LogQDWorldMap, Warning, "UQD_MapManager::AddMarker rejected duplicate handle on %s",
           GetNameSafe(Markers.OwningManager.Get()).c_str());
    // The marker spec is not stored either: a rejected marker must not come back after a load.
    return FQD_MarkerHandle();
  }
  // Copied out because the marker is moved from on the next line.
  const FQD_MarkerHandle Handle = Marker.Handle;
  Markers.Items.push_back(std::move(Marker));
  const int32 Index = Num(Markers.Items) - 1;
  // Entered before the listeners run, so they can already look the new marker up by its handle.
  Markers.HandleToIndex[Handle] = Index;
  Markers.HandleMarkerAdded(Markers.Items[Index]);
  // A listener may have changed the list; find the item again.
  if (FQD_MapMarker* Added = Markers.Find(Handle)) Markers.MarkItemDirty(*Added);
  if (Spec.IsPersistent) PersistentMarkers[Handle] = Spec;
  return Handle;
}

bool UQD_MapManager::RemoveMarker(const FQD_MarkerHandle& Handle) {
  // Looking up first also matters for the index map, where the subscript below would insert an
  // entry for an unknown handle.
  if (!Markers.Find(Handle)) return false;
  const int32 Index = Markers.HandleToIndex[Handle];
  FQD_MapMarker Removed = Markers.Items[Index];
  // Assigned separately from the item copy, as in FindMarker, so the removal handler gets the
  // features too.
  Removed.Features = Markers.Items[Index].Features;
  Markers.HandleToIndex.erase(Handle);
  const int32 Last = Num(Markers.Items) - 1;
  // The last item fills the gap, so removal need not shift the rest but does not keep the order.
  // Removing index 1 of 4 moves item 3 into slot 1 and changes its index entry from 3 to 1. When
  // the removed item is itself the last, this must be skipped, or its erased handle would be
  // entered again.
  if (Index != Last) {
    Markers.Items[Index] = std::move(Markers.Items[Last]);
    Markers.HandleToIndex[Markers.Items[Index].Handle] = Index;
  }
  Markers.Items.pop_back();
  // Runs once the list and index agree again, and on the copy, since the marker's slot is already
  // gone.
  Markers.HandleMarkerRemoved(Removed);
  // There is no item left to mark, so the array as a whole is marked to replicate the removal.
  Markers.MarkArrayDirty();
  PersistentMarkers.erase(Handle);
  return true;
}

bool UQD_MapManager::FindMarker(const FQD_MarkerHandle& Handle, FQD_MapMarker& OutMarker) const {
  const FQD_MapMarker* Found = Markers.Find(Handle);
  // OutMarker is left untouched when the handle is unknown. On success it is a copy, so editing it
  // does not change the map.
  if (!Found) return false;
  OutMarker = *Found;
  OutMarker.Features = Found->Features;
  return true;
}

void UQD_MapManager::UpdateMarkerLocation(const FQD_MarkerHandle& Handle, const FVector& NewWorldLocation) {
  // An unknown handle is ignored. The item must be marked dirty after the change, or clients would
  // not be sent the new location.
  if (FQD_MapMarker* Item = Markers.Find(Handle)) {
    Item->Location = NewWorldLocation;
    Markers.MarkItemDirty(*Item);
  }
}

void UQD_MapManager::UpdateMarkerRotation(const FQD_MarkerHandle& Handle, const FRotator& NewRotation) {
  if (FQD_MapMarker* Item = Markers.Find(Handle)) {
    Item->Rotation = NewRotation;
    Markers.MarkItemDirty(*Item);
  }
}

FGameplayTagContainer UQD_MapManager::GetActiveTags() const {
  FGameplayTagContainer Tags;
  for (const FQD_MapMarker& Marker : Markers.Items) {
    // Markers that share a category add their tag only once.
    if (Marker.CategoryTag.IsValid()) Tags.AddTag(Marker.CategoryTag);
  }
  return Tags;
}

FQD_MarkerEventDelegateHandle UQD_MapManager::AddOnMarkerEvent(FQD_OnMarkerEventDynamic Delegate) {
  FQD_MarkerEventDelegateHandle Result;
  // The lambda keeps its own copy of the delegate, so the caller's may go away. The returned
  // handle is what RemoveOnMarkerEvent needs to take it off again.
  Result.Handle = Markers.OnMarkerEvent.AddLambda(
      [Delegate](EQD_MarkerEventType Type, const FQD_MapMarker& Marker, UQD_MapManager* Manager) {
        Delegate.ExecuteIfBound(Type, Marker, Manager);
      });
  return Result;
}

void UQD_MapManager::RemoveOnMarkerEvent(FQD_MarkerEventDelegateHandle DelegateHandle) {
  // A default-made handle, which was never registered, is ignored.
  if (DelegateHandle.Handle.IsValid()) Markers.OnMarkerEvent.Remove(DelegateHandle.Handle);
}

void UQD_MapManager::RestorePersistentMarkers() {
  // Moved out first because RemoveMarker and AddMarker both change PersistentMarkers, which must
  // not happen to the map being walked. The clear after it gives the moved-from map a known empty
  // state.
  TMap<FQD_MarkerHandle, FQD_MarkerSpec> Saved = std::move(PersistentMarkers);
  PersistentMarkers.clear();
  for (const auto& [Handle, SavedSpec] : Saved) {
    FQD_MarkerSpec Spec = SavedSpec;
    // The key is the handle the marker really had; the spec may hold none if the handle was
    // generated when the marker was added.
    Spec.PreferredHandle = Handle;
    // Makes AddMarker store the spec again, since the saved map was emptied above.
    Spec.IsPersistent = true;
    // The saved marker replaces one the world already put under its handle, so no saved spec
    // is refused and then lost at the next save.
    RemoveMarker(Handle);
    AddMarker(Spec);
  }
}

UMaterialInstanceDynamic* UQD_MapManager::GetMapMaterial() const { return MapMaterialInstance.Get(); }
