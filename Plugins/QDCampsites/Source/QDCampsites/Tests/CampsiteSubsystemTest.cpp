// Campsites: one claim per tag near players, dormancy after release, forced streaming, the
// claim and release radii, loads cancelled with their anchor, occupants at tagged spots, the
// debug text, and a client following the anchor's campsite.
#include <gtest/gtest.h>

#include "CampsiteTestTypes.h"
#include "Framework/AssetManager.h"
#include "Framework/Canvas.h"
#include "Framework/HUD.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/UObjectGlobals.h"
#include "QD_CampsiteSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

// Data assets known to the asset manager before the world begins play, anchors, and player
// places the test sets.
struct FCampsiteContent {
  void Make(const char* DataName) {
    Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Campsite.Camp");
    SpotTag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Campsite.Spot");
    SpotGrandchild = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Campsite.Spot.Fire.Left");
    Settings = NewObject<UQD_CampsiteStreamingSettings>();
    Settings->AddToRoot();
    // In a package of its own, so that the net layer can name it to clients by its path.
    Data = NewObject<UQD_CampsiteData>(CreatePackage(FString("/Game/CampsiteTest/") + DataName),
                                       UQD_CampsiteData::StaticClass(), FName(DataName));
    Data->AddToRoot();
    Data->CampsiteTag = Tag;
    Occupant = NewObject<UTestCampsiteOccupant>(Data);
    Occupant->SpotTag = SpotTag;
    Data->Occupants.push_back(Occupant);
    UAssetManager* Assets = UAssetManager::CreateEngineAssetManager();
    Assets->AddDynamicAsset(Data->GetPrimaryAssetId(), FSoftObjectPath(Data));
  }
  void Release() {
    Settings->RemoveFromRoot();
    Data->RemoveFromRoot();
    Data->MarkAsGarbage();
  }
  ATestCampsiteAnchor* SpawnAnchor(UWorld* World, const FVector& At) {
    const FTransform Transform(At);
    auto* Anchor = Cast<ATestCampsiteAnchor>(
        World->SpawnActorDeferred<ATestCampsiteAnchor>(ATestCampsiteAnchor::StaticClass(), Transform));
    Anchor->SupportedCampsiteTags.AddTag(Tag);
    Anchor->StreamingSettings = Settings;
    Anchor->Spot->SocketTag = SpotGrandchild;
    Anchor->FinishSpawning(Transform);
    return Anchor;
  }

  FGameplayTag Tag, SpotTag, SpotGrandchild;
  UQD_CampsiteStreamingSettings* Settings = nullptr;
  UQD_CampsiteData* Data = nullptr;
  UTestCampsiteOccupant* Occupant = nullptr;
};

class FCampsiteTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Content.Make("CampA");
    GameInstance = Engine->CreateGameInstance();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("TestWorld"));
    ASSERT_NE(World, nullptr);
    Subsystem = UQD_CampsiteSubsystem::Get(World);
    ASSERT_NE(Subsystem, nullptr);
    Subsystem->PlayerLocationsProvider.BindLambda([this](TArray<FVector>& Out) { Out = Players; });
  }
  void TearDown() override {
    // The variable is the process's: leave it as the next test expects it.
    IConsoleManager::Get().FindConsoleVariable("QD.Campsite.ForceStreaming")->Set(false);
    Content.Release();
    FEngineTestFixture::TearDown();
  }
  int32 CountMarkers() const {
    int32 Count = 0;
    for (TActorIterator<ATestCampsiteMarker> It(World); It; ++It) Count += IsValid(*It) ? 1 : 0;
    return Count;
  }

  FCampsiteContent Content;
  UQD_CampsiteSubsystem* Subsystem = nullptr;
  TArray<FVector> Players;
};

TEST_F(FCampsiteTest, OneClaimPerTagThenDormancyKeepsTheOtherAnchorOut) {
  Players = {FVector(15000, 0, 0)};  // exactly at the claim radius of both anchors
  ATestCampsiteAnchor* A = Content.SpawnAnchor(World, {0, 0, 0});
  ATestCampsiteAnchor* B = Content.SpawnAnchor(World, {30000, 0, 0});
  ASSERT_EQ(!!A->ActiveCampsiteData + !!B->ActiveCampsiteData, 1);
  ATestCampsiteAnchor* Claimed = A->ActiveCampsiteData ? A : B;
  ATestCampsiteAnchor* Other = Claimed == A ? B : A;
  EXPECT_EQ(Claimed->ActiveCampsiteData.Get(), Content.Data);
  EXPECT_TRUE(Subsystem->GetClaimedTags().HasTagExact(Content.Tag));
  // The occupant spawned its marker at the grandchild-tagged spot, attached, where placed.
  ASSERT_EQ(Claimed->SpawnedActors.size(), 1u);
  AActor* Marker = Claimed->SpawnedActors[0].Get();
  EXPECT_EQ(Marker->GetActorLocation(), Claimed->GetActorLocation() + FVector(100, 10, 0));
  EXPECT_EQ(Marker->GetRootComponent()->GetAttachParent(), Claimed->Spot.Get());
  EXPECT_EQ(Marker->GetOwner(), Claimed);
  // The spot's tag is a grandchild of the asked one; asking for a child of the spot's tag finds none.
  TArray<UQD_TaggedSceneComponent*> Spots;
  UQD_TaggedSceneComponent::GetTaggedSceneComponents(Claimed, Content.SpotTag, Spots);
  EXPECT_EQ(Spots, (TArray<UQD_TaggedSceneComponent*>{Claimed->Spot.Get()}));
  UQD_TaggedSceneComponent::GetTaggedSceneComponents(
      Claimed, UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Campsite.Spot.Fire.Left.Ember"), Spots);
  EXPECT_TRUE(Spots.empty());

  // A player exactly at the release radius keeps it.
  Players = {Claimed->GetActorLocation() + FVector(0, 20000, 0)};
  AdvanceSeconds(5.5, 0.5f);
  EXPECT_EQ(Claimed->ActiveCampsiteData.Get(), Content.Data);

  // Beside the other anchor only: the claimed one is released, and the tag is dormant.
  Players = {Other->GetActorLocation()};
  AdvanceSeconds(5.5, 0.5f);
  EXPECT_EQ(Claimed->ActiveCampsiteData.Get(), nullptr);
  EXPECT_EQ(CountMarkers(), 0);
  EXPECT_EQ(Content.Occupant->Depopulated, 1);
  EXPECT_TRUE(Subsystem->IsTagDormant(Content.Tag));
  EXPECT_EQ(Other->ActiveCampsiteData.Get(), nullptr);
  AdvanceSeconds(290.0, 0.5f);
  EXPECT_EQ(Other->ActiveCampsiteData.Get(), nullptr);
  AdvanceSeconds(10.0, 0.5f);
  EXPECT_FALSE(Subsystem->IsTagDormant(Content.Tag));
  EXPECT_EQ(Other->ActiveCampsiteData.Get(), Content.Data);

  // No players: released at the next update, nothing claimed.
  Players.clear();
  AdvanceSeconds(5.5, 0.5f);
  EXPECT_EQ(Other->ActiveCampsiteData.Get(), nullptr);
  EXPECT_EQ(Claimed->ActiveCampsiteData.Get(), nullptr);
}

TEST_F(FCampsiteTest, ForcedStreamingClaimsTheSecondAnchorAtTheNextPass) {
  IConsoleManager::Get().FindConsoleVariable("QD.Campsite.ForceStreaming")->Set(true);
  Players = {FVector::ZeroVector};
  ATestCampsiteAnchor* A = Content.SpawnAnchor(World, {100, 0, 0});
  ATestCampsiteAnchor* B = Content.SpawnAnchor(World, {-100, 0, 0});
  // B's registration ran the pass that claimed it: one anchor per tag and pass, both claimed.
  EXPECT_EQ(A->ActiveCampsiteData.Get(), Content.Data);
  EXPECT_EQ(B->ActiveCampsiteData.Get(), Content.Data);
  // An anchor beginning play again is registered once.
  Subsystem->RegisterAnchor(A);
  EXPECT_EQ(Subsystem->GetRegisteredAnchors().size(), 2u);
}

TEST_F(FCampsiteTest, AnchorEndingPlayWhileLoadingFreesItsTagForAnother) {
  Content.Occupant->AssetToLoad = FSoftObjectPath(Content.Settings);
  Players = {FVector::ZeroVector};
  ATestCampsiteAnchor* A = Content.SpawnAnchor(World, {100, 0, 0});
  ASSERT_EQ(Subsystem->GetPendingClaims().size(), 1u);
  ATestCampsiteAnchor* B = Content.SpawnAnchor(World, {-100, 0, 0});
  ASSERT_EQ(Subsystem->GetPendingClaims().size(), 1u);  // the tag is taken
  EXPECT_EQ(Subsystem->GetPendingClaims()[0].AnchorActor.Get(), A);

  A->Destroy();
  ASSERT_EQ(Subsystem->GetPendingClaims().size(), 1u);
  EXPECT_EQ(Subsystem->GetPendingClaims()[0].AnchorActor.Get(), B);
  EXPECT_FALSE(Subsystem->IsTagDormant(Content.Tag));
  TickFrames(2);
  EXPECT_TRUE(Subsystem->GetPendingClaims().empty());
  EXPECT_EQ(B->ActiveCampsiteData.Get(), Content.Data);
  EXPECT_EQ(Content.Occupant->Populated, 1);

  // Deactivating an anchor that is idle again changes nothing more.
  B->DeactivateCampsite();
  B->DeactivateCampsite();
  EXPECT_EQ(Content.Occupant->Depopulated, 1);
}

TEST_F(FCampsiteTest, DebugTextAndPlayerPawns) {
  Subsystem->PlayerLocationsProvider.Unbind();
  // Without a provider the players are the possessed pawns.
  APlayerController* Controller = World->SpawnActor<APlayerController>();
  APawn* Pawn = World->SpawnActor<APawn>(FVector(0, 0, 0), FRotator::ZeroRotator);
  Controller->Possess(Pawn);
  TArray<FVector> Gathered;
  Subsystem->GatherPlayerLocations(Gathered);
  EXPECT_EQ(Gathered, (TArray<FVector>{FVector::ZeroVector}));

  Content.SpawnAnchor(World, {5000, 0, 0});
  AHUD* HUD = World->SpawnActor<AHUD>();
  HUD->ShowDebug(FName("Campsites"));
  HUD->PostRender();
  const TArray<FString> Lines = HUD->GetDebugCanvas()->DisplayDebugManager.GetTexts();
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], "--- Campsite Subsystem ---");
  EXPECT_EQ(Lines[1], "Players tracked: 1");
  EXPECT_EQ(Lines[2], "Anchors: 1  (Claimed 1 / Pending 0 / Idle 0)");
  EXPECT_EQ(Lines[4], "--- Claimed (1) ---");
  EXPECT_EQ(Lines[5].rfind("[", 0), 0u);
  EXPECT_NE(Lines[5].find("CampA (Tag: Test.Campsite.Camp) (Distance: 50m) (Release In: 150m)"), FString::npos);
}

class FCampsiteNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    // The server world began play inside the fixture's start: index the data now.
    Content.Make("CampNet");
    if (UQD_CampsiteSubsystem* Subsystem = UQD_CampsiteSubsystem::Get(Net->GetServerWorld())) {
      Subsystem->BuildCampsiteDataIndex();
    }
  }
  void TearDown() override {
    Content.Release();
    FNetTest::TearDown();
  }
  FCampsiteContent Content;
};

TEST_F(FCampsiteNetTest, ClientSeesTheActiveCampsiteArrive) {
  UWorld* Server = Net->GetServerWorld();
  UQD_CampsiteSubsystem* Subsystem = UQD_CampsiteSubsystem::Get(Server);
  ASSERT_NE(Subsystem, nullptr);
  EXPECT_EQ(UQD_CampsiteSubsystem::Get(Net->GetClientWorld(0)), nullptr);
  TArray<FVector> Players{FVector(1.0e6, 0, 0)};
  Subsystem->PlayerLocationsProvider.BindLambda([&Players](TArray<FVector>& Out) { Out = Players; });
  ATestCampsiteAnchor* Anchor = Content.SpawnAnchor(Server, FVector::ZeroVector);
  Net->Tick(5);
  auto* Replica = Net->FindReplica(0, Anchor);
  ASSERT_NE(Replica, nullptr);
  int32 Changes = 0;
  Replica->OnCampsiteChanged.AddLambda([&Changes](AQD_CampsiteAnchorActor*) { ++Changes; });

  Players = {FVector::ZeroVector};
  Subsystem->UpdateClaims();
  ASSERT_EQ(Anchor->ActiveCampsiteData.Get(), Content.Data);
  Net->Tick(5);
  EXPECT_EQ(Replica->ActiveCampsiteData.Get(), Content.Data);
  EXPECT_EQ(Changes, 1);
  Subsystem->PlayerLocationsProvider.Unbind();
}

}  // namespace
