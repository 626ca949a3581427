#pragma once
// UKestruneCheatManager: the per-player object through which the game's cheats act on the
// server. It grants items and loot-table rolls to inventories and fronts the player's god
// features, which live on the controller's UQD_PlayerCheatComponent. Grants load the item and
// loot-table assets asynchronously and keep the console command that asked open until then.

#include "Framework/CheatManager.h"
#include "KestruneGame/Cheats/QD_PlayerCheatComponent.h"
#include "Object/SubclassOf.h"

class ACharacter;
class APawn;
class UGameplayEffect;
class UMaterialParameterCollection;
class UQD_InventoryComponent;

class UKestruneCheatManager : public UCheatManager {
  QD_CLASS(UKestruneCheatManager, UCheatManager)

  ~UKestruneCheatManager() override;

  // Exec: toggles all god features of this player (the engine's own god mode is not used).
  virtual void God();
  void InitCheatManager() override;

  bool IsGodFeatureEnabled(EQD_GodFeature Feature) const;
  bool AreAllGodFeaturesEnabled() const;
  void SetGodFeatureEnabled(EQD_GodFeature Feature, bool bEnabled);
  void SetAllGodFeaturesEnabled(bool bEnabled);

  UCheatManagerExtension* K2_GetCheatManagerExtension(TSubclassOf<UCheatManagerExtension> CheatManagerExtensionClass) const;

  // Gives up to Amount (at most a stack) of every item whose name matches to the first of the
  // inventories that takes it; reported through the log only.
  void GiveItem_Internal(const FString& ItemName, int32 Amount, const TArray<UQD_InventoryComponent*>& InventoryComponents);
  // Rolls the loot table of exactly that object name into the inventories.
  void GiveLootTable_Internal(const FString& LootTableName, const TArray<UQD_InventoryComponent*>& InventoryComponents);

  TObjectPtr<UMaterialParameterCollection> MPC_Environment;
  TSubclassOf<UGameplayEffect> SpyglassEffect;

 protected:
  ACharacter* GetCharacter() const;
  void OnPlayerPawnChanged(APawn* OldPawn, APawn* NewPawn);

 private:
  UQD_PlayerCheatComponent* GetCheatComponent() const;
};

namespace QD_CheatItems {
// Whether a typed name picks an item: its display name (also with the typed spaces removed),
// its class name, or the class name without "Item_" as the typed name with "_C"; any letter case.
bool MatchesItemName(const FString& ItemName, const FString& DisplayName, const FString& ClassName);
}  // namespace QD_CheatItems
