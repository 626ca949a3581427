#pragma once
// The engine fixture shared by module tests: a temporary saved folder, a log capture, and an
// engine with a game instance and a game world whose clock tests advance frame by frame.

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "Core/CoreMinimal.h"
#include "Testing/TemporaryDirectory.h"
#include "World/Engine.h"
#include "World/World.h"

class UGameInstance;

// Objects a test can leave behind: every live object except types, packages, class default
// objects and their subobjects, and standalone objects with the objects inside them, which live
// for the process. After a full collection this returns to what it was before a test that
// cleans up after itself.
int32 CountCollectableObjects();
// Identities (slot and serial number) of the collectable objects alive now.
std::unordered_set<uint64> SnapshotCollectableObjects();
// The collectable objects not in the snapshot (as "<Class> <Path>"), for a failure message.
FString DescribeCollectableObjectsSince(const std::unordered_set<uint64>& Snapshot, int32 MaxObjects = 20);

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

  // Taken in SetUp after a full collection; TearDown collects again and expects the count of
  // collectable objects back at it. Set false in a test that leaves objects on purpose.
  int32 BaselineObjectCount = 0;
  std::unordered_set<uint64> BaselineObjects;
  bool bExpectObjectCountAtBaseline = true;

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  FLogCapture Log;
  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  UWorld* World = nullptr;
};
