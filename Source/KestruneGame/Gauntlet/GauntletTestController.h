#pragma once
// The automated-test framework's controller and its driver. A run names one controller class;
// the framework creates it with the game instance, forwards map changes, frame ticks and state
// changes (a map of the map-state table loading changes the state to its name), and takes the
// run's end with its exit code. Only the first end of a run counts.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"

class UGameInstance;
class UWorld;

class UGauntletTestController : public UObject {
  QD_CLASS(UGauntletTestController, UObject)

  virtual void OnInit() {}
  virtual void OnPreMapChange() {}
  virtual void OnPostMapChange(UWorld* World) {}
  virtual void OnTick(float DeltaTime) {}
  virtual void OnStateChange(FName OldState, FName NewState) {}

  FName GetCurrentState() const;
  double GetTimeInCurrentState() const;
  UGameInstance* GetGameInstance() const;
  // The framework's end of the test.
  void EndTest(int32 ExitCode);
};

class FGauntletFramework {
 public:
  // Opens a world for the controller; the default travels the game instance's world there.
  using FOpenLevel = std::function<void(const TSoftObjectPtr<UWorld>& World)>;
  // Told the run's exit code once, at its first end.
  using FOnEndTest = std::function<void(int32 ExitCode)>;

  static FGauntletFramework& Get();

  // Creates the controller of that class and initialises it; false when the class is no controller.
  bool Start(UGameInstance* GameInstance, UClass* ControllerClass);
  void Stop();
  UGauntletTestController* GetController() const { return Controller.Get(); }

  void SetMapStateTable(const TMap<FString, FName>& MapToState) { MapStates = MapToState; }
  // A map is about to load, and one has loaded.
  void NotifyPreMapChange();
  void NotifyPostMapChange(UWorld* World);
  void Tick(float DeltaTime);
  void ChangeState(FName NewState);
  void OpenLevel(const TSoftObjectPtr<UWorld>& World);

  FName GetCurrentState() const { return CurrentState; }
  double GetTimeInCurrentState() const { return TimeInState; }
  void EndTest(int32 ExitCode);
  TOptional<int32> GetExitCode() const { return ExitCode; }

  FOpenLevel OpenLevelHandler;
  FOnEndTest OnEndTest;

 private:
  TWeakObjectPtr<UGauntletTestController> Controller;
  TMap<FString, FName> MapStates;
  FName CurrentState;
  double TimeInState = 0.0;
  TOptional<int32> ExitCode;
};
