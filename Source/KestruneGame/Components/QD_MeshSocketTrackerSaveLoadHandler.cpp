#include "Components/QD_MeshSocketTrackerSaveLoadHandler.h"

#include "Components/QD_MeshSocketTrackerComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_MeshSocketTrackerSaveLoadHandler, KestruneGame) {}

void UQD_MeshSocketTrackerSaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Actor = Cast<AActor>(Object);
  if (!::IsValid(Actor)) return;
  if (auto* Tracker = Actor->FindComponentByClass<UQD_MeshSocketTrackerComponent>(); ::IsValid(Tracker)) {
    Tracker->ApplyAllMeshSocketStates();
  }
}
