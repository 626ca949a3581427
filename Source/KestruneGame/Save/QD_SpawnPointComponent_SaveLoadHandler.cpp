#include "KestruneGame/Save/QD_SpawnPointComponent_SaveLoadHandler.h"

#include "Object/Reflection.h"
#include "QD_SpawnPointComponent.h"

QD_IMPLEMENT_CLASS(UQD_SpawnPointComponent_SaveLoadHandler, KestruneGame) {}

void UQD_SpawnPointComponent_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  // Re-registering keeps the restored state; withdrawing it as well would throw away the
  // charges, name and owner the save just brought back.
  if (auto* SpawnPoint = Cast<UQD_SpawnPointComponent>(Object); IsValid(SpawnPoint)) SpawnPoint->RefreshPersistentReference();
}
