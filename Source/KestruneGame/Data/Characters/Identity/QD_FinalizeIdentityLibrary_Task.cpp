/*
 * Holds the world's start-up at this step until the identity subsystem reports the restored
 * library as finalised, asking it again on each next tick.
 */
#include "KestruneGame/Data/Characters/Identity/QD_FinalizeIdentityLibrary_Task.h"

#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_FinalizeIdentityLibrary_Task, KestruneGame) {
  QD_PROPERTY(R, TimeoutDuration, CPF_Edit | CPF_BlueprintVisible);
}

void UQD_FinalizeIdentityLibrary_Task::OnStartTask() {
  UWorld* World = GetWorld();
  if (!World || !World->IsGameWorld() || !HasAuthority() || !UQD_GurrowIdentitySubsystem::Get(World)) {
    Finish();
    return;
  }
  WaitStartTime = World->GetTimeSeconds();
  Check();
}

// A timer set for the next tick can still fire after the task has ended, hence the first test.
void UQD_FinalizeIdentityLibrary_Task::Check() {
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(World);
  if (!World || !Identities) {
    Finish();
    return;
  }
  if (Identities->FinalizeRestoredLibrary()) {
    Finish();
    return;
  }
  // Tested after the library, so one that becomes ready on a late tick still succeeds.
  if (World->GetTimeSeconds() - WaitStartTime > TimeoutDuration) {
    Fail("The creature identity library did not become ready.");
    return;
  }
  World->GetTimerManager().SetTimerForNextTick(
      FTimerDelegate::CreateUObject(this, &UQD_FinalizeIdentityLibrary_Task::Check));
}
