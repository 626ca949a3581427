/*
 * Makes a single spawn request when its turn comes and finishes in the same call.
 */
#include "KestruneGame/TaskSystem/QD_SpawnPlayerCharacter_Task.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SpawnPlayerCharacter_Task, KestruneGame) {}

UQD_SpawnPlayerCharacter_Task::UQD_SpawnPlayerCharacter_Task() { OptionalTaskName = FName("Spawn Player Character"); }

void UQD_SpawnPlayerCharacter_Task::OnStartTask() {
  const UWorld* World = GetWorld();
  if (World && World->GetNetMode() != NM_DedicatedServer) {
    // A missing controller or spawn component is passed over without a log line or a retry; Finish
    // stands outside these checks so that start-up goes on either way.
    if (APlayerController* Controller = QD_WorldStartup::GetFirstLocalPlayerController(World)) {
      if (auto* SpawnComponent = Controller->FindComponentByClass<UQD_PlayerSpawnComponent>()) {
        SpawnComponent->SpawnPlayerCharacter();
      }
    }
  }
  Finish();
}
