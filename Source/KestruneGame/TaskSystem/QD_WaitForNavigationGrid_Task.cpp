/*
 * Starts the navigation grid of one profile and then polls it once per tick until it covers the
 * players. OnStartTask decides whether there is anything to wait for, and Check repeats itself
 * through next-tick timers. Missing navigation, navigation lost on the way and the timeout all end
 * in Finish, so this task can delay start-up but does not fail it.
 */
#include "KestruneGame/TaskSystem/QD_WaitForNavigationGrid_Task.h"

#include "Framework/Character.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WaitForNavigationGrid_Task, KestruneGame) {
  QD_PROPERTY(R, NavGenerationDataAsset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TimeoutDuration, CPF_Edit | CPF_BlueprintVisible);
}

UQD_WaitForNavigationGrid_Task::UQD_WaitForNavigationGrid_Task() { OptionalTaskName = FName("Wait For Navigation Grid"); }

namespace {

// Every player's character, once each player has one.
bool AllPlayersHaveCharacters(const UWorld* World) {
  const AGameStateBase* GameState = World->GetGameState();
  if (!GameState) return false;
  // An empty player array counts as ready. A player state without a controller is skipped and
  // cannot hold up the wait, while a controller whose pawn is missing or is not an ACharacter
  // makes the answer false.
  for (const TObjectPtr<APlayerState>& State : GameState->PlayerArray) {
    const APlayerController* Player = State ? State->GetPlayerController() : nullptr;
    if (Player && !IsValid(Player->GetPawn<ACharacter>())) return false;
  }
  return true;
}

}  // namespace

void UQD_WaitForNavigationGrid_Task::OnStartTask() {
  UWorld* World = GetWorld();
  const UKestruneRuzavNavigationSubsystem* Subsystem = UKestruneRuzavNavigationSubsystem::Get(World);
  // The grid is the authority's; without the navigation there is nothing to wait for.
  if (!World || !HasAuthority() || !Subsystem || !Subsystem->IsRuzavNavEnabled() || !Subsystem->HasPools() ||
      !UKestruneRuzavNavigation::Get(World) || !NavGenerationDataAsset) {
    UE_LOG(LogKestrune, Log, "Wait For Navigation Grid: no navigation grid to wait for.");
    Finish();
    return;
  }
  // The profile's grid starts following the players' characters now, before any creature asks.
  UKestruneRuzavNavigation::GetWorldGridController(NavGenerationDataAsset.Get(), World);
  // Taken from world time, so a stretch in which the world's time stands still does not use up the
  // timeout.
  WaitStartTime = World->GetTimeSeconds();
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_WaitForNavigationGrid_Task::Check));
}

void UQD_WaitForNavigationGrid_Task::Check() {
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  UKestruneRuzavNavigation* Navigation = UKestruneRuzavNavigation::Get(World);
  const UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  // Navigation is looked up again at each check because it can disappear during the wait, after
  // which the grid could no longer become ready.
  if (!World || !IsValid(System)) {
    UE_LOG(LogKestrune, Log, "Wait For Navigation Grid: the navigation went away; start-up continues.");
    Finish();
    return;
  }
  const double Elapsed = World->GetTimeSeconds() - WaitStartTime;
  // Registered on the navigation's next tick; the coverage is ready once its grid tiles are published.
  if (AllPlayersHaveCharacters(World) && Elapsed > 0.0 && System->IsRegisteredCoverageReady()) {
    UE_LOG(LogKestrune, Display, "Wait For Navigation Grid: the grid around the players is ready after %.1f s.", Elapsed);
    Finish();
    return;
  }
  // Tested after readiness, so a grid that becomes ready on the very check that reaches the limit
  // is still reported as ready. With the default 120 s and a start at world time 35, the first
  // check at 155 or later gives up.
  if (Elapsed >= TimeoutDuration) {
    UE_LOG(LogKestrune, Warning, "Wait For Navigation Grid: the grid around the players is not ready after %.1f s; start-up continues.",
           Elapsed);
    Finish();
    return;
  }
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_WaitForNavigationGrid_Task::Check));
}
