#pragma once
// UQD_PlayerCheatComponent: a player's god features. The set lives on the server on the
// player's controller and replicates to the owning client only; it changes only where the
// server gave the player a cheat manager. Invulnerability is acted on here (the controlled pawn
// cannot be damaged); the other switches are stored flags that other code queries.

#include "Object/Delegates.h"
#include "World/ActorComponent.h"

class APawn;
class APlayerController;

enum class EQD_GodFeature : uint8 {
  Invulnerability,
  FreeCraftingAndConstruction,
  InfiniteStamina,
  AllRecipes,
  IgnoreNegativeBuffs,
  Count,
};
QD_DECLARE_ENUM(EQD_GodFeature)

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnGodFeaturesChanged);

class UQD_PlayerCheatComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerCheatComponent, UActorComponent)

  UQD_PlayerCheatComponent();

  static UQD_PlayerCheatComponent* ForPlayer(const APlayerController* Player);

  bool IsGodFeatureEnabled(EQD_GodFeature Feature) const;
  bool AreAllGodFeaturesEnabled() const;

  // Reliable calls of the owning connection; on the server they run at once.
  void SetGodFeatureEnabled(EQD_GodFeature Feature, bool bEnabled);
  void SetAllGodFeaturesEnabled(bool bEnabled);
  void ToggleGodFeature(EQD_GodFeature Feature);
  // Any feature off enables all, all on disables all; tells the player the outcome.
  void ToggleAllGodFeatures();

  void OnRegister() override;
  void OnUnregister() override;
  void BeginPlay() override;

  const TArray<EQD_GodFeature>& GetEnabledGodFeatures() const { return EnabledGodFeatures; }

  FQD_OnGodFeaturesChanged OnGodFeaturesChanged;

 protected:
  virtual void ToggleAllGodFeatures_Implementation();
  virtual void ToggleGodFeature_Implementation(EQD_GodFeature Feature);
  virtual void SetAllGodFeaturesEnabled_Implementation(bool bEnabled);
  virtual void SetGodFeatureEnabled_Implementation(EQD_GodFeature Feature, bool bEnabled);

 private:
  void OnPawnChanged(APawn* OldPawn, APawn* NewPawn);
  void OnRep_EnabledGodFeatures();
  void SetEnabledGodFeatures(const TArray<EQD_GodFeature>& NewFeatures);
  void ApplyInvulnerability(APawn* Pawn);

  // In the order enabled, no duplicates.
  TArray<EQD_GodFeature> EnabledGodFeatures;
  TWeakObjectPtr<APawn> InvulnerablePawn;
  bool bSavedCanBeDamaged = true;
  // A refused request is logged for the first one only: a client may send them at any rate.
  bool bLoggedRefusal = false;
};
