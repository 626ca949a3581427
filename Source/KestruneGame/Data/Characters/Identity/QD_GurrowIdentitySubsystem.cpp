/*
 * Keeps one cache of identities, keyed by description, in step with a library actor in the world,
 * and moves the library from loading to ready. On the server, finalising finds or spawns that
 * actor, rebuilds the cache from the identities it holds and then announces readiness; on a
 * client, registering the actor does this once all identities have arrived. Creation is refused
 * before readiness and on clients, and each new identity is made by the library actor first and
 * cached afterwards. Creature identities also need authored data from the collection, while player
 * identities are keyed from the online id alone. Lookups return null rather than create.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Settings/QD_CharacterDeveloperSettings.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "QD_CampsiteSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "World/ActorIterator.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GurrowIdentitySubsystem, KestruneGame) {
  QD_PROPERTY(R, OnIdentityLibraryFinalizing, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnIdentityLibraryReady, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnIdentityLibraryRestoredFromSave, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnIdentityInitialized, CPF_BlueprintAssignable);
  QD_PROPERTY(R, IdentityCollection, CPF_Transient);
  QD_PROPERTY(R, CachedIdentities, CPF_Transient);
  QD_PROPERTY(R, LibraryState, CPF_Transient);
  QD_PROPERTY(R, LibraryPhase, CPF_Transient);
  QD_PROPERTY(R, PlayerPresenceInputs, CPF_Transient);
  QD_PROPERTY(R, SpawnOffers, CPF_Transient);
  QD_PROPERTY(R, SelectedOffers, CPF_Transient);

  // Both sets can be called from Blueprint; the pure one is for queries that change no state, so
  // every function that creates, registers or selects something uses the other.
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, IsReady, Pure);
  QD_FUNCTION(R, GetLibraryPhase, Pure);
  QD_FUNCTION(R, GetLibraryState, Pure);
  QD_FUNCTION(R, HasRestoredFromSave, Pure);
  QD_FUNCTION(R, FindGurrowIdentity, Pure, {"InDescription"});
  QD_FUNCTION(R, GetGurrowIdentity, Pure, {"InDescription"});
  QD_FUNCTION(R, FindPlayerIdentity, Pure, {"PlayerState"});
  QD_FUNCTION(R, GetIdentityObject, Pure, {"InDescription"});
  QD_FUNCTION(R, GetAllIdentitiesByType, Pure, {"InType"});
  QD_FUNCTION(R, GetIdentityCountByType, Pure, {"InType"});
  QD_FUNCTION(R, FinalizeIdentityLibrary, Callable);
  QD_FUNCTION(R, GetOrCreate, Callable, {"InDescription"});
  QD_FUNCTION(R, GetOrCreatePlayer, Callable, {"PlayerState", "RuntimeClass"});
  QD_FUNCTION(R, RegisterSpawnOffer, Callable, {"Identity", "Provider", "Description", "BedSpawnPoint"});
  QD_FUNCTION(R, UpdateSpawnOffer, Callable, {"Offer", "Provider", "Description"});
  QD_FUNCTION(R, WithdrawSpawnOffer, Callable, {"Offer"});
  QD_FUNCTION(R, ReevaluateSpawnOffers, Callable);
  QD_FUNCTION(R, ConfirmSelectedPresence, Callable, {"Offer", "Revision"});
  QD_FUNCTION(R, SetSimulatedPlayerPresence, Callable, {"Inputs"});
  QD_FUNCTION(R, ResumePhysicalPresenceInputs, Callable);
  QD_FUNCTION(R, UsesSimulatedPresence, Pure);
  QD_FUNCTION(R, GetSpawnOffers, Pure);
  QD_FUNCTION(R, GetPlayerPresenceInputs, Pure);
}

namespace {
// Writes each byte as two upper-case hex digits, high half first, so "a:" becomes "613A". The
// result holds only 0-9 and A-F, which lets MakePlayerKey use a colon as a separator without the
// text being able to contain one.
FString HexOfUtf8(const FString& Text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  FString Hex;
  Hex.reserve(Text.size() * 2);
  for (const char Char : Text) {
    // Where char is signed, a byte such as 0xC3 is negative and the shift would give a negative
    // index into Digits; the unsigned cast keeps both indices within 0 to 15.
    const auto Byte = static_cast<unsigned char>(Char);
    Hex.push_back(Digits[Byte >> 4]);
    Hex.push_back(Digits[Byte & 0xF]);
  }
  return Hex;
}

// Stricter than IsValid for actors: one whose destruction has begun no longer counts. Objects that
// are not actors need only be valid. The const_cast merely satisfies Cast; nothing is modified.
bool IsLive(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const AActor* Actor = Cast<AActor>(const_cast<UObject*>(Object));
  return !Actor || !Actor->IsActorBeingDestroyed();
}
}  // namespace

UQD_GurrowIdentitySubsystem* UQD_GurrowIdentitySubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_GurrowIdentitySubsystem>() : nullptr;
}

void UQD_GurrowIdentitySubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Asking for the dependency here makes the campsite subsystem initialise first, so its provider
  // can be bound straight away. The weak binding is tied to this object's lifetime, and
  // bProviderBound tells Deinitialize that there is something to undo.
  if (auto* Campsites = Cast<UQD_CampsiteSubsystem>(Collection.InitializeDependency(UQD_CampsiteSubsystem::StaticClass()))) {
    Campsites->PlayerLocationsProvider.BindWeakLambda(this, [this](TArray<FVector>& Out) { ProvidePlayerLocations(Out); });
    bProviderBound = true;
  }
  LibraryPhase = EQD_GurrowIdentityLibraryPhase::Loading;
  // With no collection configured, or one that fails to load, IdentityCollection stays null:
  // creature lookups in it then find nothing and GetOrCreate refuses, while player identities
  // still work.
  if (const UQD_CharacterDeveloperSettings* Settings = UQD_CharacterDeveloperSettings::Get();
      Settings && !Settings->GurrowIdentityDataCollection.IsNull()) {
    IdentityCollection = Cast<UQD_GurrowIdentityCollection>(Settings->GurrowIdentityDataCollection.TryLoad());
  }
}

void UQD_GurrowIdentitySubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  // Spawn offers are evaluated on the server only, so a client never starts the timer. Elsewhere
  // it first fires after one second and then repeats every second.
  if (InWorld.IsNetMode(NM_Client)) return;
  InWorld.GetTimerManager().SetTimer(ReevaluateTimerHandle, this, &UQD_GurrowIdentitySubsystem::ReevaluateSpawnOffers, 1.f,
                                     /*InbLoop=*/true, 1.f);
}

void UQD_GurrowIdentitySubsystem::Deinitialize() {
  UWorld* World = GetWorld();
  if (bProviderBound) {
    // The campsite subsystem is looked up again instead of being remembered, as it may already be
    // gone at teardown. The binding is removed only if it still belongs to this object, so a
    // provider bound later by someone else survives.
    if (UQD_CampsiteSubsystem* Campsites = UQD_CampsiteSubsystem::Get(World)) {
      if (Campsites->PlayerLocationsProvider.IsBoundToObject(this)) Campsites->PlayerLocationsProvider.Unbind();
    }
    bProviderBound = false;
  }
  if (World) World->GetTimerManager().ClearTimer(ReevaluateTimerHandle);
  // Walks a copy, so the loop stays valid even when withdrawing an offer changes SpawnOffers. The
  // withdrawals come before the maps are cleared, while the offer bookkeeping is still intact.
  const TArray<TObjectPtr<UQD_IdentitySpawnOffer>> Offers = SpawnOffers;
  for (const TObjectPtr<UQD_IdentitySpawnOffer>& Offer : Offers) WithdrawSpawnOffer(Offer.Get());
  SpawnOffers.clear();
  OffersByIdentity.clear();
  SelectedOffers.clear();
  PlayerPresenceInputs.clear();
  CachedIdentities.clear();
  LibraryState = nullptr;
  LibraryPhase = EQD_GurrowIdentityLibraryPhase::Uninitialized;
  Super::Deinitialize();
}

AQD_GurrowIdentityLibraryState* UQD_GurrowIdentitySubsystem::GetLibraryState() const {
  // The pointer is weak, so it reads as null once the actor is gone; IsLive also hides an actor
  // that is still in memory but being destroyed. Other methods should go through this getter, not
  // the field.
  AQD_GurrowIdentityLibraryState* State = LibraryState.Get();
  return IsLive(State) ? State : nullptr;
}

void UQD_GurrowIdentitySubsystem::SetIdentityCollection(UQD_GurrowIdentityCollection* Collection) {
  IdentityCollection = Collection;
}

UQD_GurrowIdentityCollection* UQD_GurrowIdentitySubsystem::GetIdentityCollection() const {
  UQD_GurrowIdentityCollection* Collection = IdentityCollection.Get();
  return IsValid(Collection) ? Collection : nullptr;
}

// ---- Lookups ----------------------------------------------------------------------------------

UQD_GurrowIdentityRuntimeData* UQD_GurrowIdentitySubsystem::FindGurrowIdentity(
    const FQD_GurrowIdentityDescription& InDescription) const {
  // An unusable description ends here, which lets FindPlayerIdentity pass on whatever key
  // MakePlayerKey returns without checking it.
  if (!InDescription.IsUsable()) return nullptr;
  const auto It = CachedIdentities.find(InDescription);
  if (It == CachedIdentities.end()) return nullptr;
  UQD_GurrowIdentityRuntimeData* Identity = It->second.Get();
  return IsValid(Identity) ? Identity : nullptr;
}

UQD_GurrowIdentityRuntimeData* UQD_GurrowIdentitySubsystem::FindPlayerIdentity(const APlayerState* PlayerState) const {
  return FindGurrowIdentity(MakePlayerKey(PlayerState));
}

UQD_BaseGurrowIdentityData* UQD_GurrowIdentitySubsystem::GetIdentityObject(
    const FQD_GurrowIdentityDescription& InDescription) const {
  const UQD_GurrowIdentityCollection* Collection = GetIdentityCollection();
  return Collection ? Collection->GetIdentityObject(InDescription) : nullptr;
}

TMap<FName, TSubclassOf<UQD_BaseGurrowIdentityData>> UQD_GurrowIdentitySubsystem::GetAllIdentitiesByType(
    EQD_GurrowIdentityType InType) const {
  const UQD_GurrowIdentityCollection* Collection = GetIdentityCollection();
  const auto* List = Collection ? Collection->GetList(InType) : nullptr;
  // Returns a copy of the list, so callers can change it freely; a missing collection or a type
  // without a list gives an empty map.
  return List ? *List : TMap<FName, TSubclassOf<UQD_BaseGurrowIdentityData>>();
}

int32 UQD_GurrowIdentitySubsystem::GetIdentityCountByType(EQD_GurrowIdentityType InType) const {
  const UQD_GurrowIdentityCollection* Collection = GetIdentityCollection();
  const auto* List = Collection ? Collection->GetList(InType) : nullptr;
  return List ? Num(*List) : 0;
}

// Builds the same key for the same online account each time, which is how a returning player finds
// a saved identity. Type "Null" with id "Ab" gives "player:4E756C6C:4162". Ids that differ only in
// letter case get different digits, so "aB" would end in 6142. A missing, dying or unidentified
// player state yields the Invalid key.
FQD_GurrowIdentityDescription UQD_GurrowIdentitySubsystem::MakePlayerKey(const APlayerState* PlayerState) {
  const FQD_GurrowIdentityDescription Unusable(EQD_GurrowIdentityType::Invalid, NAME_None);
  if (!IsLive(PlayerState)) return Unusable;
  const FUniqueNetIdRepl& NetId = PlayerState->GetUniqueNetId();
  if (!NetId.IsValid()) return Unusable;
  const FString TypeName = NetId.GetType().IsNone() ? FString() : NetId.GetType().ToString();
  const FString& IdText = NetId.ToString();
  if (TypeName.IsEmpty() || IdText.IsEmpty()) return Unusable;
  return {EQD_GurrowIdentityType::Player, FName("player:" + HexOfUtf8(TypeName) + ":" + HexOfUtf8(IdText))};
}

// ---- Registry ---------------------------------------------------------------------------------

void UQD_GurrowIdentitySubsystem::SetLibraryState(AQD_GurrowIdentityLibraryState* State) {
  // Also takes the null that a failed spawn in FinalizeIdentityLibrary passes in, and ignores an
  // actor belonging to another world.
  if (!IsLive(State) || State->GetWorld() != GetWorld()) return;
  // The first live library wins and a second one is ignored. The same actor may register again,
  // which rebuilds the cache from what it now holds.
  if (AQD_GurrowIdentityLibraryState* Current = GetLibraryState(); Current && Current != State) return;
  LibraryState = State;
  const UWorld* World = GetWorld();
  // The rebuild comes first in the condition so that it runs on the server too. Only a client can
  // become ready here, and only with every identity received; the server becomes ready through
  // FinalizeIdentityLibrary.
  if (RebuildIdentityCache() && World && World->IsNetMode(NM_Client) && State->HasReceivedAllIdentities()) MarkReady();
}

bool UQD_GurrowIdentitySubsystem::ValidateIdentityData(const UQD_BaseGurrowIdentityData* Data,
                                                       const FQD_GurrowIdentityDescription& Description,
                                                       const UQD_GurrowIdentityRuntimeData* Existing) {
  // The data must carry the same type and name as the description, so an entry filed under the
  // wrong name in the collection is rejected.
  if (!IsValid(Data) || Data->IdentityType != Description.IdentityType || Data->IdentityName != Description.IdentityName) {
    return false;
  }
  const UClass* RuntimeClass = Data->GetIdentityRuntimeDataClass();
  if (!RuntimeClass || !RuntimeClass->IsChildOf(UQD_GurrowIdentityRuntimeData::StaticClass())) return false;
  // An identity that already exists, such as a restored one, must still fit the runtime class its
  // data asks for now.
  if (Existing && !Existing->IsA(RuntimeClass)) return false;
  UClass* AvatarClass = Data->GetAvatarClass();
  if (!AvatarClass || !AvatarClass->IsChildOf(AQD_CharacterBase::StaticClass())) return false;
  // The class default object is inspected, so the avatar class can be checked for character data
  // and an identity component without spawning an actor.
  const auto* AvatarDefaults = Cast<AQD_CharacterBase>(AvatarClass->GetDefaultObject());
  return IsValid(AvatarDefaults) && AvatarDefaults->GetCharacterDataAsset() &&
         AvatarDefaults->FindComponentByClass<UQD_GurrowIdentityComponent>();
}

// Builds a complete new map beside the old one and swaps it in at the end. Any invalid, unusable,
// duplicate or failing identity returns false and leaves CachedIdentities as it was, so the cache
// never holds part of a library.
bool UQD_GurrowIdentitySubsystem::RebuildIdentityCache() {
  const AQD_GurrowIdentityLibraryState* State = GetLibraryState();
  if (!State) return false;
  const UWorld* World = GetWorld();
  // Read once, before anything changes. Only a client that is already ready announces additions
  // one by one; before that, the ready broadcast covers them all.
  const bool bClientAfterReady = World && World->IsNetMode(NM_Client) && IsReady();
  TMap<FQD_GurrowIdentityDescription, TObjectPtr<UQD_GurrowIdentityRuntimeData>> Rebuilt;
  TArray<UQD_GurrowIdentityRuntimeData*> Restores;
  TArray<UQD_GurrowIdentityRuntimeData*> NewEntries;
  TArray<UQD_GurrowIdentityRuntimeData*> Held;
  State->GetHeldRuntimeIdentities(Held);
  for (UQD_GurrowIdentityRuntimeData* Identity : Held) {
    if (!IsValid(Identity)) return false;
    const FQD_GurrowIdentityDescription Description = Identity->GetIdentityDescription();
    // Two held identities with one description make the library ambiguous, so the whole rebuild
    // fails instead of one silently replacing the other.
    if (!Description.IsUsable() || Rebuilt.contains(Description)) return false;
    if (!Identity->IsPlayerIdentity()) {
      UQD_BaseGurrowIdentityData* Data = GetIdentityObject(Description);
      if (!ValidateIdentityData(Data, Description, Identity)) return false;
      const auto Known = CachedIdentities.find(Description);
      // Only an object not yet cached under its description counts as restored. Repeated rebuilds
      // therefore do not run the restore hook again for identities already taken, while a new
      // object under a known description does get it.
      if (Known == CachedIdentities.end() || Known->second.Get() != Identity) {
        Identity->BaseGurrowIdentityData = Data;
        Restores.push_back(Identity);
      }
    }
    if (bClientAfterReady && !CachedIdentities.contains(Description)) NewEntries.push_back(Identity);
    Rebuilt[Description] = Identity;
  }
  // Scripts see the restore only once the whole library has been taken.
  for (UQD_GurrowIdentityRuntimeData* Identity : Restores) {
    if (UQD_BaseGurrowIdentityData* Data = Identity->GetBaseGurrowIdentityData()) Data->ReceiveRestoreRuntimeData(Identity);
  }
  // The swap comes before the broadcasts, so a listener that looks up the announced identity finds
  // it.
  CachedIdentities = std::move(Rebuilt);
  for (UQD_GurrowIdentityRuntimeData* Identity : NewEntries) BroadcastInitialized(Identity);
  return true;
}

void UQD_GurrowIdentitySubsystem::MarkReady() {
  if (IsReady()) return;
  // The phase changes before any broadcast, so listeners already see IsReady as true and may
  // create identities from their handlers. The early return above keeps the ready events to a
  // single firing.
  LibraryPhase = EQD_GurrowIdentityLibraryPhase::Ready;
  OnIdentityLibraryReady.Broadcast();
  OnLibraryReadyNative.Broadcast();
  OnPlayerIdentitiesChanged.Broadcast();
}

void UQD_GurrowIdentitySubsystem::BroadcastInitialized(UQD_GurrowIdentityRuntimeData* Identity) {
  OnIdentityInitialized.Broadcast(Identity);
  // The general event fires for every identity; the player event follows only for player
  // identities.
  if (IsValid(Identity) && Identity->IsPlayerIdentity()) OnPlayerIdentitiesChanged.Broadcast();
}

void UQD_GurrowIdentitySubsystem::NotifyLibraryRestoredFromSave() {
  // Records and announces the restore without touching the phase: readiness still has to come from
  // finalising.
  bRestoredFromSave = true;
  OnIdentityLibraryRestoredFromSave.Broadcast();
  OnPlayerIdentitiesChanged.Broadcast();
}

// ---- Finalising and creating --------------------------------------------------------------------

bool UQD_GurrowIdentitySubsystem::FinalizeIdentityLibrary() {
  // Calling again after success is harmless and announces nothing twice.
  if (IsReady()) return true;
  UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client)) return false;
  // While a load runs the saved library may not be in the world yet: a fresh, empty one spawned
  // now would win over it.
  if (QD_SaveLoad::GetLoadCount(World) > 0) return false;
  if (!GetLibraryState()) {
    AQD_GurrowIdentityLibraryState* Found = nullptr;
    // A library already in the world is adopted before a new one is considered; the first one
    // found is enough.
    for (TActorIterator<AQD_GurrowIdentityLibraryState> It(World); It; ++It) {
      Found = *It;
      break;
    }
    if (Found) {
      SetLibraryState(Found);
    } else {
      FActorSpawnParameters Params;
      Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
      const FTransform Origin = FTransform::Identity;
      auto* Spawned = Cast<AQD_GurrowIdentityLibraryState>(
          World->SpawnActor(AQD_GurrowIdentityLibraryState::StaticClass(), &Origin, Params));
      // Marked before registration, because a library spawned here has no save to wait for and the
      // check below requires it to be loaded.
      if (Spawned) Spawned->MarkLoadedFresh();
      SetLibraryState(Spawned);
    }
  }
  AQD_GurrowIdentityLibraryState* State = GetLibraryState();
  // Any failing condition leaves the phase unchanged, so a later call can try again. The rebuild
  // stands last and so runs only for a loaded, adopted library, picking up identities added since
  // it was registered.
  if (!State || !State->IsLibraryLoaded() || !State->HasAdoptionSucceeded() || !RebuildIdentityCache()) return false;
  // Listeners run while the library is not yet ready, so GetOrCreate and GetOrCreatePlayer still
  // return null to them. Readiness is then set on the library actor, unless it already is, before
  // the local ready events go out.
  OnIdentityLibraryFinalizing.Broadcast();
  if (State->HasAuthority() && !State->GetReadiness().bIsSet) State->SetReadiness();
  MarkReady();
  return true;
}

bool UQD_GurrowIdentitySubsystem::FinalizeRestoredLibrary() {
  UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client)) return false;
  if (IsReady()) return true;
  // On the server only a library restored from the save is not loaded yet: a fresh one is
  // complete from its spawn.
  AQD_GurrowIdentityLibraryState* State = GetLibraryState();
  // A registered library skips the search, since the loop runs only while State is null. An actor
  // found here is not registered yet; FinalizeIdentityLibrary does that.
  for (TActorIterator<AQD_GurrowIdentityLibraryState> It(World); !State && It; ++It) State = *It;
  if (State && !State->IsLibraryLoaded()) State->OnLoadedFromSave();
  return FinalizeIdentityLibrary();
}

// Returns the existing identity or builds one in steps: create in the library actor, populate,
// cache, initialise, announce. A failure along the way undoes the earlier steps and returns null,
// so no half-built identity remains registered.
UQD_GurrowIdentityRuntimeData* UQD_GurrowIdentitySubsystem::GetOrCreate(const FQD_GurrowIdentityDescription& InDescription) {
  const UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client) || !IsReady()) return nullptr;
  switch (InDescription.IdentityType) {
    case EQD_GurrowIdentityType::AuthoredGurrow:
    case EQD_GurrowIdentityType::Druvel: break;
    default: return nullptr;
  }
  if (InDescription.IdentityName.IsNone()) return nullptr;
  if (UQD_GurrowIdentityRuntimeData* Existing = FindGurrowIdentity(InDescription)) return Existing;
  AQD_GurrowIdentityLibraryState* State = GetLibraryState();
  UQD_BaseGurrowIdentityData* Data = GetIdentityObject(InDescription);
  if (!State || !ValidateIdentityData(Data, InDescription)) return nullptr;
  UQD_GurrowIdentityRuntimeData* Identity = State->CreateRuntimeIdentity(Data->GetIdentityRuntimeDataClass());
  if (!Identity) return nullptr;
  // Description and data are set before the populate call, so the data's code can read both from
  // the identity.
  Identity->IdentityDescription = InDescription;
  Identity->BaseGurrowIdentityData = Data;
  if (Data->TryPopulateRuntimeData(Identity)) {
    // Cached before initialising so that code run by the initialisation can already look the
    // identity up; if it fails, the entry is erased again below. The broadcast waits for success.
    CachedIdentities[InDescription] = Identity;
    if (Data->TryInitializeRuntimeIdentity(Identity)) {
      BroadcastInitialized(Identity);
      return Identity;
    }
    CachedIdentities.erase(InDescription);
  } else {
    Identity->BaseGurrowIdentityData = nullptr;
  }
  // Reached after a failed populate or a failed initialise: both must take the identity back out
  // of the library actor.
  State->RemoveRuntimeIdentity(Identity);
  return nullptr;
}

UQD_GurrowIdentityRuntimeData* UQD_GurrowIdentitySubsystem::GetOrCreatePlayer(APlayerState* PlayerState, UClass* RuntimeClass) {
  const UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client) || !IsReady()) return nullptr;
  AQD_GurrowIdentityLibraryState* State = GetLibraryState();
  // The player state must be live, owned by the server and in this subsystem's world, and the
  // class must derive from the runtime identity class.
  if (!IsLive(PlayerState) || !PlayerState->HasAuthority() || PlayerState->GetWorld() != World || !State || !RuntimeClass ||
      !RuntimeClass->IsChildOf(UQD_GurrowIdentityRuntimeData::StaticClass())) {
    return nullptr;
  }
  const FQD_GurrowIdentityDescription Key = MakePlayerKey(PlayerState);
  if (!Key.IsUsable()) return nullptr;
  // An existing identity is returned whatever RuntimeClass asks for; the class and the display
  // name below matter only on first creation.
  if (UQD_GurrowIdentityRuntimeData* Existing = FindGurrowIdentity(Key)) return Existing;
  UQD_GurrowIdentityRuntimeData* Identity = State->CreateRuntimeIdentity(RuntimeClass);
  if (!Identity) return nullptr;
  Identity->IdentityDescription = Key;
  Identity->GurrowDisplayName = FText::FromString(PlayerState->GetPlayerName());
  CachedIdentities[Key] = Identity;
  BroadcastInitialized(Identity);
  return Identity;
}

// ---- Player locations -------------------------------------------------------------------------

void UQD_GurrowIdentitySubsystem::CapturePlayerWorldLocations() {
  UWorld* World = GetWorld();
  if (!World || !IsReady() || World->IsNetMode(NM_Client)) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) CapturePlayerWorldLocation(*It);
}

void UQD_GurrowIdentitySubsystem::CapturePlayerWorldLocation(const APlayerController* Controller) {
  const UWorld* World = GetWorld();
  if (!World || !IsReady() || World->IsNetMode(NM_Client) || !IsValid(Controller)) return;
  // Only looks the identity up, so a player without one is skipped and none is created. A
  // controller with no player state ends the same way, through the Invalid key.
  if (UQD_GurrowIdentityRuntimeData* Identity = FindPlayerIdentity(Controller->GetPlayerState())) {
    Identity->CaptureWorldLocation(Controller->GetPawn());
  }
}

// OutTransform is written only when the result is true, so a caller's default placement survives a
// false.
bool UQD_GurrowIdentitySubsystem::GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const {
  const UQD_GurrowIdentityRuntimeData* Identity = FindPlayerIdentity(PlayerState);
  const std::optional<FQD_IdentityWorldLocation> Saved = Identity ? Identity->GetSavedWorldLocation() : std::nullopt;
  // Coordinates mean something only in the level where they were captured, so a location saved on
  // another map is refused, as is a player with no identity or no saved location.
  if (!Saved || Saved->Map != FName(UGameplayStatics::GetCurrentLevelName(GetWorld(), true))) return false;
  OutTransform = Saved->Transform;
  return true;
}
