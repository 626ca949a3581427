#pragma once
// A console subsystem for a local player of a standalone world, with the interactive console
// switched on, the preferences read from the test's saved folder, and the storage pipe drained
// on demand.

#include <memory>

#include "ConsoleTestTypes.h"
#include "Core/StoragePipe.h"
#include "Framework/CheatManager.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleEditorSettings.h"
#include "QD_ConsolePersistence.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

class FConsoleSubsystemTest : public FEngineTestFixture {
 protected:
  virtual TArray<UClass*> GetDeclaringClasses() const {
    return {UConsoleTestCount::StaticClass(), UConsoleTestDeferred::StaticClass()};
  }

  void SetUp() override {
    FEngineTestFixture::SetUp();
    UQD_ConsoleEditorSettings::Get()->ReloadPreferences();
    Scope = std::make_unique<FConsoleRegistryScope>(GetDeclaringClasses());
    ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
    Player = Cast<APlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
    ASSERT_NE(Player, nullptr);
    Player->CheatManager = UCheatManager::CreateCheatManager(Player, UConsoleTestCheatManager::StaticClass());
    FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
    StartConsole();
  }

  void TearDown() override {
    StopConsole();
    Drain();
    Scope.reset();
    FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
    UQD_ConsoleEditorSettings::Get()->ReloadPreferences();
    FEngineTestFixture::TearDown();
  }

  void StartConsole() {
    FString Error;
    Local = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Local, nullptr) << *Error;
    Console = UQD_ConsoleSubsystem::ForPlayer(Player);
    ASSERT_NE(Console, nullptr);
  }

  void StopConsole() {
    if (Local) GameInstance->RemoveLocalPlayer(Local);
    Local = nullptr;
    Console = nullptr;
  }

  // Lets the storage pipe finish and hands its results to the game thread.
  void Drain() {
    ASSERT_TRUE(GetConsoleStoragePipe().WaitUntilIdle(60.0));
    TickFrames(1);
  }

  FString HistoryFolder() const { return GetConsoleStorageFolder() + "/History"; }

  std::unique_ptr<FConsoleRegistryScope> Scope;
  APlayerController* Player = nullptr;
  ULocalPlayer* Local = nullptr;
  UQD_ConsoleSubsystem* Console = nullptr;
};
