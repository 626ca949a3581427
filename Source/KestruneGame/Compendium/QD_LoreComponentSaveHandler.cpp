#include "KestruneGame/Compendium/QD_LoreComponentSaveHandler.h"

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LoreComponentSaveHandler, KestruneGame) {}

void UQD_LoreComponentSaveHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::PrepareSave(Object, Record);
  auto* SaveObject = Cast<UQD_LoreComponentSaveObject>(Object);
  auto* Lore = IsValid(Object) ? Object->GetTypedOuter<UQD_LoreComponent>() : nullptr;
  if (!IsValid(SaveObject) || !IsValid(Lore)) return;
  SaveObject->UnlockedLoreAssets = Lore->UnlockedLoreAssets;
  SaveObject->UnlockedAdditionalSlots = Lore->UnlockedAdditionalSlots;
}

// The script hook of the base is not run: the lists are the component's to restore.
void UQD_LoreComponentSaveHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>&) {
  auto* SaveObject = Cast<UQD_LoreComponentSaveObject>(Object);
  auto* Lore = IsValid(Object) ? Object->GetTypedOuter<UQD_LoreComponent>() : nullptr;
  if (!IsValid(SaveObject) || !IsValid(Lore)) return;
  Lore->UnlockedLoreAssets = SaveObject->UnlockedLoreAssets;
  Lore->UnlockedAdditionalSlots = SaveObject->UnlockedAdditionalSlots;
  // The restored list is its own previous list: its entries are not new, its events still run.
  Lore->OnRep_UnlockedLoreAssets(Lore->UnlockedLoreAssets);
  Lore->OnUnlockedAdditionalSlotsChanged.Broadcast();
  Lore->SaveObject = SaveObject;
}
