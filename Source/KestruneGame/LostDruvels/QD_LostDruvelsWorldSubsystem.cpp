/*
 * Moves a request from ActiveSearchRequests to PendingFoundMarkers and finally to a map marker,
 * under one GUID that also keys its open areas in AreaHandles. An area that fires first reports
 * who entered through OnAnySearchAreaResolved and then runs HandleResolved, which closes the
 * sibling areas, broadcasts the find and tries the marker. Identity, avatar and load events lead
 * back to RefreshPendingMarkers, which drops its old bindings and tries the pending requests
 * again. Handles and bindings are not saved: a load drops them, and they are rebuilt from the
 * request maps once the world is ready.
 */
#include "KestruneGame/LostDruvels/QD_LostDruvelsWorldSubsystem.h"

#include <algorithm>

#include "Framework/GameStateBase.h"
#include "Components/QD_MapManager.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Map/Features/QD_GameMarkerFeatures.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Object/Reflection.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_LostDruvelsSearchRequest, KestruneGame) {
  const EPropertyFlags Saved = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, LocationData, Saved);
  QD_PROPERTY(R, QuestTag, CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, DruvelIdentity, Saved);
  QD_PROPERTY(R, SearchRadius, Saved);
  QD_PROPERTY(R, HintRadius, Saved);
}

QD_IMPLEMENT_STRUCT(FQD_FoundDruvelInfo, KestruneGame) {
  QD_PROPERTY(R, DruvelIdentity, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, Transform, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UQD_LostDruvelsWorldSubsystem, KestruneGame) {
  QD_PROPERTY(R, ActiveSearchRequests, CPF_SaveGame);
  QD_PROPERTY(R, PendingFoundMarkers, CPF_SaveGame);
  QD_FUNCTION(R, RequestLostDruvelsSearchArea, FUNC_Native | FUNC_BlueprintCallable, {"Request"});
  QD_FUNCTION(R, ResolveOnLoad, FUNC_Native);
  QD_FUNCTION(R, RefreshPendingMarkers, FUNC_Native);
  QD_FUNCTION(R, OnIdentityInitialized, FUNC_Native, {"Identity"});
  QD_FUNCTION(R, OnAvatarReady, FUNC_Native, {"Representation", "Avatar"});
  QD_FUNCTION(R, OnRepresentationChanged, FUNC_Native, {"Identity", "Previous", "Current"});
  QD_FUNCTION(R, OnAnySearchAreaResolved, FUNC_Native, {"Handle", "ResolvedBy"});
}

UQD_LostDruvelsWorldSubsystem* UQD_LostDruvelsWorldSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_LostDruvelsWorldSubsystem>() : nullptr;
}

// Clients get no instance, so Get returns null there and its callers have to check the result.
bool UQD_LostDruvelsWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return Super::ShouldCreateSubsystem(Outer) && World && World->IsGameWorld() && !World->IsNetMode(NM_Client);
}

void UQD_LostDruvelsWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // InitializeDependency brings these subsystems up before the bindings below are made, whatever
  // order the collection would have used.
  auto* Identities = Collection.InitializeDependency<UQD_GurrowIdentitySubsystem>();
  auto* Barrier = Collection.InitializeDependency<UQD_RestoreBarrierSubsystem>();
  if (auto* Areas = Collection.InitializeDependency<UQD_SearchAreaSubsystem>()) {
    Areas->OnSearchAreaResolved.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnAnySearchAreaResolved);
  }
  if (Barrier) Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::ResolveOnLoad);
  if (Identities) {
    Identities->OnIdentityInitialized.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnIdentityInitialized);
    Identities->OnIdentityLibraryReady.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::RefreshPendingMarkers);
    Identities->OnIdentityLibraryRestoredFromSave.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::RefreshPendingMarkers);
  }
  // The event is shared by all worlds, so HandleLoadCountChanged filters by world. The weak lambda
  // ties the binding to this object's lifetime.
  LoadCountHandle = QD_SaveLoad::OnWorldLoadCountChanged.AddWeakLambda(
      this, [this](UWorld* World, int32 Count) { HandleLoadCountChanged(World, Count); });
}

void UQD_LostDruvelsWorldSubsystem::Deinitialize() {
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Identities->OnIdentityInitialized.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnIdentityInitialized);
    Identities->OnIdentityLibraryReady.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::RefreshPendingMarkers);
    Identities->OnIdentityLibraryRestoredFromSave.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::RefreshPendingMarkers);
  }
  QD_SaveLoad::OnWorldLoadCountChanged.RemoveAll(this);
  LoadCountHandle.Reset();
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::ResolveOnLoad);
  }
  // Runs after the load, barrier and identity events are unbound, so none of those can open areas
  // or add bindings again during the teardown.
  CancelAllSearchAreas();
  UnbindPendingCallbacks();
  if (UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(GetWorld())) {
    Areas->OnSearchAreaResolved.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnAnySearchAreaResolved);
  }
}

void UQD_LostDruvelsWorldSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  // Does nothing while the barrier is closed; OnWorldReady then gets here through ResolveOnLoad.
  RefreshPendingMarkers();
}

// Both conditions must hold, and a missing barrier counts as not ready. An open barrier with a
// load count of 1 still gives false.
bool UQD_LostDruvelsWorldSubsystem::IsWorldReadyForSearch() const {
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  return Barrier && Barrier->IsWorldReady() && QD_SaveLoad::GetLoadCount(GetWorld()) == 0;
}

void UQD_LostDruvelsWorldSubsystem::RequestLostDruvelsSearchArea(const FQD_LostDruvelsSearchRequest& Request) {
  // Radii and location are not compared: the same quest and Druvel with a SearchRadius of 2000
  // instead of 1000 leaves the first request unchanged.
  for (const auto& [Guid, Active] : ActiveSearchRequests) {
    if (Active.QuestTag == Request.QuestTag && Active.DruvelIdentity == Request.DruvelIdentity) return;
  }
  const FGuid Guid = FGuid::NewGuid();
  // Stored before the areas open, because an area can resolve while it is being created and
  // HandleResolved looks the GUID up here. If the barrier is still closed no area opens, and
  // ResolveOnLoad later works from this stored copy.
  ActiveSearchRequests[Guid] = Request;
  CreateSearchAreasForRequest(Request, Guid);
}

// A handle enters AreaHandles only after RequestSearchArea has returned, so an area that resolves
// while it opens is not found here.
FGuid UQD_LostDruvelsWorldSubsystem::FindRequestOfSearchArea(FQD_SearchAreaHandle Handle) const {
  for (const auto& [Guid, Handles] : AreaHandles) {
    for (const FQD_SearchAreaHandle& Each : Handles) {
      if (Each == Handle) return Guid;
    }
  }
  return FGuid();
}

TArray<FQD_SearchAreaHandle> UQD_LostDruvelsWorldSubsystem::GetSearchAreasOf(const FGuid& Guid) const {
  // Uses find because operator[] would add an empty entry for an unknown GUID. The caller gets a
  // copy and may cancel areas while walking it.
  const auto It = AreaHandles.find(Guid);
  return It == AreaHandles.end() ? TArray<FQD_SearchAreaHandle>() : It->second;
}

void UQD_LostDruvelsWorldSubsystem::CreateSearchAreasForRequest(const FQD_LostDruvelsSearchRequest& Request, const FGuid& Guid) {
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  if (!Barrier || !Barrier->IsWorldReady()) return;
  UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(GetWorld());
  const UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(GetWorld());
  TArray<UQD_Location*> Found;
  if (Locations) Locations->GetLocationsFromAsset(Request.LocationData.Get(), Found);
  // A missing locations subsystem ends up here too. The request stays active without areas, so the
  // next ResolveOnLoad tries it again.
  if (Found.empty()) {
    const UQD_LocationPrimaryDataAsset* Asset = Request.LocationData.Get();
    UE_LOG(LogQD_LostDruvelsWorldSubsystem, Error, "Failed to find locations from asset %s",
           Asset ? *Asset->GetName() : "None");
    return;
  }
  if (!Areas) return;

  FQD_SearchAreaRequest AreaRequest;
  AreaRequest.TriggerRadius = Request.SearchRadius;
  AreaRequest.HintRadius = Request.HintRadius;
  AreaRequest.HintPinRequest.MarkerArchetypeTag = KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea;
  if (const UQD_QuestStateSubsystem* Quests = UQD_QuestStateSubsystem::Get(GetWorld())) {
    if (const UQD_QuestAsset* Quest = Quests->GetQuestAssetByTag(Request.QuestTag)) {
      AreaRequest.HintPinRequest.DisplayName = Quest->GetQuestName();
    }
  }
  FQD_MarkerFeature_QuestTrackerVisibility_Payload Tracker;
  Tracker.QuestType = Request.QuestTag;
  AreaRequest.HintPinRequest.Payloads.push_back(FInstancedStruct::Make(Tracker));
  // The area keeps this callback after the method has returned, so it holds the subsystem weakly
  // and the GUID by value. Passing the GUID instead of the request lets HandleResolved notice that
  // the search has already ended.
  const TWeakObjectPtr<UQD_LostDruvelsWorldSubsystem> WeakThis(this);
  AreaRequest.OnResolved = [WeakThis, Guid] {
    if (UQD_LostDruvelsWorldSubsystem* Self = WeakThis.Get()) Self->HandleResolved(Guid);
  };

  // Only PreciseLocation changes between passes. With three locations and a player standing at the
  // second, the first area is already in AreaHandles and HandleResolved cancels it, the second
  // resolves as it opens, and the third is never requested.
  for (UQD_Location* Location : Found) {
    if (!IsValid(Location)) continue;
    AreaRequest.PreciseLocation = Location->GetWorldPosition();
    const FQD_SearchAreaHandle Handle = Areas->RequestSearchArea(AreaRequest);
    // A player already standing at this location resolves the request while it opens.
    if (!ActiveSearchRequests.contains(Guid)) {
      // HandleResolved could not reach this handle, as it was not stored yet. If the area itself
      // fired, it has left the active list and the cancel returns false. Storing the handle
      // instead would leave an AreaHandles entry for a search that is over.
      Areas->CancelSearchArea(Handle);
      break;
    }
    AreaHandles[Guid].push_back(Handle);
  }
}

void UQD_LostDruvelsWorldSubsystem::HandleResolved(const FGuid& Guid) {
  const auto It = ActiveSearchRequests.find(Guid);
  if (It == ActiveSearchRequests.end()) return;
  // Copied before the erase because the pending entry and the broadcast still need it. Erasing
  // this early lets the first area win: another one firing for the same GUID finds nothing and
  // returns above.
  const FQD_LostDruvelsSearchRequest Request = It->second;
  ActiveSearchRequests.erase(It);
  TArray<FQD_SearchAreaHandle> Handles;
  if (const auto Stored = AreaHandles.find(Guid); Stored != AreaHandles.end()) {
    Handles = std::move(Stored->second);
    AreaHandles.erase(Stored);
  }
  if (UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(GetWorld())) {
    // The area that fired may be in this list as well; the area subsystem has already dropped it,
    // so cancelling it changes nothing.
    for (const FQD_SearchAreaHandle& Handle : Handles) Areas->CancelSearchArea(Handle);
  }
  // Recorded before the broadcast, so listeners already find the request among the pending ones.
  PendingFoundMarkers[Guid] = Request;
  AActor* ResolvedBy = LastResolvedBy.Get();
  // Read and cleared before the broadcast, since a listener may start another search that resolves
  // at once and sets this field again.
  LastResolvedBy = nullptr;
  OnLostDruvelFound.Broadcast(Request, ResolvedBy);
  RefreshPendingMarkers();
}

void UQD_LostDruvelsWorldSubsystem::OnAnySearchAreaResolved(FQD_SearchAreaHandle Handle, AActor* ResolvedBy) {
  LastResolvedBy = ResolvedBy;
}

void UQD_LostDruvelsWorldSubsystem::RefreshPendingMarkers() {
  if (!IsWorldReadyForSearch()) return;
  // Starts again from no bindings, so finished requests and replaced representations stop calling
  // back.
  UnbindPendingCallbacks();
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld());
  // Walks a copy because TryAddFoundMarker erases from the map. The contains test below skips
  // requests that have gone since the copy was made.
  const TMap<FGuid, FQD_LostDruvelsSearchRequest> Pending = PendingFoundMarkers;
  for (const auto& [Guid, Request] : Pending) {
    UQD_GurrowIdentityRuntimeData* Identity =
        Identities ? Identities->FindGurrowIdentity({EQD_GurrowIdentityType::Druvel, Request.DruvelIdentity}) : nullptr;
    if (!IsValid(Identity) || !PendingFoundMarkers.contains(Guid)) continue;
    if (TryAddFoundMarker(Guid, Identity)) continue;
    // Sets up two waits: for the representation to change and, if there is one now, for its avatar
    // to be ready. Pending requests for the same identity share one binding, as both
    // AddUniqueDynamic and the list search keep duplicates out.
    Identity->OnAvatarRepresentationChanged.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnRepresentationChanged);
    if (std::find(BoundIdentities.begin(), BoundIdentities.end(), TWeakObjectPtr<UQD_GurrowIdentityRuntimeData>(Identity)) ==
        BoundIdentities.end()) {
      BoundIdentities.push_back(Identity);
    }
    UQD_GurrowAvatarRepresentation* Representation = Identity->GetAvatarRepresentation();
    if (!IsValid(Representation)) continue;
    Representation->OnAvatarReady.AddUniqueDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnAvatarReady);
    if (std::find(BoundRepresentations.begin(), BoundRepresentations.end(),
                  TWeakObjectPtr<UQD_GurrowAvatarRepresentation>(Representation)) == BoundRepresentations.end()) {
      BoundRepresentations.push_back(Representation);
    }
  }
  if (PendingFoundMarkers.empty()) UnbindPendingCallbacks();
}

// Identity must be valid, which the caller checks. Each false return comes before the first
// change, so the request stays pending for a later refresh.
bool UQD_LostDruvelsWorldSubsystem::TryAddFoundMarker(const FGuid& Guid, UQD_GurrowIdentityRuntimeData* Identity) {
  UQD_GurrowAvatarRepresentation* Representation = Identity->GetAvatarRepresentation();
  if (!IsValid(Representation) || Representation->IsPending() || Representation->IsReleased()) return false;
  AActor* Avatar = Representation->GetAvatar();
  if (!IsValid(Avatar) || Avatar->IsActorBeingDestroyed()) return false;
  AGameStateBase* GameState = GetWorld() ? GetWorld()->GetGameState<AGameStateBase>() : nullptr;
  UQD_MapManager* Map = GameState ? GameState->FindComponentByClass<UQD_MapManager>() : nullptr;
  if (!Map) return false;
  FQD_MarkerSpec Spec;
  Spec.ArchetypeTag = KestruneGameplayTags::TAG_UI_Map_Pin_FoundDruvel;
  const USceneComponent* Root = Avatar->GetRootComponent();
  // The spec takes the avatar's place at this moment and carries no link to the avatar itself.
  Spec.Transform = Root ? Root->GetComponentTransform() : FTransform::Identity;
  Spec.DisplayName = Identity->GetDisplayName();
  Spec.IsPersistent = true;
  // Erased before AddMarker, so a refresh set off by the new marker cannot add it a second time.
  PendingFoundMarkers.erase(Guid);
  Map->AddMarker(Spec);
  return true;
}

// The two lists are the only record of where this subsystem is bound, so a binding made without an
// entry would stay behind. Objects that have been destroyed are skipped, as their delegates went
// with them.
void UQD_LostDruvelsWorldSubsystem::UnbindPendingCallbacks() {
  for (const TWeakObjectPtr<UQD_GurrowIdentityRuntimeData>& Identity : BoundIdentities) {
    if (UQD_GurrowIdentityRuntimeData* Live = Identity.Get()) {
      Live->OnAvatarRepresentationChanged.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnRepresentationChanged);
    }
  }
  for (const TWeakObjectPtr<UQD_GurrowAvatarRepresentation>& Representation : BoundRepresentations) {
    if (UQD_GurrowAvatarRepresentation* Live = Representation.Get()) {
      Live->OnAvatarReady.RemoveDynamic(this, &UQD_LostDruvelsWorldSubsystem::OnAvatarReady);
    }
  }
  BoundIdentities.clear();
  BoundRepresentations.clear();
}

void UQD_LostDruvelsWorldSubsystem::CancelAllSearchAreas() {
  // Taken out first, so handlers of the cancel event see no open areas and cannot disturb the
  // loop. The requests stay in ActiveSearchRequests: this closes areas without ending searches.
  const TMap<FGuid, TArray<FQD_SearchAreaHandle>> Handles = std::move(AreaHandles);
  AreaHandles.clear();
  UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(GetWorld());
  if (!IsValid(Areas)) return;
  for (const auto& [Guid, List] : Handles) {
    for (const FQD_SearchAreaHandle& Handle : List) Areas->CancelSearchArea(Handle);
  }
}

void UQD_LostDruvelsWorldSubsystem::ResolveOnLoad() {
  // Called both when the barrier opens and when the load count falls to zero; until both have
  // happened this check turns the call away.
  if (!IsWorldReadyForSearch()) return;
  // Closing the present areas first keeps a repeated call from leaving two areas at each location.
  CancelAllSearchAreas();
  // Copied because an area that resolves while it opens erases its request from the map being
  // walked.
  const TMap<FGuid, FQD_LostDruvelsSearchRequest> Active = ActiveSearchRequests;
  for (const auto& [Guid, Request] : Active) {
    if (ActiveSearchRequests.contains(Guid)) CreateSearchAreasForRequest(Request, Guid);
  }
  RefreshPendingMarkers();
}

void UQD_LostDruvelsWorldSubsystem::HandleLoadCountChanged(UWorld* World, int32 LoadCount) {
  if (World != GetWorld()) return;
  if (LoadCount == 0) {
    ResolveOnLoad();
    return;
  }
  // A nonzero count closes areas and drops bindings but leaves both request maps alone. For counts
  // of 1, 2, 1, 0 the first call does the closing and only the 0 opens areas again.
  CancelAllSearchAreas();
  UnbindPendingCallbacks();
}

void UQD_LostDruvelsWorldSubsystem::OnIdentityInitialized(UQD_GurrowIdentityRuntimeData* Identity) { RefreshPendingMarkers(); }

void UQD_LostDruvelsWorldSubsystem::OnAvatarReady(UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar) {
  RefreshPendingMarkers();
}

// The refresh unbinds everything and binds anew, which moves the avatar callback from Previous to
// Current without using either argument.
void UQD_LostDruvelsWorldSubsystem::OnRepresentationChanged(UQD_GurrowIdentityRuntimeData* Identity,
                                                            UQD_GurrowAvatarRepresentation* Previous,
                                                            UQD_GurrowAvatarRepresentation* Current) {
  RefreshPendingMarkers();
}
