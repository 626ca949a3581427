#pragma once
// UQD_LostDruvelsWorldSubsystem: a quest's search for a lost Druvel. A request names a location
// asset; every placed location of it gets a search area with a hint pin on the world map. The
// first player character in any of them resolves the request: its areas close and the Druvel is
// found. A found Druvel gets a persistent marker at its avatar once the avatar exists; until
// then the request waits as pending, listening to the identity system. Both lists are saved
// with the world and resolved again after a load. Exists only where the game rules run.

#include "Core/CoreMinimal.h"
#include "Core/Guid.h"
#include "KestruneGame/LostDruvels/QD_SearchAreaSubsystem.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTag.h"
#include "World/WorldSubsystem.h"

class AActor;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;
class UQD_LocationPrimaryDataAsset;

struct FQD_LostDruvelsSearchRequest {
  QD_STRUCT(FQD_LostDruvelsSearchRequest)
  TObjectPtr<UQD_LocationPrimaryDataAsset> LocationData;
  FGameplayTag QuestTag;
  FName DruvelIdentity;
  float SearchRadius = 1000.f;
  float HintRadius = 5000.f;
};

// For scripts; the native code does not use it.
struct FQD_FoundDruvelInfo {
  QD_STRUCT(FQD_FoundDruvelInfo)
  FText DruvelIdentity;
  FTransform Transform;
};

// Native: a search was resolved, by the character that found the Druvel (the quest step that
// asked for it counts the find for that character's player).
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnLostDruvelFound, const FQD_LostDruvelsSearchRequest&, AActor*);

class UQD_LostDruvelsWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_LostDruvelsWorldSubsystem, UWorldSubsystem)

  static UQD_LostDruvelsWorldSubsystem* Get(const UObject* WorldContextObject);

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void OnWorldBeginPlay(UWorld& InWorld) override;

  // Ignored while a request of the same quest and Druvel is active.
  void RequestLostDruvelsSearchArea(const FQD_LostDruvelsSearchRequest& Request);
  // Which active request opened the area; an invalid GUID for none.
  FGuid FindRequestOfSearchArea(FQD_SearchAreaHandle Handle) const;
  TArray<FQD_SearchAreaHandle> GetSearchAreasOf(const FGuid& Guid) const;

  void ResolveOnLoad();
  void RefreshPendingMarkers();
  void OnIdentityInitialized(UQD_GurrowIdentityRuntimeData* Identity);
  void OnAvatarReady(UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar);
  void OnRepresentationChanged(UQD_GurrowIdentityRuntimeData* Identity, UQD_GurrowAvatarRepresentation* Previous,
                               UQD_GurrowAvatarRepresentation* Current);
  // Any area of the world fired; the resolve callback that follows at once reads who did.
  void OnAnySearchAreaResolved(FQD_SearchAreaHandle Handle, AActor* ResolvedBy);

  FQD_OnLostDruvelFound OnLostDruvelFound;

  TMap<FGuid, FQD_LostDruvelsSearchRequest> ActiveSearchRequests;
  TMap<FGuid, FQD_LostDruvelsSearchRequest> PendingFoundMarkers;

 private:
  bool IsWorldReadyForSearch() const;
  void CreateSearchAreasForRequest(const FQD_LostDruvelsSearchRequest& Request, const FGuid& Guid);
  void HandleResolved(const FGuid& Guid);
  bool TryAddFoundMarker(const FGuid& Guid, UQD_GurrowIdentityRuntimeData* Identity);
  void UnbindPendingCallbacks();
  void CancelAllSearchAreas();
  void HandleLoadCountChanged(UWorld* World, int32 LoadCount);

  TMap<FGuid, TArray<FQD_SearchAreaHandle>> AreaHandles;
  TArray<TWeakObjectPtr<UQD_GurrowIdentityRuntimeData>> BoundIdentities;
  TArray<TWeakObjectPtr<UQD_GurrowAvatarRepresentation>> BoundRepresentations;
  FDelegateHandle LoadCountHandle;
  TWeakObjectPtr<AActor> LastResolvedBy;
};
