/*
 * Drives the UI's start from two signals, a change of pawn and the arrival of a player state,
 * which meet in OnPlayerStateChanged, the one place that calls InitializeHUD. BeginPlay subscribes
 * to the controller and EndPlay unsubscribes. The binding on a character lasts only until an
 * initialisation succeeds.
 */
#include "KestruneGame/Game/KestruneHUD.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "UI/PrimaryGameLayout.h"

QD_IMPLEMENT_CLASS(AKestruneHUD, KestruneGame) {
  QD_FUNCTION(R, InitializeHUD, FUNC_Event | FUNC_BlueprintEvent);
  QD_FUNCTION(R, ResetHUD, FUNC_Event | FUNC_BlueprintEvent);
  QD_FUNCTION(R, OnPossessedPawnChanged, FUNC_Native, {"OldPawn", "NewPawn"});
  QD_FUNCTION(R, OnPlayerStateChanged, FUNC_Native, {"Pawn", "NewPlayerState"});
}

void AKestruneHUD::BeginPlay() {
  Super::BeginPlay();
  // Key and analog navigation of the UI stay on and tab navigation is off; the widget toolkit
  // here navigates that way already.
  APlayerController* Controller = GetOwningPlayerController();
  if (!IsValid(Controller)) return;
  PossessedPawnChangedHandle = Controller->OnPossessedPawnChanged.AddUObject(this, &ThisClass::OnPossessedPawnChanged);
  // A pawn possessed before the subscription above sends no event here, so the current one,
  // possibly null, is passed by hand.
  OnPossessedPawnChanged(nullptr, Controller->GetPawn());
}

void AKestruneHUD::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (APlayerController* Controller = GetOwningPlayerController()) {
    Controller->OnPossessedPawnChanged.Remove(PossessedPawnChangedHandle);
  }
  PossessedPawnChangedHandle.Reset();
  Super::EndPlay(EndPlayReason);
}

void AKestruneHUD::OnPossessedPawnChanged(APawn* OldPawn, APawn* NewPawn) {
  // Sent before the validity check, so listeners also hear of a null pawn; note that the new pawn
  // comes first here.
  OnNewPlayerPawnSet.Broadcast(NewPawn, OldPawn);
  if (!IsValid(NewPawn)) return;
  if (APlayerState* State = NewPawn->GetPlayerState(); IsValid(State)) {
    OnPlayerStateChanged(NewPawn, State);
  } else if (auto* Character = Cast<AQD_CharacterBase>(NewPawn)) {
    Character->OnPlayerStateChange.AddUniqueDynamic(this, &ThisClass::OnPlayerStateChanged);
  }
}

void AKestruneHUD::OnPlayerStateChanged(APawn* Pawn, APlayerState* NewPlayerState) {
  if (!IsValid(Pawn) || !IsValid(NewPlayerState)) return;
  // Leaving here keeps the character's binding, so a later player state change tries again.
  if (!UPrimaryGameLayout::GetPrimaryGameLayout(GetOwningPlayerController())) return;
  InitializeHUD();
  if (auto* Character = Cast<AQD_CharacterBase>(Pawn)) {
    Character->OnPlayerStateChange.RemoveDynamic(this, &ThisClass::OnPlayerStateChanged);
  }
}

void AKestruneHUD::ReinitializeHUD() {
  if (!HasActorBegunPlay()) return;
  // Runs even without a pawn; a missing player state is turned away by OnPlayerStateChanged.
  ResetHUD();
  APlayerController* Controller = GetOwningPlayerController();
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  if (IsValid(Pawn)) OnPlayerStateChanged(Pawn, Pawn->GetPlayerState());
}
