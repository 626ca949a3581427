// The heat field: the renderer's claim and clamps, when it updates, which sources it sends, and
// the passes the render side runs for each packet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_HeatFieldBuild.h"
#include "QD_HeatFieldRenderer.h"
#include "QD_HeatFieldSubsystem.h"
#include "QD_HeatSourceComponent.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/RenderingThread.h"
#include "Render/ShaderCore.h"
#include "Render/TextureRenderTargetVolume.h"
#include "Testing/EngineTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// A script that answers a strength of its own.
class UStrongHeatSource : public UQD_HeatSourceComponent {
  QD_CLASS(UStrongHeatSource, UQD_HeatSourceComponent)
  float GetHeatStrength() const override { return 3.0f; }
};
QD_IMPLEMENT_CLASS(UStrongHeatSource, QDHeatFieldTests) {}

namespace {

// Gives a test one player camera and a parameter collection, and lets it tick the renderer by
// hand. A tick only queues work; passes appear in the recorder once FlushRenderingCommands has run
// it.
class HeatFieldTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    RenderPassRecorder::Clear();
    Collection = NewObject<UMaterialParameterCollection>(World);
    Collection->VectorParameters = {{FName("HeatFieldMin")}, {FName("HeatFieldParams")}};
    auto* Controller = World->SpawnActor<APlayerController>();
    if (!Controller->PlayerCameraManager) Controller->PlayerCameraManager = World->SpawnActor<APlayerCameraManager>();
    Camera = Controller->PlayerCameraManager.Get();
  }
  void TearDown() override {
    // Commands still queued must run before the clear, or the passes they record could spill into
    // the next test.
    FlushRenderingCommands();
    RenderPassRecorder::Clear();
    FEngineTestFixture::TearDown();
  }

  AQD_HeatFieldRenderer* SpawnRenderer(const std::function<void(AQD_HeatFieldRenderer&)>& Configure = {},
                                       UTextureRenderTargetVolume* Volume = nullptr) {
    // Deferred spawning holds back BeginPlay, where clamping and claiming happen, so the volume,
    // the collection and whatever Configure sets must be in place before FinishSpawning. Without a
    // Volume argument the renderer gets a fresh one.
    auto* Renderer = World->SpawnActorDeferred<AQD_HeatFieldRenderer>(nullptr, FTransform());
    Renderer->HeatVolume = Volume ? Volume : NewObject<UTextureRenderTargetVolume>(World);
    Renderer->ParameterCollection = Collection;
    if (Configure) Configure(*Renderer);
    Renderer->FinishSpawning(FTransform());
    return Renderer;
  }
  // The radius, and flags that tests set on the result, may change after the component is added:
  // its BeginPlay only registers it, and the values count at the next update.
  UQD_HeatSourceComponent* SpawnSource(const FVector& Location, float Radius = 400.0f, UClass* Class = nullptr) {
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Source = Cast<UQD_HeatSourceComponent>(Actor->AddComponentByClass(
        Class ? Class : UQD_HeatSourceComponent::StaticClass(), false, FTransform(Location), false));
    Source->Radius = Radius;
    return Source;
  }
  void SetCamera(const FVector& Location) {
    FMinimalViewInfo View;
    View.Location = Location;
    Camera->SetCameraCachePOV(View);
  }
  // One renderer tick, then the render side runs the packet; returns the passes it ran.
  TArray<FRecordedPass> Update(AQD_HeatFieldRenderer* Renderer, float DeltaSeconds = 0.1f) {
    // Clearing first limits the result to this tick. The default step of 0.1 exceeds the default
    // interval of 0.05, so a camera that stays put does not hold the update back.
    RenderPassRecorder::Clear();
    Renderer->Tick(DeltaSeconds);
    FlushRenderingCommands();
    return RenderPassRecorder::GetPasses();
  }
  // Whether a tick sent a packet to the render side.
  bool SendsUpdate(AQD_HeatFieldRenderer* Renderer, float DeltaSeconds) {
    Renderer->Tick(DeltaSeconds);
    // The count must be taken before the flush empties the queue; the flush then keeps old
    // commands out of the next count.
    const bool bSent = RenderingThread::GetNumQueuedCommands() > 0;
    FlushRenderingCommands();
    return bSent;
  }
  static TArray<int32> Permutations(const TArray<FRecordedPass>& Passes) {
    TArray<int32> Ids;
    for (const FRecordedPass& Pass : Passes) {
      if (Pass.Kind == ERecordedPassKind::Compute) Ids.push_back(Pass.PermutationId);
    }
    return Ids;
  }
  FLinearColor Read(const char* Name) { return UKismetMaterialLibrary::GetVectorParameterValue(World, Collection, FName(Name)); }

  UMaterialParameterCollection* Collection = nullptr;
  APlayerCameraManager* Camera = nullptr;
};

TEST_F(HeatFieldTest, BeginPlayClampsClaimsAndPreparesTheVolume) {
  struct FCase {
    int32 Resolution, MaxSources;
    float UpdateInterval, WorldSize;
    int32 ExpectedResolution, ExpectedMaxSources;
    float ExpectedInterval, ExpectedWorldSize;
  };
  // The first case is above the limit for Resolution and below those for MaxSources and
  // UpdateInterval; the second is the reverse. A NAN size, which compares false against either
  // limit, becomes 3200, while 10 is an ordinary number and is raised to 100.
  for (const FCase& Case : {FCase{100, 0, 0.0f, NAN, 64, 1, 0.016f, 3200.0f}, FCase{4, 1000, 5.0f, 10.0f, 8, 256, 1.0f, 100.0f}}) {
    AQD_HeatFieldRenderer* Renderer = SpawnRenderer([&](AQD_HeatFieldRenderer& R) {
      R.Resolution = Case.Resolution;
      R.MaxSources = Case.MaxSources;
      R.UpdateInterval = Case.UpdateInterval;
      R.WorldSize = Case.WorldSize;
    });
    EXPECT_TRUE(Renderer->IsFieldClaimed());
    EXPECT_EQ(Renderer->Resolution, Case.ExpectedResolution);
    EXPECT_EQ(Renderer->MaxSources, Case.ExpectedMaxSources);
    EXPECT_FLOAT_EQ(Renderer->UpdateInterval, Case.ExpectedInterval);
    EXPECT_FLOAT_EQ(Renderer->WorldSize, Case.ExpectedWorldSize);
    EXPECT_EQ(Renderer->HeatVolume->SizeX, Case.ExpectedResolution);
    EXPECT_TRUE(Renderer->HeatVolume->bCanCreateUAV);
    // The first value is one cell as a fraction of the volume, 1/64 in the first case, and the
    // second is the edge fade. The third stays 0 until an update makes the field live.
    EXPECT_EQ(Read("HeatFieldParams"), FLinearColor(1.0f / Case.ExpectedResolution, 0.1f, 0.0f, 0.0f));
    // This renderer must go before the next case spawns another, which would find the world's
    // field already owned.
    Renderer->Destroy();
    EXPECT_EQ(World->GetSubsystem<UQD_HeatFieldSubsystem>()->Renderer.Get(), nullptr) << "end play releases the field";
  }
}

TEST_F(HeatFieldTest, MissingPiecesAndASecondOwnerLeaveTheRendererIdle) {
  auto* Missing = World->SpawnActorDeferred<AQD_HeatFieldRenderer>(nullptr, FTransform());
  Missing->ParameterCollection = Collection;
  Missing->FinishSpawning(FTransform());
  EXPECT_FALSE(Missing->IsFieldClaimed());
  EXPECT_TRUE(Log.Contains(Missing->GetName() + " needs a volume render target, HeatFieldMin/HeatFieldParams collection vectors and SM5."));

  // The platform override is global and must be reset before the next spawn. The refused renderer
  // leaves no claim behind, so First can still take the field.
  ShaderPlatform::SetForTesting({ERHIFeatureLevel::ES3_1});
  EXPECT_FALSE(SpawnRenderer()->IsFieldClaimed()) << "below SM5";
  ShaderPlatform::ResetForTesting();

  AQD_HeatFieldRenderer* First = SpawnRenderer();
  // Second has a volume of its own, so it is refused because First already owns this world's
  // field.
  AQD_HeatFieldRenderer* Second = SpawnRenderer();
  EXPECT_TRUE(First->IsFieldClaimed());
  EXPECT_FALSE(Second->IsFieldClaimed());
  EXPECT_TRUE(Log.Contains("Heat field already owned. Use one renderer per world and separate processes for multiplayer PIE."));
  EXPECT_TRUE(Update(Second).empty());

  // The same volume in another world is owned too.
  UWorld* Other = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("OtherHeatWorld"));
  auto* Elsewhere = Other->SpawnActorDeferred<AQD_HeatFieldRenderer>(nullptr, FTransform());
  // The other world's registry has no owner yet, so the shared volume is what causes the refusal:
  // a claim covers both the world and the volume.
  Elsewhere->HeatVolume = First->HeatVolume;
  Elsewhere->ParameterCollection = Collection;
  Elsewhere->FinishSpawning(FTransform());
  EXPECT_FALSE(Elsewhere->IsFieldClaimed());
  Other->DestroyWorld();
}

// With 3200 units over 32 cells, a cell is 100 units and the centre rounds to the nearest one: 149
// is 1.49 cells and gives 100, 150 is 1.5 cells and gives 200.
TEST_F(HeatFieldTest, TheFieldSnapsToCellsAndWaitsForTheInterval) {
  AQD_HeatFieldRenderer* Renderer = SpawnRenderer();
  SetCamera(FVector(149.0, 0.0, 0.0));
  EXPECT_TRUE(SendsUpdate(Renderer, 0.1f));
  EXPECT_DOUBLE_EQ(Renderer->GetFieldCenter().X, 100.0);
  // The minimum corner is the snapped centre less half the size, 100 - 1600 = -1500 on X; the last
  // value is the inverse size.
  EXPECT_EQ(Read("HeatFieldMin"), FLinearColor(-1500.0f, -1600.0f, -1600.0f, 1.0f / 3200.0f));
  EXPECT_EQ(Read("HeatFieldParams").B, 1.0f);
  EXPECT_FALSE(SendsUpdate(Renderer, 0.01f)) << "same cell, interval not reached";
  SetCamera(FVector(150.0, 0.0, 0.0));
  EXPECT_TRUE(SendsUpdate(Renderer, 0.01f)) << "another cell updates at once";
  EXPECT_DOUBLE_EQ(Renderer->GetFieldCenter().X, 200.0);

  // At 0 neither elapsed time nor a distant camera triggers an update. The variable lives in the
  // global console manager, so the test sets it back to 1.
  IConsoleManager::Get().FindConsoleVariable("ks.HeatField.UpdateEnabled")->Set(0);
  SetCamera(FVector(5000.0, 0.0, 0.0));
  EXPECT_FALSE(SendsUpdate(Renderer, 1.0f)) << "frozen";
  EXPECT_DOUBLE_EQ(Renderer->GetFieldCenter().X, 200.0);
  IConsoleManager::Get().FindConsoleVariable("ks.HeatField.UpdateEnabled")->Set(1);
  EXPECT_TRUE(SendsUpdate(Renderer, 0.01f));

  // Without a controller there is no camera to follow. The renderer clears the live flag and
  // forgets its history, so old heat is not carried over to a later camera.
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) Controller->Destroy();
  EXPECT_FALSE(SendsUpdate(Renderer, 0.1f));
  EXPECT_EQ(Read("HeatFieldParams").B, 0.0f) << "no local camera: not live";
  EXPECT_FALSE(Renderer->HasHistory());
}

// A source counts if its reach touches the box: 1700 - 100 = 1600 lies on the face and is in,
// 1700.1 - 100 = 1600.1 is out. A zero radius, a cleared flag or zero strength also rules a source
// out, which leaves OnFace and Strong.
TEST_F(HeatFieldTest, SourcesAreCulledCappedNearestFirstAndClamped) {
  AQD_HeatFieldRenderer* Renderer = SpawnRenderer();
  SetCamera(FVector(0.0));
  // The box spans -1600..1600 around the centre.
  UQD_HeatSourceComponent* OnFace = SpawnSource(FVector(1700.0, 0.0, 0.0), 100.0f);
  SpawnSource(FVector(1700.1, 0.0, 0.0), 100.0f);  // ends just short
  SpawnSource(FVector(0.0), 0.0f);                 // no radius
  SpawnSource(FVector(0.0))->bHeatEnabled = false;
  SpawnSource(FVector(0.0))->Strength = 0.0f;
  UQD_HeatSourceComponent* Strong = SpawnSource(FVector(10.0, 0.0, 0.0), 400.0f, UStrongHeatSource::StaticClass());
  TArray<FRecordedPass> Passes = Update(Renderer);
  EXPECT_EQ(Renderer->ActiveSourceCount, 2);
  ASSERT_FALSE(Passes.empty());
  EXPECT_EQ(Passes[0].Value(FName("SourceCount")), 2);
  EXPECT_EQ(Passes[0].PermutationId, 3) << "target pass with several sources";
  // With the corner at -1600, 1700 becomes 3300. OnFace comes first although Strong is nearer the
  // centre, so a list that fits under the cap is not sorted by distance.
  EXPECT_DOUBLE_EQ(Passes[0].Value(FName("SourceData"), 0), 3300.0) << "relative to the minimum corner";
  EXPECT_DOUBLE_EQ(Passes[0].Value(FName("FalloffSamples"), 63), 1.0) << "strength 3 is sent as 1";

  // Exactly 300 in range: the 128 nearest the centre are sent.
  OnFace->GetOwner()->Destroy();
  Strong->GetOwner()->Destroy();
  // Distances fall from 1000 at I = 0 to 701 at I = 299, so sources register from far to near and
  // keeping the first 128 would be wrong. The nearest are I = 172 to 299, the farthest of them at
  // 1000 - 172 = 828.
  for (int32 I = 0; I < 300; ++I) SpawnSource(FVector(I % 2 ? -1000.0 + I : 1000.0 - I, 0.0, 0.0), 400.0f);
  Passes = Update(Renderer, 1.0f);
  EXPECT_EQ(Renderer->ActiveSourceCount, 128);
  EXPECT_EQ(Renderer->DroppedSourceCount, 172);
  ASSERT_FALSE(Passes.empty());
  double Farthest = 0.0;
  for (int32 I = 0; I < 128; ++I) Farthest = std::max(Farthest, std::abs(Passes[0].Value(FName("SourceData"), I * 8) - 1600.0));
  EXPECT_LE(Farthest, 1000.0 - 172.0) << "the nearest first";
}

// The ids compared here: 1 builds the target from at most one source, 0 writes the output without
// history, 4 uses the history in place and 8 reads it shifted by whole cells. The target pass is
// left out while the sources and the cell stay the same.
TEST_F(HeatFieldTest, RenderSideRunsOnlyThePassesItNeeds) {
  AQD_HeatFieldRenderer* Renderer = SpawnRenderer([](AQD_HeatFieldRenderer& R) { R.CooldownTime = 0.25f; });
  SetCamera(FVector(0.0));
  UQD_HeatSourceComponent* Source = SpawnSource(FVector(0.0));

  EXPECT_EQ(Permutations(Update(Renderer)), (TArray<int32>{1, 0})) << "first: both passes, no history";
  EXPECT_GT(Renderer->HeatVolume->GetResource()->GetTextureRHI()->At(16, 16, 16), 0.0f);
  EXPECT_EQ(Permutations(Update(Renderer)), (TArray<int32>{4})) << "unchanged: the output pass in place";

  SetCamera(FVector(100.0, 0.0, 0.0));
  TArray<FRecordedPass> Moved = Update(Renderer);
  EXPECT_EQ(Permutations(Moved), (TArray<int32>{1, 8})) << "one cell: new target, shifted history";
  EXPECT_EQ(Moved.back().Value(FName("HistoryOffset"), 0), 1.0);

  // The move is 999 cells, more than the 32 the volume holds, so old and new boxes share nothing.
  // The offset is held at 32 and the output starts afresh.
  SetCamera(FVector(100000.0, 0.0, 0.0));
  Moved = Update(Renderer);
  EXPECT_EQ(Moved.back().PermutationId, 0) << "a jump past the field discards the history";
  EXPECT_EQ(Moved.back().Value(FName("HistoryOffset"), 0), 32.0);
  SetCamera(FVector(0.0));
  Update(Renderer);

  // Losing the source rebuilds the target once, now empty. The source buffer still gets one
  // placeholder entry although SourceCount is 0.
  Source->GetOwner()->Destroy();
  TArray<FRecordedPass> Cooling = Update(Renderer);
  ASSERT_EQ(Permutations(Cooling), (TArray<int32>{1, 4}));
  EXPECT_EQ(Cooling[0].Value(FName("SourceCount")), 0);
  EXPECT_EQ(Cooling[0].Values.at(FName("SourceData")), (TArray<double>{0.0, 0.0, 0.0, 1.0}));
  // A cool-down step of 0.4 per update: the residual runs out within three more updates.
  int32 OutputPasses = 0;
  for (int32 I = 0; I < 6; ++I) OutputPasses += Num(Permutations(Update(Renderer)));
  // Each step is 0.1 / 0.25 = 0.4, so going from 1 to 0 takes three. The update that rebuilt the
  // target did the first, two follow here, and the other four updates dispatch nothing.
  EXPECT_EQ(OutputPasses, 2);
  EXPECT_TRUE(Update(Renderer).empty()) << "cooled down: nothing dispatched";

  // A re-initialised texture: a new target and no history.
  Renderer->HeatVolume->Init(32, 32, 32, EPixelFormat::PF_R32_FLOAT);
  EXPECT_EQ(Permutations(Update(Renderer)), (TArray<int32>{1, 0}));
}

// The ids combine bits: 3 is the target pass for several sources. Mixtures such as 2, several
// sources without the target pass, or 5, a target pass with history, are not compiled, so code
// that picks an id must stay within this list.
TEST(HeatFieldShader, OnlyValidPermutationsCompileOnSM5) {
  const FGlobalShaderType* Type = GlobalShaderTypes::Find(FName("FQDHeatFieldCS"));
  ASSERT_NE(Type, nullptr);
  EXPECT_EQ(Type->EntryPoint, "MainCS");
  TArray<int32> Compiled;
  for (int32 Id = 0; Id < Type->NumPermutations; ++Id) {
    if (Type->ShouldCompile(Id, FShaderPlatformInfo{})) Compiled.push_back(Id);
  }
  EXPECT_EQ(Compiled, (TArray<int32>{0, 1, 3, 4, 8}));
  EXPECT_FALSE(Type->ShouldCompile(0, FShaderPlatformInfo{ERHIFeatureLevel::ES3_1}));
}

TEST_F(HeatFieldTest, AWorldWithoutTheRegistryLeavesTheFieldUnclaimed) {
  // A game-preview world makes no world subsystems.
  UWorld* Preview = UWorld::CreateWorld(EWorldType::GamePreview, NM_Standalone, nullptr, FName("HeatPreviewWorld"));
  ASSERT_EQ(Preview->GetSubsystem<UQD_HeatFieldSubsystem>(), nullptr);
  auto* Renderer = Preview->SpawnActorDeferred<AQD_HeatFieldRenderer>(nullptr, FTransform());
  Renderer->HeatVolume = NewObject<UTextureRenderTargetVolume>(Preview);
  Renderer->ParameterCollection = Collection;
  Renderer->FinishSpawning(FTransform());
  AActor* Holder = Preview->SpawnActor<AActor>();
  // The component takes the early return in its BeginPlay, so a source in such a world is listed
  // nowhere.
  Holder->AddComponentByClass(UQD_HeatSourceComponent::StaticClass(), false, FTransform(), false);
  EXPECT_FALSE(Renderer->IsFieldClaimed());
  EXPECT_TRUE(Log.Contains(Renderer->GetName() + " found no heat field subsystem in its world."));
  Renderer->Tick(0.1f);
  EXPECT_EQ(RenderingThread::GetNumQueuedCommands(), 0);
  Holder->Destroy();
  Preview->DestroyWorld();
  // The volume stays free for this world's renderer.
  EXPECT_TRUE(SpawnRenderer()->IsFieldClaimed());
}

class HeatFieldServerTest : public HeatFieldTest {
 protected:
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
};

TEST_F(HeatFieldServerTest, ADedicatedServerDoesNothing) {
  // The registry exists on a server too. The renderer leaves it unclaimed although its volume and
  // collection are in place, and the source checks the net mode before listing itself.
  AQD_HeatFieldRenderer* Renderer = SpawnRenderer();
  SpawnSource(FVector(0.0));
  EXPECT_FALSE(Renderer->IsFieldClaimed());
  EXPECT_TRUE(World->GetSubsystem<UQD_HeatFieldSubsystem>()->Sources.empty());
}

}  // namespace
