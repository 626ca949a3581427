#pragma once
// The engine fixture shared by module tests: a temporary saved folder, a log capture, and an
// engine with a game instance and a game world whose clock tests advance frame by frame.

#include <gtest/gtest.h>

#include <memory>

#include "Core/CoreMinimal.h"
#include "Testing/TemporaryDirectory.h"
#include "World/Engine.h"
#include "World/World.h"

class UGameInstance;

class FEngineTestFixture : public ::testing::Test {
 protected:
  static constexpr float DefaultDeltaSeconds = 1.0f / 60.0f;

  void SetUp() override;
  void TearDown() override;

  // The world the fixture makes in SetUp; override to change its type or net mode, or return
  // false from ShouldCreateWorld to make worlds yourself.
  virtual bool ShouldCreateWorld() const { return true; }
  virtual EWorldType::Type GetWorldType() const { return EWorldType::Game; }
  virtual ENetMode GetNetMode() const { return NM_Standalone; }

  // Runs whole engine frames: every world ticks, then the engine ends its frame.
  void TickFrames(int32 Frames, float DeltaSeconds = DefaultDeltaSeconds);
  // Ticks until at least Seconds of engine time have passed.
  void AdvanceSeconds(double Seconds, float DeltaSeconds = DefaultDeltaSeconds);

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  FLogCapture Log;
  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  UWorld* World = nullptr;
};
