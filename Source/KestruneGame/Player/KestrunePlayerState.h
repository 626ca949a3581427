#pragma once
// AKestrunePlayerState: the game's player state. It carries the player's save and UI
// visibility components and a replicated reference to the player's character identity, whose
// display name is the player's displayed name (the platform's account name stands in while
// there is none). Every change that may alter the displayed name is announced, and the
// engine's welcome becomes a welcome message to every game player controller.

#include "Framework/PlayerState.h"
#include "KestruneGame/Data/Characters/Identity/QD_CharacterIdentityHolder.h"
#include "Object/Delegates.h"

class UQD_GurrowIdentityRuntimeData;
class UQD_PlayerSaveComponent;
class UQD_UIVisibilityComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnPlayerNameUpdatedSignature, FString, NewName);

class AKestrunePlayerState : public APlayerState, public IQD_CharacterIdentityHolder {
  QD_CLASS(AKestrunePlayerState, APlayerState)

  AKestrunePlayerState();

  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void SetOwner(AActor* NewOwner) override;
  void SetPlayerName(const FString& InName) override;
  FString GetPlayerNameCustom() const override;
  void HandleWelcomeMessage() override;
  void OnSetUniqueId() override;

  // Server: makes the identity the player's (it replicates with this player state).
  void SetCharacterIdentity(UQD_GurrowIdentityRuntimeData* NewIdentity) override;
  UQD_GurrowIdentityRuntimeData* GetCharacterIdentity() const override;
  void OnRep_CharacterIdentity(const TObjectPtr<UQD_GurrowIdentityRuntimeData>& PreviousIdentity);
  void OnIdentityDisplayNameChanged();

  UQD_UIVisibilityComponent* GetUIVisibilityComponent() const;
  UQD_PlayerSaveComponent* GetPlayerSaveComponent() const;

  FOnPlayerNameUpdatedSignature OnPlayerNameUpdated;

 private:
  TObjectPtr<UQD_UIVisibilityComponent> UIVisibilityComponent;
  TObjectPtr<UQD_PlayerSaveComponent> PlayerSaveComponent;
  TObjectPtr<UQD_GurrowIdentityRuntimeData> CharacterIdentity;
};
