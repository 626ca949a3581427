// A streamed level's runtime-generated PCG components are off while the level is away and on
// again when it comes back; components that were off stay off, other worlds and the
// persistent level are left alone, and the switch turns it all off.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Core/Logging.h"
#include "KestruneGame/PCG/QD_PCGLevelRemovalSubsystem.h"
#include "PCG/PCGComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

namespace {

class PCGLevelRemovalTest : public FEngineTestFixture {
 protected:
  struct FLoaderReset {
    ~FLoaderReset() { ULevelStreaming::SetLevelLoader(nullptr); }
  };

  UPCGComponent* AddPCG(AActor* Actor, EPCGComponentGenerationTrigger Trigger, bool bActivated) {
    auto* Component = Cast<UPCGComponent>(Actor->AddComponentByClass(UPCGComponent::StaticClass(), true, FTransform(), false));
    Component->GenerationTrigger = Trigger;
    Component->bActivated = bActivated;
    return Component;
  }

  // A level holding one actor with a runtime component that is on, one that is off and one
  // generated on load.
  ULevelStreamingDynamic* StreamIn(const char* Name) {
    ULevelStreaming::SetLevelLoader([this](ULevelStreaming&, ULevel& Level) {
      FActorSpawnParameters Params;
      Params.OverrideLevel = &Level;
      AActor* Actor = World->SpawnActor(AActor::StaticClass(), static_cast<const FTransform*>(nullptr), Params);
      Runtime = AddPCG(Actor, EPCGComponentGenerationTrigger::GenerateAtRuntime, true);
      RuntimeOff = AddPCG(Actor, EPCGComponentGenerationTrigger::GenerateAtRuntime, false);
      OnLoad = AddPCG(Actor, EPCGComponentGenerationTrigger::GenerateOnLoad, true);
      return true;
    });
    bool bSuccess = false;
    ULevelStreamingDynamic* Streaming = ULevelStreamingDynamic::LoadLevelInstance(
        World, "/Game/Maps/PCGPocket", FVector::ZeroVector, FRotator::ZeroRotator, bSuccess, Name);
    TickFrames(1);
    return bSuccess && Streaming->IsLevelVisible() ? Streaming : nullptr;
  }
  void SetVisible(ULevelStreaming* Streaming, bool bVisible) {
    Streaming->SetShouldBeVisible(bVisible);
    World->BlockTillLevelStreamingCompleted();
  }
  UQD_PCGLevelRemovalSubsystem* Subsystem() const { return World->GetSubsystem<UQD_PCGLevelRemovalSubsystem>(); }

  FLoaderReset LoaderReset;
  UPCGComponent* Runtime = nullptr;
  UPCGComponent* RuntimeOff = nullptr;
  UPCGComponent* OnLoad = nullptr;
};

TEST_F(PCGLevelRemovalTest, ALevelThatLeavesAndComesBackGetsItsRuntimeComponentsBack) {
  ASSERT_NE(Subsystem(), nullptr);
  ULevelStreamingDynamic* Pocket = StreamIn("PocketA");
  ASSERT_NE(Pocket, nullptr);
  FLogCapture Log;
  SetVisible(Pocket, false);
  EXPECT_FALSE(Runtime->bActivated);
  EXPECT_FALSE(RuntimeOff->bActivated);
  EXPECT_TRUE(OnLoad->bActivated) << "only runtime-generated components";
  EXPECT_EQ(Subsystem()->GetNumDeactivatedComponents(), 1);
  EXPECT_TRUE(Log.ContainsSubstring("PCG level removal: deactivated 1 runtime PCG component(s) in PocketA"));

  SetVisible(Pocket, true);
  EXPECT_TRUE(Runtime->bActivated);
  EXPECT_FALSE(RuntimeOff->bActivated) << "it was off before the level left";
  EXPECT_EQ(Subsystem()->GetNumDeactivatedComponents(), 0);
}

TEST_F(PCGLevelRemovalTest, OtherWorldsThePersistentLevelAndTheSwitchAreLeftAlone) {
  ULevelStreamingDynamic* Pocket = StreamIn("PocketB");
  ASSERT_NE(Pocket, nullptr);
  // The whole map going (no level) and the persistent level are not a level streaming out.
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(nullptr, World);
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(World->PersistentLevel.Get(), World);
  EXPECT_EQ(Subsystem()->GetNumDeactivatedComponents(), 0);

  IConsoleVariable* Switch = IConsoleManager::Get().FindConsoleVariable("ks.PCG.DeactivateOnLevelRemoval");
  ASSERT_NE(Switch, nullptr);
  Switch->Set("0", ECVF_SetByConsole);
  SetVisible(Pocket, false);
  Switch->ResetToDefault();
  EXPECT_TRUE(Runtime->bActivated);
  EXPECT_EQ(Subsystem()->GetNumDeactivatedComponents(), 0);

  // A component destroyed while its level is away is dropped, not touched, on the way back.
  SetVisible(Pocket, true);
  SetVisible(Pocket, false);
  ASSERT_EQ(Subsystem()->GetNumDeactivatedComponents(), 1);
  Runtime->DestroyComponent();
  SetVisible(Pocket, true);
  EXPECT_EQ(Subsystem()->GetNumDeactivatedComponents(), 0);
}

}  // namespace
