/*
 * Keeps a player's enabled god features and makes the controlled pawn undamageable while
 * invulnerability is among them. The public setters and toggles pass through a server call to
 * their _Implementation methods, which build a new feature list and hand it to
 * SetEnabledGodFeatures. That method alone checks permission, stores the list, updates the pawn
 * and tells listeners. Pawn changes and registration lead to the same ApplyInvulnerability step,
 * which remembers the pawn it changed and that pawn's earlier setting.
 */
#include "KestruneGame/Cheats/QD_PlayerCheatComponent.h"

#include <algorithm>

#include "Framework/CheatManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Net/NetDriver.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EQD_GodFeature, KestruneGame) {
  E.Value("Invulnerability", 0);
  E.Value("FreeCraftingAndConstruction", 1);
  E.Value("InfiniteStamina", 2);
  E.Value("AllRecipes", 3);
  E.Value("IgnoreNegativeBuffs", 4);
  E.Value("Count", 5);
}

QD_IMPLEMENT_CLASS(UQD_PlayerCheatComponent, KestruneGame) {
  using C = UQD_PlayerCheatComponent;
  R.Config("Engine");
  QD_PROPERTY(R, OnGodFeaturesChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, EnabledGodFeatures).RepNotify(&C::OnRep_EnabledGodFeatures).Condition(COND_OwnerOnly);
  QD_FUNCTION(R, ForPlayer, FUNC_Static | FUNC_BlueprintCallable, {"Player"});
  QD_FUNCTION(R, IsGodFeatureEnabled, FUNC_Const | FUNC_BlueprintCallable, {"Feature"});
  QD_FUNCTION(R, AreAllGodFeaturesEnabled, FUNC_Const | FUNC_BlueprintCallable);
  const EFunctionFlags ServerCall = FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SetGodFeatureEnabled, ServerCall, {"Feature", "bEnabled"});
  QD_FUNCTION(R, SetAllGodFeaturesEnabled, ServerCall, {"bEnabled"});
  QD_FUNCTION(R, ToggleGodFeature, ServerCall, {"Feature"});
  QD_FUNCTION(R, ToggleAllGodFeatures, ServerCall);
  QD_FUNCTION(R, OnPawnChanged, FUNC_Native, {"OldPawn", "NewPawn"});
  QD_FUNCTION(R, OnRep_EnabledGodFeatures, FUNC_Native);
}

namespace {
// Count stands one past the last feature, so this is 5 and the valid values are 0 to 4.
constexpr uint8 FeatureCount = static_cast<uint8>(EQD_GodFeature::Count);

bool IsLive(const UObject* Object) { return IsValid(Object); }
}  // namespace

UQD_PlayerCheatComponent::UQD_PlayerCheatComponent() { SetIsReplicatedByDefault(true); }

UQD_PlayerCheatComponent* UQD_PlayerCheatComponent::ForPlayer(const APlayerController* Player) {
  return IsValid(Player) ? Player->FindComponentByClass<UQD_PlayerCheatComponent>() : nullptr;
}

bool UQD_PlayerCheatComponent::IsGodFeatureEnabled(EQD_GodFeature Feature) const {
  return std::find(EnabledGodFeatures.begin(), EnabledGodFeatures.end(), Feature) != EnabledGodFeatures.end();
}

// Tests membership feature by feature, so the order in which they were enabled does not matter.
bool UQD_PlayerCheatComponent::AreAllGodFeaturesEnabled() const {
  for (uint8 Value = 0; Value < FeatureCount; ++Value) {
    if (!IsGodFeatureEnabled(static_cast<EQD_GodFeature>(Value))) return false;
  }
  return true;
}

// The other server calls below have the same shape. SetEnabledGodFeatures checks authority itself,
// so a body that ran without it would change nothing.
void UQD_PlayerCheatComponent::SetGodFeatureEnabled(EQD_GodFeature Feature, bool bEnabled) {
  QD_RPC(SetGodFeatureEnabled, Feature, bEnabled);
  SetGodFeatureEnabled_Implementation(Feature, bEnabled);
}

void UQD_PlayerCheatComponent::SetAllGodFeaturesEnabled(bool bEnabled) {
  QD_RPC(SetAllGodFeaturesEnabled, bEnabled);
  SetAllGodFeaturesEnabled_Implementation(bEnabled);
}

void UQD_PlayerCheatComponent::ToggleGodFeature(EQD_GodFeature Feature) {
  QD_RPC(ToggleGodFeature, Feature);
  ToggleGodFeature_Implementation(Feature);
}

void UQD_PlayerCheatComponent::ToggleAllGodFeatures() {
  QD_RPC(ToggleAllGodFeatures);
  ToggleAllGodFeatures_Implementation();
}

void UQD_PlayerCheatComponent::SetGodFeatureEnabled_Implementation(EQD_GodFeature Feature, bool bEnabled) {
  // A client may send any byte: only the five features name a switch.
  if (static_cast<uint8>(Feature) >= FeatureCount) return;
  // Edits a copy, because SetEnabledGodFeatures may still refuse the change and compares the new
  // list with the stored one.
  TArray<EQD_GodFeature> NewFeatures = EnabledGodFeatures;
  if (bEnabled) {
    // Adding only what is absent keeps the list free of duplicates and leaves the earlier order as
    // it was.
    if (std::find(NewFeatures.begin(), NewFeatures.end(), Feature) == NewFeatures.end()) NewFeatures.push_back(Feature);
  } else {
    NewFeatures.erase(std::remove(NewFeatures.begin(), NewFeatures.end(), Feature), NewFeatures.end());
  }
  SetEnabledGodFeatures(NewFeatures);
}

void UQD_PlayerCheatComponent::SetAllGodFeaturesEnabled_Implementation(bool bEnabled) {
  TArray<EQD_GodFeature> NewFeatures;
  if (bEnabled) {
    // Yields the features in enum order, 0 to 4, whatever order they had before.
    for (uint8 Value = 0; Value < FeatureCount; ++Value) NewFeatures.push_back(static_cast<EQD_GodFeature>(Value));
  }
  SetEnabledGodFeatures(NewFeatures);
}

void UQD_PlayerCheatComponent::ToggleGodFeature_Implementation(EQD_GodFeature Feature) {
  // An out-of-range value reads as not enabled and so becomes a request to enable it, which the
  // range check in the called method drops.
  SetGodFeatureEnabled_Implementation(Feature, !IsGodFeatureEnabled(Feature));
}

void UQD_PlayerCheatComponent::ToggleAllGodFeatures_Implementation() {
  // With four of five features on, the first call turns on all five and the next one clears them.
  SetAllGodFeaturesEnabled_Implementation(!AreAllGodFeaturesEnabled());
  auto* Owner = Cast<APlayerController>(GetOwner());
  if (!Owner || !Owner->CheatManager) return;
  // Asks the state again instead of reusing the value from before the change, so the message tells
  // what really holds now.
  Owner->ClientMessage(AreAllGodFeaturesEnabled() ? "All God features ON for your player."
                                                  : "All God features OFF for your player.");
}

void UQD_PlayerCheatComponent::SetEnabledGodFeatures(const TArray<EQD_GodFeature>& NewFeatures) {
  auto* Owner = Cast<APlayerController>(GetOwner());
  if (!Owner || !Owner->HasAuthority()) return;
  // The cheat manager serves as the permission. Without one the request ends here, before the
  // stored list is touched.
  if (!Owner->CheatManager) {
    if (!bLoggedRefusal) {
      bLoggedRefusal = true;
      const APlayerState* State = Owner->PlayerState.Get();
      UE_LOG(LogKestruneCheatManager, Warning, "God features request from %s refused: cheats are not allowed for this player.",
             *EscapeForLog(IsValid(State) ? State->GetPlayerName() : Owner->GetName()));
    }
    return;
  }
  // The comparison heeds order. The same five features in another order count as a change, while
  // an identical list causes no broadcast and no network update.
  if (NewFeatures == EnabledGodFeatures) return;
  // Must be stored before the next two lines: OnPawnChanged reads the list to decide on
  // invulnerability, and listeners to the broadcast may query it.
  EnabledGodFeatures = NewFeatures;
  OnPawnChanged(nullptr, Owner->GetPawn());
  OnGodFeaturesChanged.Broadcast();
  QD::Net::ForceNetUpdate(Owner);
}

void UQD_PlayerCheatComponent::OnPawnChanged(APawn* OldPawn, APawn* NewPawn) {
  // OldPawn is not needed, since ApplyInvulnerability remembers which pawn it holds. Passing null
  // releases that pawn and protects none.
  ApplyInvulnerability(IsGodFeatureEnabled(EQD_GodFeature::Invulnerability) ? NewPawn : nullptr);
}

void UQD_PlayerCheatComponent::ApplyInvulnerability(APawn* Pawn) {
  const AActor* Owner = GetOwner();
  if (!Owner || !Owner->HasAuthority()) return;
  // Keeps the saved setting intact. Going on with the same pawn would restore it and save it
  // afresh for nothing; with no pawn held and none given there is nothing to do.
  if (Pawn == InvulnerablePawn.Get()) return;
  // A pawn destroyed while held is not touched again.
  if (APawn* Held = InvulnerablePawn.Get(); IsLive(Held) && !Held->IsActorBeingDestroyed()) {
    Held->SetCanBeDamaged(bSavedCanBeDamaged);
  }
  InvulnerablePawn = Pawn;
  if (!Pawn) return;
  // Read before the flag is cleared, so a pawn that was already undamageable stays so when the
  // feature is switched off.
  bSavedCanBeDamaged = Pawn->CanBeDamaged();
  Pawn->SetCanBeDamaged(false);
}

void UQD_PlayerCheatComponent::OnRegister() {
  Super::OnRegister();
  auto* Owner = Cast<APlayerController>(GetOwner());
  if (!Owner) return;
  // Clears an earlier binding first, so registering again does not make OnPawnChanged run twice
  // for one change.
  Owner->OnPossessedPawnChanged.RemoveAll(this);
  Owner->OnPossessedPawnChanged.AddUObject(this, &UQD_PlayerCheatComponent::OnPawnChanged);
  // A pawn possessed before this binding was made will not be announced, so it is handled here.
  ApplyInvulnerability(IsGodFeatureEnabled(EQD_GodFeature::Invulnerability) ? Owner->GetPawn() : nullptr);
}

void UQD_PlayerCheatComponent::OnUnregister() {
  AActor* Owner = GetOwner();
  if (auto* Controller = Cast<APlayerController>(Owner)) Controller->OnPossessedPawnChanged.RemoveAll(this);
  if (Owner && Owner->HasAuthority()) {
    if (APawn* Held = InvulnerablePawn.Get(); IsLive(Held)) Held->SetCanBeDamaged(bSavedCanBeDamaged);
    // Forgetting the pawn lets a later OnRegister protect it again. Otherwise ApplyInvulnerability
    // would take it for already handled and return early.
    InvulnerablePawn = nullptr;
  }
  Super::OnUnregister();
}

void UQD_PlayerCheatComponent::BeginPlay() { Super::BeginPlay(); }

// Gives the owning client the same event the server raises in SetEnabledGodFeatures. The pawn's
// damage flag is left to the server.
void UQD_PlayerCheatComponent::OnRep_EnabledGodFeatures() { OnGodFeaturesChanged.Broadcast(); }
