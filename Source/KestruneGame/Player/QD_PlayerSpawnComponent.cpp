/*
 * Gives a controller its player character on the authority, either by taking over a pawn that
 * already is one or by requesting a spawn. SpawnPlayerCharacter is the entry point: a client
 * passes it to the server, and the server retries it each tick until the player state and, in the
 * main level, the identity data are there. PendingSpawnId guards the time between request and
 * callback. Both ways meet in PossessPlayerCharacter, where saved data is loaded before spawning
 * finishes and before possession.
 */
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"
#include "Framework/Character.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Core/QD_WorldFunctionLibrary.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_SaveSubsystem.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PlayerSpawnComponent, KestruneGame) {
  QD_FUNCTION(R, SpawnPlayerCharacter, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, Server_SpawnPlayerCharacter,
             FUNC_Net | FUNC_NetServer | FUNC_NetReliable);
}

namespace {
// The false argument makes an unregistered tag come back invalid instead of raising an error, so
// callers have to check it.
FGameplayTag PlayerDruvelTag() { return FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false); }

// The player's saved placement in the current level, when the player has not been bound to a
// body yet.
bool GetSavedPlacement(const APlayerController* Controller, FTransform& OutTransform) {
  const APlayerState* State = Controller->GetPlayerState();
  if (!IsValid(State)) return false;
  // Only the player's first Druvel of the session goes to the saved location.
  const auto* Identity = Controller->FindComponentByClass<UQD_PlayerIdentityComponent>();
  if (Identity && Identity->HasAttached()) return false;
  const UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(Controller->GetWorld());
  if (!IsValid(Identities)) return false;
  FTransform Placement;
  // OutTransform is written only on success, so the caller's value survives a refusal. A placement
  // containing NaN counts as not saved, because it would put the character at no valid position.
  if (!Identities->GetSavedPlacement(State, Placement) || Placement.ContainsNaN()) return false;
  OutTransform = Placement;
  return true;
}
}  // namespace

UQD_PlayerSpawnComponent::UQD_PlayerSpawnComponent() {
  PrimaryComponentTick.bCanEverTick = false;
  SetIsReplicatedByDefault(true);
}

APlayerController* UQD_PlayerSpawnComponent::GetController() const { return GetOwner<APlayerController>(); }

void UQD_PlayerSpawnComponent::RetryNextTick() {
  UWorld* World = GetWorld();
  // Several calls in one frame share a single timer, so waiting never multiplies the retries.
  if (!World || bRetryScheduled) return;
  bRetryScheduled = true;
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateWeakLambda(this, [this]() {
    // Cleared before the call, since SpawnPlayerCharacter may need to schedule the next retry
    // itself. The weak lambda does not run once the component is gone.
    bRetryScheduled = false;
    SpawnPlayerCharacter();
  }));
}

void UQD_PlayerSpawnComponent::SpawnPlayerCharacter() {
  APlayerController* Controller = GetController();
  if (!IsValid(Controller) || Controller->IsActorBeingDestroyed()) return;
  if (!Controller->HasAuthority()) {
    Server_SpawnPlayerCharacter();
    return;
  }
  if (!IsValid(Controller->GetPlayerState())) {
    RetryNextTick();
    return;
  }
  // The saved placement comes from the identity data, so spawning earlier in the main level could
  // miss it and start the player in the wrong place. Other levels do not wait.
  if (UQD_WorldFunctionLibrary::IsInMainLevel(Controller)) {
    const UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(Controller->GetWorld());
    if (!Identities || !Identities->IsReady()) {
      RetryNextTick();
      return;
    }
  }
  // One spawn per controller at a time: repeats while the Druvel loads change nothing.
  if (IsSpawnPending()) return;

  APawn* Pawn = Controller->GetPawn();
  // No retry is scheduled here: without a live pawn the call simply ends, and a later call has to
  // start the spawn.
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed()) return;
  const FGameplayTag DruvelTag = PlayerDruvelTag();
  // The validity test matters because two empty tags compare equal: with the tag unregistered, an
  // untagged character would otherwise be taken for the player's.
  if (auto* Character = Cast<AQD_CharacterBase>(Pawn); Character && Character->CharacterDataAsset &&
                                                      DruvelTag.IsValid() && Character->GetCharacterTag() == DruvelTag) {
    PossessPlayerCharacter(Character, false);
    return;
  }

  FCharacterSpawnRequest Request;
  Request.CharacterTag = DruvelTag;
  Request.CharacterSpawnTarget.TargetType = ECharacterSpawnTargetType::Location;
  // The current pawn's position is the default spawn place, which a saved placement replaces
  // further down. After the player's first attachment GetSavedPlacement refuses, so a respawn
  // happens where the pawn stands.
  if (const USceneComponent* Root = Pawn->GetRootComponent()) {
    Request.CharacterSpawnTarget.TargetLocation = Root->GetComponentLocation();
    Request.CharacterSpawnTarget.TargetRotation = Root->GetComponentRotation();
  }
  Request.UseRotationForSpawning = true;
  Request.SpawnSameFrame = true;
  // Deferred spawning holds back the character's start of play, which leaves room for
  // PossessPlayerCharacter to load the saved data first.
  Request.DeferredSpawning = true;
  FTransform Placement;
  if (GetSavedPlacement(Controller, Placement)) {
    Request.CharacterSpawnTarget.TargetLocation = Placement.GetLocation();
    Request.CharacterSpawnTarget.TargetRotation = Placement.Rotator();
  }
  Request.OnCharacterSpawned = FQD_OnCharacterSpawnedNative::CreateUObject(this, &ThisClass::OnPlayerCharacterSpawned);
  Request.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateUObject(this, &ThisClass::OnPlayerCharacterSpawnFailed);
  // Marked before the request: a same-frame spawn calls back inside it.
  PendingSpawnId = -2;
  const FQD_CharacterSpawnHandle Handle = UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, Controller);
  // If the callback already ran inside the request, the value is -1 and must stay so; storing a
  // handle such as 7 would mark a finished spawn as pending and block later ones. If it is still
  // -2, the handle is recorded until a callback resets it.
  if (PendingSpawnId == -2) PendingSpawnId = Handle.HandleId;
}

void UQD_PlayerSpawnComponent::Server_SpawnPlayerCharacter() {
  // Accepted only from the connection that owns the controller.
  QD_RPC(Server_SpawnPlayerCharacter);
  SpawnPlayerCharacter();
}

void UQD_PlayerSpawnComponent::OnPlayerCharacterSpawned(FGameplayTag CharacterTag, ACharacter* Character, int32 HandleId) {
  PendingSpawnId = -1;
  PossessPlayerCharacter(Character, true);
}

// Releases the guard so that a later SpawnPlayerCharacter call can try again; the failure itself
// starts no new attempt.
void UQD_PlayerSpawnComponent::OnPlayerCharacterSpawnFailed(int32 HandleId) { PendingSpawnId = -1; }

void UQD_PlayerSpawnComponent::PossessPlayerCharacter(ACharacter* Character, bool bFinishSpawning) {
  APlayerController* Controller = GetController();
  if (!IsValid(Controller) || !IsValid(Character) || Character->IsActorBeingDestroyed()) return;
  const UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  UQD_SaveLoadObject* Outermost = Saves ? Saves->GetOutermostSaveObject() : nullptr;
  APlayerState* State = Controller->GetPlayerState();
  UQD_PlayerSaveComponent* SaveComponent = State ? State->FindComponentByClass<UQD_PlayerSaveComponent>() : nullptr;
  // Loading comes before FinishSpawning so that a new character begins play with its saved data in
  // place. A character that is taken over gets the same load, but has nothing to finish.
  if (Outermost && SaveComponent) SaveComponent->LoadPlayerData(Outermost, Character);
  if (bFinishSpawning && !Character->HasFinishedSpawning()) {
    Character->FinishSpawning(Character->GetActorTransform());
  }
  // Read before Possess, because afterwards the controller no longer refers to the pawn that was
  // replaced.
  APawn* Previous = Controller->GetPawn();
  if (Previous != Character) Controller->Possess(Character);
  // The Druvel carries the player's sources from now on. The loading pawn it replaces goes:
  // left standing it would keep the world streaming and generating around that spot, and
  // every join would leave one more behind.
  if (auto* LoadingPawn = Cast<AQD_LoadingPawn>(Previous); LoadingPawn && Controller->HasAuthority() &&
                                                           Controller->GetPawn() == Character &&
                                                           !LoadingPawn->IsActorBeingDestroyed()) {
    LoadingPawn->Destroy();
  }
  // This has to follow Possess, since it works on the controller's current pawn. Once attached,
  // the player no longer gets the saved placement on later spawns.
  if (auto* Identity = Controller->FindComponentByClass<UQD_PlayerIdentityComponent>()) Identity->TryAttachCurrentPawn();
  // A new player's first document is written now rather than by the next world save, so that a
  // host killed before then keeps the player.
  if (Outermost && SaveComponent && Controller->HasAuthority()) {
    const UQD_SaveLoadObject* Data = SaveComponent->GetServerPlayerData(Outermost);
    // Existing save data is left alone, so a returning player's document is not overwritten at
    // this point.
    if (Data && !Data->HasSaveData()) SaveComponent->SaveServerPlayerDataWhenReady(Outermost);
  }
}
