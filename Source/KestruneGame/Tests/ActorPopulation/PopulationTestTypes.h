#pragma once
// The population tests' world: a server with two clients on a floor, a meadow micro-biome whose
// population holds Gurrows, the Gurrow actor type, and pawns the tests place for the players.

#include <gtest/gtest.h>

#include "Framework/Pawn.h"
#include "Object/StrongObjectPtr.h"
#include "QD_SpawningSettings.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"

class UPCGMicroBiomeDataCollection;
class USceneComponent;
class UVoxelFloatMetadata;

// Gurrows through character spawning, kept away from players and blocking volumes.
class UTestGurrowArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UTestGurrowArchetype, UQD_ActorArchetypeSettings)
  UTestGurrowArchetype();
};
// An archetype of another actor type.
class UTestOtherArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UTestOtherArchetype, UQD_ActorArchetypeSettings)
};

class ATestPopulationPawn : public APawn {
  QD_CLASS(ATestPopulationPawn, APawn)
  ATestPopulationPawn();
  TObjectPtr<USceneComponent> Root;
};

namespace QD_PopulationTest {
struct FPopulationAssets {
  // Made once and kept for the process: class defaults point at them.
  static FPopulationAssets& Get();
  // Lists them with this test's asset manager.
  void Register() const;

  TStrongObjectPtr<UVoxelFloatMetadata> Metadata;
  TStrongObjectPtr<UPCGMicroBiomeDataCollection> Biome;
  TStrongObjectPtr<UQD_ActorTypeSettings> Type;
  TStrongObjectPtr<UQD_ActorTypeSettings> OtherType;
};

class FPopulationNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override;
  void SetUp() override;
  void TearDown() override;

  UWorld* Server() const { return Net->GetServerWorld(); }
  void PlacePawn(int32 ClientIndex, const FVector& Location);

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  FPopulationAssets& Assets = FPopulationAssets::Get();
};
}  // namespace QD_PopulationTest
