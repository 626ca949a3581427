#include "QD_TimeOfDaySubsystemActor.h"

#include <cmath>

#include "Object/Reflection.h"
#include "QD_TimeOfDayComponent.h"
#include "QD_TimeOfDaySubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_GameTimeOfDay, QDTimeOfDay) {
  constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, DayLengthInSeconds, Flags);
  QD_PROPERTY(R, CurrentTime, Flags);
  QD_PROPERTY(R, DaysPassed, Flags);
}

QD_IMPLEMENT_CLASS(AQD_TimeOfDaySubsystemActor, QDTimeOfDay) {
  QD_PROPERTY(R, GameTimeOfDay, CPF_SaveGame | CPF_BlueprintVisible)
      .Replicated();
  QD_PROPERTY(R, HasTimeStarted, CPF_SaveGame | CPF_BlueprintVisible)
      .Replicated()
      .RepNotify(&AQD_TimeOfDaySubsystemActor::OnRep_HasTimeStarted);
  R.Function("OnRep_HasTimeStarted", &AQD_TimeOfDaySubsystemActor::OnRep_HasTimeStarted);
}

AQD_TimeOfDaySubsystemActor::AQD_TimeOfDaySubsystemActor() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = false;
}

AQD_TimeOfDaySubsystemActor* AQD_TimeOfDaySubsystemActor::Get(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  UWorld* World = WorldContextObject->GetWorld();
  auto* Subsystem = World ? World->GetSubsystem<UQD_TimeOfDaySubsystem>() : nullptr;
  return IsValid(Subsystem) ? Cast<AQD_TimeOfDaySubsystemActor>(Subsystem->GetActor()) : nullptr;
}

void AQD_TimeOfDaySubsystemActor::BeginPlay() {
  Super::BeginPlay();
  TimeOfDayComponents.clear();
  TArray<UQD_TimeOfDayComponent*> Components;
  GetComponents(Components);
  for (UQD_TimeOfDayComponent* Component : Components) TimeOfDayComponents.push_back(Component);
  if (GetLocalRole() == ROLE_Authority) StartTime();
}

void AQD_TimeOfDaySubsystemActor::StartTime() {
  if (HasTimeStarted) return;
  HasTimeStarted = true;
  TimeSpeedScale = 1.0f;
  SetActorTickEnabled(true);
}

void AQD_TimeOfDaySubsystemActor::OnRep_HasTimeStarted() {
  if (HasTimeStarted) SetActorTickEnabled(true);
}

void AQD_TimeOfDaySubsystemActor::SetTimeOfDay(double InCurrentTime) { GameTimeOfDay.CurrentTime = InCurrentTime; }

void AQD_TimeOfDaySubsystemActor::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (GetLocalRole() == ROLE_Authority && GameTimeOfDay.DayLengthInSeconds > 0.0) {
    GameTimeOfDay.CurrentTime += DeltaSeconds * TimeSpeedScale / GameTimeOfDay.DayLengthInSeconds;
    if (GameTimeOfDay.CurrentTime >= 1.0) {
      const double Days = std::floor(GameTimeOfDay.CurrentTime);
      GameTimeOfDay.CurrentTime -= Days;
      GameTimeOfDay.DaysPassed += static_cast<int32>(Days);
    }
  }
  PushTimeToComponents();
}

void AQD_TimeOfDaySubsystemActor::PushTimeToComponents() {
  for (const TObjectPtr<UQD_TimeOfDayComponent>& Component : TimeOfDayComponents) {
    if (IsValid(Component.Get())) Component->UpdateTimeOfDay(GameTimeOfDay);
  }
}
