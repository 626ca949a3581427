#include "Testing/EngineTestFixture.h"

#include <memory>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"

void FEngineTestFixture::SetUp() {
  SavedDir = std::make_unique<FScopedTemporarySavedDir>();
  FGameThreadQueue::SetGameThread();
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  if (ShouldCreateWorld()) {
    GameInstance = Engine->CreateGameInstance();
    World = UWorld::CreateWorld(GetWorldType(), GetNetMode(), GameInstance, FName("TestWorld"));
    ASSERT_NE(World, nullptr);
  }
}

void FEngineTestFixture::TearDown() {
  if (Engine) {
    Engine->PreExit();
    Engine->MarkAsGarbage();
    Engine = nullptr;
  }
  CollectGarbage();
  World = nullptr;
  GameInstance = nullptr;
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  SavedDir.reset();
}

void FEngineTestFixture::TickFrames(int32 Frames, float DeltaSeconds) {
  for (int32 I = 0; I < Frames; ++I) Engine->Tick(DeltaSeconds);
}

void FEngineTestFixture::AdvanceSeconds(double Seconds, float DeltaSeconds) {
  double Elapsed = 0;
  while (Elapsed + 1e-9 < Seconds) {
    Engine->Tick(DeltaSeconds);
    Elapsed += DeltaSeconds;
  }
}
