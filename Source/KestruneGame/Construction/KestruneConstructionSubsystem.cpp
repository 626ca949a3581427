#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"

#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "Object/Reflection.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneConstructionSubsystem, KestruneGame) {
  QD_FUNCTION(R, OnLevelCollisionChanging,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent, {"Level"});
  QD_FUNCTION(R, OnLevelCollisionChanged,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent, {"Level"});
}

void UKestruneConstructionSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  ChangingHandle = FWorldDelegates::PreLevelRemovedFromWorld.AddUObject(
      this, &UKestruneConstructionSubsystem::HandleLevelChanging);
  ChangedHandle =
      FWorldDelegates::LevelAddedToWorld.AddUObject(this, &UKestruneConstructionSubsystem::HandleLevelChanged);
}

void UKestruneConstructionSubsystem::Deinitialize() {
  FWorldDelegates::PreLevelRemovedFromWorld.Remove(ChangingHandle);
  FWorldDelegates::LevelAddedToWorld.Remove(ChangedHandle);
  ChangingHandle.Reset();
  ChangedHandle.Reset();
  Super::Deinitialize();
}

double UKestruneConstructionSubsystem::GetSlowOperationThresholdSeconds() {
  const float Milliseconds =
      KestruneConsoleVariables::CVarks_Construction_SlowOperationThresholdMs.GetValueOnGameThread();
  return Milliseconds < 0.f ? 0.0 : static_cast<double>(Milliseconds) * 0.001;
}

bool UKestruneConstructionSubsystem::IsOwnLiveLevel(const ULevel* Level, const UWorld* World) const {
  return World && World == GetWorld() && IsValid(Level);
}

void UKestruneConstructionSubsystem::HandleLevelChanging(ULevel* Level, UWorld* World) {
  if (IsOwnLiveLevel(Level, World)) OnLevelCollisionChanging(Level);
}

void UKestruneConstructionSubsystem::HandleLevelChanged(ULevel* Level, UWorld* World) {
  if (IsOwnLiveLevel(Level, World)) OnLevelCollisionChanged(Level);
}
