#pragma once
// UQD_GurrowIdentitySubsystem: the world's owner of every creature and player identity. It
// keys identities by their description, creates them on demand on the server, keeps them in
// the replicated library actor (which the world save writes and reads), and declares the
// library ready once world start-up has restored it: the server inside
// FinalizeIdentityLibrary, a client once it has received every identity the server declared.
// Readiness gates player spawning on the main level and the autosave.
//
// The phase runs Uninitialized -> Loading (from initialisation) -> Ready and never goes back.

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "KestruneGame/Data/Characters/Identity/QD_IdentitySpawnOffer.h"
#include "World/TimerManager.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "World/WorldSubsystem.h"

class AQD_GurrowIdentityLibraryState;
class APlayerController;
class APlayerState;
class UQD_BaseGurrowIdentityData;
class UQD_GurrowIdentityCollection;
class UQD_GurrowIdentityRuntimeData;
class UQD_SpawnPointComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnIdentityLibraryEvent);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnIdentityInitialized, UQD_GurrowIdentityRuntimeData*, RuntimeIdentity);
DECLARE_MULTICAST_DELEGATE(FQD_OnIdentityLibraryReadyNative);
DECLARE_MULTICAST_DELEGATE(FQD_OnPlayerIdentitiesChanged);

class UQD_GurrowIdentitySubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_GurrowIdentitySubsystem, UWorldSubsystem)

  static UQD_GurrowIdentitySubsystem* Get(const UWorld* World);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void OnWorldBeginPlay(UWorld& InWorld) override;
  void Deinitialize() override;

  // ---- Queries ----
  bool IsReady() const { return LibraryPhase == EQD_GurrowIdentityLibraryPhase::Ready; }
  bool IsLibraryReady() const { return IsReady(); }
  EQD_GurrowIdentityLibraryPhase GetLibraryPhase() const { return LibraryPhase; }
  AQD_GurrowIdentityLibraryState* GetLibraryState() const;
  bool HasRestoredFromSave() const { return bRestoredFromSave; }
  UQD_GurrowIdentityRuntimeData* FindGurrowIdentity(const FQD_GurrowIdentityDescription& InDescription) const;
  UQD_GurrowIdentityRuntimeData* GetGurrowIdentity(const FQD_GurrowIdentityDescription& InDescription) const {
    return FindGurrowIdentity(InDescription);
  }
  UQD_GurrowIdentityRuntimeData* FindPlayerIdentity(const APlayerState* PlayerState) const;
  UQD_BaseGurrowIdentityData* GetIdentityObject(const FQD_GurrowIdentityDescription& InDescription) const;
  TMap<FName, TSubclassOf<UQD_BaseGurrowIdentityData>> GetAllIdentitiesByType(EQD_GurrowIdentityType InType) const;
  int32 GetIdentityCountByType(EQD_GurrowIdentityType InType) const;

  // ---- Server operations ----
  // Completes the library and declares it ready; callers repeat it until it returns true.
  bool FinalizeIdentityLibrary();
  // The start-up's call once the save has been restored: a library actor that came with the
  // save is told so (once), then the library is finalised.
  bool FinalizeRestoredLibrary();
  // A creature identity of the collection (not Player, RandomizedGurrow or Invalid).
  UQD_GurrowIdentityRuntimeData* GetOrCreate(const FQD_GurrowIdentityDescription& InDescription);
  UQD_GurrowIdentityRuntimeData* GetOrCreatePlayer(APlayerState* PlayerState, UClass* RuntimeClass);

  // The player's key: type Player, named "player:<type>:<id>" in upper-case hexadecimal UTF-8;
  // type Invalid and no name without a usable online identity.
  static FQD_GurrowIdentityDescription MakePlayerKey(const APlayerState* PlayerState);

  // Server, once the library is ready: every player's identity keeps where its pawn stands.
  void CapturePlayerWorldLocations();
  // The same for one controller (a leaving player's, already out of the world's list).
  void CapturePlayerWorldLocation(const APlayerController* Controller);
  // The location saved in the player's identity when it was captured in the current level.
  bool GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const;

  // ---- Spawn offers and player presence (server) ----
  static constexpr int32 MaxSimulatedPresence = 64;
  UQD_IdentitySpawnOffer* RegisterSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UObject* Provider,
                                             const FQD_IdentitySpawnOfferDescription& Description,
                                             UQD_SpawnPointComponent* BedSpawnPoint);
  UQD_IdentitySpawnOffer* CreateSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UObject* Provider,
                                           const FQD_IdentitySpawnOfferDescription& Description,
                                           UQD_SpawnPointComponent* BedSpawnPoint,
                                           UQD_IdentitySpawnOffer::FSpawnCallback SpawnCallback);
  bool UpdateSpawnOffer(UQD_IdentitySpawnOffer* Offer, UObject* Provider, const FQD_IdentitySpawnOfferDescription& Description);
  void WithdrawSpawnOffer(UQD_IdentitySpawnOffer* Offer);
  void ReevaluateSpawnOffers();
  bool ConfirmSelectedPresence(UQD_IdentitySpawnOffer* Offer, int32 Revision);
  bool SetSimulatedPlayerPresence(const TArray<FQD_IdentityPlayerPresence>& Inputs);
  void ResumePhysicalPresenceInputs();
  bool UsesSimulatedPresence() const { return bUsesSimulatedPresence; }
  TArray<TObjectPtr<UQD_IdentitySpawnOffer>> GetSpawnOffers() const { return SpawnOffers; }
  TArray<FQD_IdentityPlayerPresence> GetPlayerPresenceInputs() const { return PlayerPresenceInputs; }
  UQD_IdentitySpawnOffer* GetSelectedOffer(const UQD_GurrowIdentityRuntimeData* Identity) const;

  // ---- Registration (library actor and replication) ----
  void SetLibraryState(AQD_GurrowIdentityLibraryState* State);
  void NotifyLibraryRestoredFromSave();
  void SetIdentityCollection(UQD_GurrowIdentityCollection* Collection);
  UQD_GurrowIdentityCollection* GetIdentityCollection() const;
  // The data names this description, makes runtime identities of a fitting class and an avatar
  // class that can carry the identity.
  static bool ValidateIdentityData(const UQD_BaseGurrowIdentityData* Data, const FQD_GurrowIdentityDescription& Description,
                                   const UQD_GurrowIdentityRuntimeData* Existing = nullptr);

  FQD_OnIdentityLibraryEvent OnIdentityLibraryFinalizing;
  FQD_OnIdentityLibraryEvent OnIdentityLibraryReady;
  FQD_OnIdentityLibraryEvent OnIdentityLibraryRestoredFromSave;
  FQD_OnIdentityInitialized OnIdentityInitialized;
  FQD_OnIdentityLibraryReadyNative OnLibraryReadyNative;
  // Native: player identities changed (created, restored or the library became ready).
  FQD_OnPlayerIdentitiesChanged OnPlayerIdentitiesChanged;

 private:
  bool RebuildIdentityCache();
  void MarkReady();
  void BroadcastInitialized(UQD_GurrowIdentityRuntimeData* Identity);
  bool IsServerReady() const;
  void ProvidePlayerLocations(TArray<FVector>& OutLocations) const;
  void GatherPhysicalPresence(TArray<FQD_IdentityPlayerPresence>& Out) const;
  void UpdateActivation();
  UQD_IdentitySpawnOffer* ChooseSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity);
  void SelectSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UQD_IdentitySpawnOffer* Chosen);
  void SpawnSelectedOffer(UQD_GurrowIdentityRuntimeData* Identity, UQD_IdentitySpawnOffer* Offer);
  void OnOfferAvatarArrived(UQD_IdentitySpawnOffer* Offer, int32 Revision, UQD_GurrowAvatarRepresentation* Representation,
                            AActor* Avatar);
  bool IsOfferQualified(const UQD_IdentitySpawnOffer* Offer) const;
  bool HasPresenceWithin(const UQD_IdentitySpawnOffer* Offer, float Radius) const;
  void InvalidateSelections(bool bReleaseAvatars);

  TObjectPtr<UQD_GurrowIdentityCollection> IdentityCollection;
  TMap<FQD_GurrowIdentityDescription, TObjectPtr<UQD_GurrowIdentityRuntimeData>> CachedIdentities;
  TWeakObjectPtr<AQD_GurrowIdentityLibraryState> LibraryState;
  EQD_GurrowIdentityLibraryPhase LibraryPhase = EQD_GurrowIdentityLibraryPhase::Uninitialized;
  bool bRestoredFromSave = false;

  TArray<FQD_IdentityPlayerPresence> PlayerPresenceInputs;
  // Registration order; the index below finds an identity's offers without a pass over all.
  TArray<TObjectPtr<UQD_IdentitySpawnOffer>> SpawnOffers;
  TMap<UQD_GurrowIdentityRuntimeData*, TArray<UQD_IdentitySpawnOffer*>> OffersByIdentity;
  TMap<TObjectPtr<UQD_GurrowIdentityRuntimeData>, TObjectPtr<UQD_IdentitySpawnOffer>> SelectedOffers;
  FTimerHandle ReevaluateTimerHandle;
  int32 SelectionRevisionCounter = 0;
  bool bUsesSimulatedPresence = false;
  bool bProviderBound = false;
};
