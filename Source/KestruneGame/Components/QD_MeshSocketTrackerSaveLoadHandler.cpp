#include "KestruneGame/Components/QD_MeshSocketTrackerSaveLoadHandler.h"

#include "KestruneGame/Components/QD_MeshSocketTrackerComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_MeshSocketTrackerSaveLoadHandler, KestruneGame) {}

void UQD_MeshSocketTrackerSaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Actor = Cast<AActor>(Object);
  if (!::IsValid(Actor)) return;
  auto* Tracker = Actor->FindComponentByClass<UQD_MeshSocketTrackerComponent>();
  if (!::IsValid(Tracker)) return;
  // The restore wrote the states past replication: send them again to clients that hold the
  // states from before.
  if (Actor->HasAuthority()) {
    for (FMeshSocketStateEntry& Entry : Tracker->MeshSocketStates.Items) Tracker->MeshSocketStates.MarkItemDirty(Entry);
    Tracker->MeshSocketStates.MarkArrayDirty();
  }
  Tracker->ApplyAllMeshSocketStates();
}
