/*
 * Keeps a player's displayed name in step with the character identity and tells listeners when it
 * may have changed. SetCharacterIdentity on the server and replication on clients both end in
 * OnRep_CharacterIdentity, which moves the name subscription from the old identity to the new one
 * and broadcasts the result; EndPlay drops the last subscription. Changes of owner or unique id
 * request a refresh of the identity attachment, and a new owner also initialises the save
 * component.
 */
#include "KestruneGame/Player/KestrunePlayerState.h"

#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "QD_PlayerSaveComponent.h"
#include "KestruneGame/Save/QD_GameLocalPlayerSaveLoadObject.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestrunePlayerState, KestruneGame) {
  using C = AKestrunePlayerState;
  QD_PROPERTY(R, OnPlayerNameUpdated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, UIVisibilityComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PlayerSaveComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // The notify takes the previous identity because the subscription on it has to be removed after
  // the reference has already changed.
  QD_PROPERTY(R, CharacterIdentity).RepNotify(&C::OnRep_CharacterIdentity);
  QD_FUNCTION(R, OnRep_CharacterIdentity, FUNC_Native, {"PreviousIdentity"});
  QD_FUNCTION(R, OnIdentityDisplayNameChanged);
}

AKestrunePlayerState::AKestrunePlayerState() {
  PlayerSaveComponent = CreateDefaultSubobject<UQD_PlayerSaveComponent>("PlayerSaveComponent");
  // The local player's own data is the game's local-player save object.
  PlayerSaveComponent->LocalPlayerSaveLoadObjectClass = UQD_GameLocalPlayerSaveLoadObject::StaticClass();
  UIVisibilityComponent = CreateDefaultSubobject<UQD_UIVisibilityComponent>("UIVisibilityComponent");
  // Routes GetPlayerName through GetPlayerNameCustom, so the broadcasts below carry the identity's
  // display name when there is one.
  bUseCustomPlayerNames = true;
}

void AKestrunePlayerState::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // A living identity must not call back into a destroyed player state.
  if (UQD_GurrowIdentityRuntimeData* Identity = CharacterIdentity.Get(); IsValid(Identity)) {
    Identity->OnDisplayNameChanged.RemoveDynamic(this, &AKestrunePlayerState::OnIdentityDisplayNameChanged);
  }
  Super::EndPlay(EndPlayReason);
}

// Clearing the owner skips the save component but still requests the refresh. An owner that is not
// a player controller reaches InitializeFrom as null.
void AKestrunePlayerState::SetOwner(AActor* NewOwner) {
  Super::SetOwner(NewOwner);
  if (IsValid(NewOwner)) {
    if (UQD_PlayerSaveComponent* SaveComponent = PlayerSaveComponent.Get()) {
      SaveComponent->InitializeFrom(Cast<APlayerController>(NewOwner));
    }
  }
  UQD_PlayerIdentityComponent::RequestAttachmentRefreshForPlayerState(this);
}

void AKestrunePlayerState::OnSetUniqueId() {
  Super::OnSetUniqueId();
  UQD_PlayerIdentityComponent::RequestAttachmentRefreshForPlayerState(this);
}

void AKestrunePlayerState::SetPlayerName(const FString& InName) {
  Super::SetPlayerName(InName);
  // Sends GetPlayerName rather than InName: with InName "A" and a valid identity displayed as "B",
  // listeners receive "B".
  OnPlayerNameUpdated.Broadcast(GetPlayerName());
}

FString AKestrunePlayerState::GetPlayerNameCustom() const {
  const UQD_GurrowIdentityRuntimeData* Identity = CharacterIdentity.Get();
  return IsValid(Identity) ? Identity->GetDisplayName().ToString() : PlayerName;
}

void AKestrunePlayerState::SetCharacterIdentity(UQD_GurrowIdentityRuntimeData* NewIdentity) {
  if (!HasAuthority() || CharacterIdentity.Get() == NewIdentity) return;
  // Copied before the reference is overwritten, since both the sub-object removal and the notify
  // need the old identity. A null NewIdentity is accepted and clears the reference.
  const TObjectPtr<UQD_GurrowIdentityRuntimeData> Previous = CharacterIdentity;
  // An identity of the library travels with the library actor; only one this player state
  // holds itself travels with it.
  if (UQD_GurrowIdentityRuntimeData* Old = Previous.Get(); Old && Old->GetOuter() == this) {
    QD::Net::RemoveReplicatedSubObject(this, Old);
  }
  CharacterIdentity = NewIdentity;
  if (IsValid(NewIdentity) && NewIdentity->GetOuter() == this) QD::Net::AddReplicatedSubObject(this, NewIdentity);
  // Replication calls the notify on clients only, so the server runs it by hand to get the same
  // subscription and broadcast.
  OnRep_CharacterIdentity(Previous);
}

void AKestrunePlayerState::OnRep_CharacterIdentity(const TObjectPtr<UQD_GurrowIdentityRuntimeData>& PreviousIdentity) {
  if (UQD_GurrowIdentityRuntimeData* Previous = PreviousIdentity.Get(); IsValid(Previous)) {
    Previous->OnDisplayNameChanged.RemoveDynamic(this, &AKestrunePlayerState::OnIdentityDisplayNameChanged);
  }
  if (UQD_GurrowIdentityRuntimeData* Identity = CharacterIdentity.Get(); IsValid(Identity)) {
    // The unique form keeps a repeated notify for the same identity from binding twice, which
    // would announce each rename twice.
    Identity->OnDisplayNameChanged.AddUniqueDynamic(this, &AKestrunePlayerState::OnIdentityDisplayNameChanged);
  }
  OnPlayerNameUpdated.Broadcast(GetPlayerName());
}

void AKestrunePlayerState::OnIdentityDisplayNameChanged() { OnPlayerNameUpdated.Broadcast(GetPlayerName()); }

void AKestrunePlayerState::HandleWelcomeMessage() {
  Super::HandleWelcomeMessage();
  // A join at 1.5 seconds of world time is not announced; one at exactly 2.0 can be.
  UWorld* World = GetWorld();
  // Players present from the world's start are not greeted one by one.
  if (!World || World->GetTimeSeconds() < 2.0 || !ShouldBroadCastWelcomeMessage()) return;
  const FString Name = GetPlayerName();
  // Each game controller in this world gets the name, and the call then runs on that controller's
  // own client. Controllers of other classes are passed over.
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (auto* Controller = Cast<AKestrunePlayerController>(*It)) Controller->ClientReceiveWelcomeMessage(Name);
  }
}

UQD_UIVisibilityComponent* AKestrunePlayerState::GetUIVisibilityComponent() const { return UIVisibilityComponent.Get(); }

UQD_PlayerSaveComponent* AKestrunePlayerState::GetPlayerSaveComponent() const { return PlayerSaveComponent.Get(); }

UQD_GurrowIdentityRuntimeData* AKestrunePlayerState::GetCharacterIdentity() const { return CharacterIdentity.Get(); }
