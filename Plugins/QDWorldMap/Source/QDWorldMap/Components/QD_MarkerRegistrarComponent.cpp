/*
 * Ties one marker on a map to the actor that owns the component. BeginPlay finds the manager and
 * calls RegisterFromDefaults, which builds a request and passes it to Register; callers may also
 * use Register directly. Register either adopts an existing handle or turns the request into a
 * spec for the manager's AddMarker. ActiveHandle and CachedManager belong together: both are set
 * when a marker is taken on, and Unregister needs both to remove it and then clears them.
 */
#include "Components/QD_MarkerRegistrarComponent.h"

#include <cmath>

#include "Components/QD_MapManager.h"
#include "Framework/GameStateBase.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_RequestNewMarkerData, QDWorldMap) {
  QD_PROPERTY(R, Manager, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, MarkerArchetypeTag, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, DisplayName, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, Location, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, Rotation, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, IsPersistent, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, Payloads, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, ExistingHandle, CPF_BlueprintVisible | CPF_Transient);
}

QD_IMPLEMENT_CLASS(UQD_MarkerRegistrarComponent, QDWorldMap) {
  QD_PROPERTY(R, MarkerCategory, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, RemoveOnEndPlay, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AutoRegisterMarker, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CachedManager, CPF_Transient);
  QD_FUNCTION(R, Register, FUNC_Native | FUNC_BlueprintCallable, {"RequestData"});
  QD_FUNCTION(R, RegisterFromDefaults, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, TryReconnect, FUNC_Native | FUNC_BlueprintCallable, {"ExistingHandle"});
  QD_FUNCTION(R, GetActiveHandle, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, Unregister, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, HasActiveHandle, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UQD_MarkerRegistrarComponent::UQD_MarkerRegistrarComponent() { PrimaryComponentTick.bCanEverTick = false; }

// Null when there is no world, no game state yet or no map manager on it, so callers must check
// the result.
UQD_MapManager* UQD_MarkerRegistrarComponent::FindMapManager() const {
  const UWorld* World = GetWorld();
  const AGameStateBase* GameState = World ? World->GetGameState<AGameStateBase>() : nullptr;
  return GameState ? GameState->FindComponentByClass<UQD_MapManager>() : nullptr;
}

FVector UQD_MarkerRegistrarComponent::OwnerLocation() const {
  const AActor* Owner = GetOwner();
  return Owner && Owner->GetRootComponent() ? Owner->GetActorLocation() : FVector::ZeroVector;
}

FQD_MarkerHandle UQD_MarkerRegistrarComponent::Register(const FQD_RequestNewMarkerData& RequestData) {
  const AActor* Owner = GetOwner();
  if (!Owner || !Owner->HasAuthority()) return FQD_MarkerHandle();
  // One component holds at most one marker. A second call changes nothing and gives back the first
  // handle; call Unregister first to register with other data.
  if (ActiveHandle.IsValid()) {
    UE_LOG(LogQDWorldMap, Warning,
           "MarkerRegistrarComponent on %s already has an active marker handle. Returning existing handle instead of registering a new marker.",
           GetNameSafe(Owner).c_str());
    return ActiveHandle;
  }
  UQD_MapManager* Manager = IsValid(RequestData.Manager.Get()) ? RequestData.Manager.Get() : FindMapManager();
  if (!Manager) return FQD_MarkerHandle();
  // A handle the manager still knows is adopted as it is: no marker is added, and the tag, name,
  // location and payloads of the request are ignored. An unknown handle falls through to a new
  // marker, whose spec leaves PreferredHandle at 0.
  if (RequestData.ExistingHandle.IsValid() && Manager->HasMarker(RequestData.ExistingHandle)) {
    ActiveHandle = RequestData.ExistingHandle;
    CachedManager = Manager;
    return ActiveHandle;
  }
  const FGameplayTag Tag = RequestData.MarkerArchetypeTag.IsValid() ? RequestData.MarkerArchetypeTag : MarkerCategory;
  const UQD_MarkerArchetype* Archetype = UQD_MapManager::FindArchetypeByTag(Tag);
  if (!Archetype) {
    UE_LOG(LogQDWorldMap, Error, "MarkerRegistrarComponent on %s: no archetype found for category %s", GetNameSafe(Owner).c_str(),
           Tag.ToString().c_str());
    return FQD_MarkerHandle();
  }
  const FVector& Asked = RequestData.Location;
  // One axis beyond 0.0001 is enough to count as a location. (0, 0, 5) is used as asked, while (0,
  // 0, 0.00005) gives the owner's location, and so does a request for the exact world origin.
  const bool bUseAsked = std::abs(Asked.X) > 0.0001 || std::abs(Asked.Y) > 0.0001 || std::abs(Asked.Z) > 0.0001;
  FQD_MarkerSpec Spec;
  Spec.ArchetypeTag = Tag;
  Spec.Transform = FTransform(RequestData.Rotation, bUseAsked ? Asked : OwnerLocation());
  // The name comes from the request, then from the archetype, then from the archetype's object
  // name. The last case logs an error but still registers the marker.
  if (!RequestData.DisplayName.IsEmpty()) {
    Spec.DisplayName = RequestData.DisplayName;
  } else if (!Archetype->DisplayName.IsEmpty()) {
    Spec.DisplayName = Archetype->DisplayName;
  } else {
    UE_LOG(LogQDWorldMap, Error, "MarkerRegistrarComponent on actor %s failed to determine display name for marker", GetNameSafe(Owner).c_str());
    Spec.DisplayName = FText::FromString(Archetype->GetName());
  }
  Spec.IsPersistent = RequestData.IsPersistent;
  Spec.Payloads = RequestData.Payloads;
  // AddMarker can refuse and return an invalid handle. HasActiveHandle is then false, and a later
  // Register tries again.
  ActiveHandle = Manager->AddMarker(Spec);
  CachedManager = Manager;
  return ActiveHandle;
}

FQD_MarkerHandle UQD_MarkerRegistrarComponent::RegisterFromDefaults() {
  const AActor* Owner = GetOwner();
  // With AutoRegisterMarker off this does nothing even when called by hand; Register itself does
  // not look at that flag.
  if (!AutoRegisterMarker || !Owner || !Owner->HasAuthority()) return FQD_MarkerHandle();
  FQD_RequestNewMarkerData Request;
  Request.Manager = FindMapManager();
  Request.MarkerArchetypeTag = MarkerCategory;
  Request.Location = OwnerLocation();
  return Register(Request);
}

bool UQD_MarkerRegistrarComponent::TryReconnect(const FQD_MarkerHandle& ExistingHandle) {
  if (!ExistingHandle.IsValid()) return false;
  // The weak cached manager is preferred and the game state is searched only when it is gone. On
  // failure ActiveHandle and CachedManager keep their values.
  UQD_MapManager* Manager = CachedManager.IsValid() ? CachedManager.Get() : FindMapManager();
  if (!Manager || !Manager->HasMarker(ExistingHandle)) return false;
  ActiveHandle = ExistingHandle;
  CachedManager = Manager;
  return true;
}

void UQD_MarkerRegistrarComponent::Unregister() {
  if (!ActiveHandle.IsValid()) return;
  // If the manager no longer exists there is nothing to remove the marker from, but the handle is
  // still cleared so that Register can run again.
  if (UQD_MapManager* Manager = CachedManager.Get()) Manager->RemoveMarker(ActiveHandle);
  ActiveHandle = FQD_MarkerHandle();
  CachedManager = nullptr;
}

void UQD_MarkerRegistrarComponent::BeginPlay() {
  Super::BeginPlay();
  // Cached even if RegisterFromDefaults then returns early, for instance without authority.
  CachedManager = FindMapManager();
  RegisterFromDefaults();
}

void UQD_MarkerRegistrarComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // Other reasons for ending play, such as a level being unloaded, leave the marker on the map.
  if (EndPlayReason == EEndPlayReason::Destroyed && RemoveOnEndPlay && ActiveHandle.IsValid()) Unregister();
  Super::EndPlay(EndPlayReason);
}
