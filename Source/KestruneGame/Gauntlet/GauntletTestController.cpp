/*
 * Drives one automated test run through a process-wide framework object and the controller it
 * creates. The host reports map changes and frames to the framework, which passes them to the
 * controller and keeps the current state, the time in it and the exit code. The controller's own
 * getters and EndTest read and write that shared object, so they work from OnInit on.
 */
#include "KestruneGame/Gauntlet/GauntletTestController.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UGauntletTestController, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

FName UGauntletTestController::GetCurrentState() const { return FGauntletFramework::Get().GetCurrentState(); }

double UGauntletTestController::GetTimeInCurrentState() const {
  return FGauntletFramework::Get().GetTimeInCurrentState();
}

UGameInstance* UGauntletTestController::GetGameInstance() const { return Cast<UGameInstance>(GetOuter()); }

void UGauntletTestController::EndTest(int32 ExitCode) { FGauntletFramework::Get().EndTest(ExitCode); }

FGauntletFramework& FGauntletFramework::Get() {
  static FGauntletFramework Framework;
  return Framework;
}

bool FGauntletFramework::Start(UGameInstance* GameInstance, UClass* ControllerClass) {
  // Clears the previous run first, so even a refused start leaves no controller, state or exit
  // code behind.
  Stop();
  if (!GameInstance || !ControllerClass || !ControllerClass->IsChildOf(UGauntletTestController::StaticClass()) ||
      ControllerClass->HasAnyClassFlags(CLASS_Abstract)) {
    return false;
  }
  auto* NewController = Cast<UGauntletTestController>(NewObject<UObject>(GameInstance, ControllerClass));
  if (!NewController) return false;
  // The framework holds the controller only weakly; rooting keeps it from garbage collection until
  // Stop removes the root.
  NewController->AddToRoot();
  // Set before OnInit, which may already install the map table or end the run; Start still returns
  // true in that case.
  Controller = NewController;
  NewController->OnInit();
  return true;
}

void FGauntletFramework::Stop() {
  if (UGauntletTestController* Old = Controller.Get()) Old->RemoveFromRoot();
  Controller = nullptr;
  MapStates.clear();
  CurrentState = FName();
  TimeInState = 0.0;
  ExitCode.reset();
}

void FGauntletFramework::NotifyPreMapChange() {
  if (UGauntletTestController* Active = Controller.Get()) Active->OnPreMapChange();
}

void FGauntletFramework::NotifyPostMapChange(UWorld* World) {
  UGauntletTestController* Active = Controller.Get();
  if (!Active) return;
  // The controller hears of the map before the state changes, so GetCurrentState still gives the
  // old state inside this call.
  Active->OnPostMapChange(World);
  if (!World) return;
  if (const auto It = MapStates.find(World->GetMapName()); It != MapStates.end()) ChangeState(It->second);
}

void FGauntletFramework::ChangeState(FName NewState) {
  const FName Old = CurrentState;
  // State and timer are updated before the callback, so the controller reads the new state with
  // time 0.
  CurrentState = NewState;
  TimeInState = 0.0;
  if (UGauntletTestController* Active = Controller.Get()) Active->OnStateChange(Old, NewState);
}

void FGauntletFramework::Tick(float DeltaTime) {
  UGauntletTestController* Active = Controller.Get();
  // ExitCode is tested for being set, not for its value: an exit code of 0 also stops the ticks
  // and freezes the state time.
  if (!Active || ExitCode) return;
  TimeInState += DeltaTime;
  Active->OnTick(DeltaTime);
}

void FGauntletFramework::OpenLevel(const TSoftObjectPtr<UWorld>& World) {
  if (OpenLevelHandler) {
    OpenLevelHandler(World);
    return;
  }
  UGauntletTestController* Active = Controller.Get();
  UGameInstance* GameInstance = Active ? Active->GetGameInstance() : nullptr;
  UWorld* Current = GameInstance ? GameInstance->GetWorld() : nullptr;
  if (Current) Current->ServerTravel(World.ToSoftObjectPath().GetLongPackageName());
}

void FGauntletFramework::EndTest(int32 InExitCode) {
  // A run ends once: a later end (a success reported after a failure) changes nothing.
  if (ExitCode) return;
  // Stored before the callback, so an EndTest called from inside it returns at the check above.
  ExitCode = InExitCode;
  if (OnEndTest) OnEndTest(InExitCode);
}
