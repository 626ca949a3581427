// Grid query results turned into interaction targets, and whether an actor can be interacted
// with.
#include <gtest/gtest.h>

#include "Abilities/AbilitySystemComponent.h"
#include "Core/Math/RandomStream.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Interaction/KestruneInteractableComponent.h"
#include "KestruneGame/Interaction/QD_InteractionFunctionLibrary.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_InteractableFoliage.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"

namespace {
// Feeds hand-built grid query items to the interaction library and checks the map it returns, then
// checks when an interactable component answers yes. The conversion fixture puts two mesh
// components on one actor and registers a manager for each mesh and one for the actor, so an
// item's manager ID decides which component it belongs to. The map is keyed by component and holds
// sorted, distinct instance indices. The component fixture swaps a tag in the settings for the
// test's own tag and restores it afterwards, because both test abilities and settings must name
// the same event.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Interact, "Test.Interaction.Interact")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Grid, "Test.Interaction.Grid")

class AInteractionTestActor : public AActor {
  QD_CLASS(AInteractionTestActor, AActor)
 public:
  // Two mesh components on one actor let a test tell hits apart by component even though the
  // owning actor is the same.
  AInteractionTestActor() {
    Meshes = CreateDefaultSubobject<UInstancedStaticMeshComponent>(FName("Meshes"));
    SetRootComponent(Meshes.Get());
    Other = CreateDefaultSubobject<UInstancedStaticMeshComponent>(FName("Other"));
    Other->SetupAttachment(Meshes.Get());
  }
  TObjectPtr<UInstancedStaticMeshComponent> Meshes;
  TObjectPtr<UInstancedStaticMeshComponent> Other;
};

class UInteractTestAbility : public UKestruneGameplayAbility {
  QD_CLASS(UInteractTestAbility, UKestruneGameplayAbility)
 public:
  // The trigger tag matches the one InteractableComponent writes into the settings, which is what
  // links this ability to the interaction check.
  UInteractTestAbility() { AbilityTriggers.push_back({TAG_Test_Interact, EGameplayAbilityTriggerSource::GameplayEvent}); }
};
}  // namespace

QD_IMPLEMENT_CLASS(AInteractionTestActor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UInteractTestAbility, KestruneGameTests) {}

namespace {
using FMap = TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>;

// For {5, -1, 3, 5, 0} the -1 goes, sorting gives 0, 3, 5, 5, and the repeated 5 collapses to
// leave {0, 3, 5}. Zero stays because it is a valid instance index. Empty input and input of
// negatives alone both end empty.
TEST(InteractionNormalizeArray, DropsNegativesThenSortsAndKeepsOneOfEach) {
  const std::vector<std::pair<TArray<int32>, TArray<int32>>> Cases = {
      {{5, -1, 3, 5, 0}, {0, 3, 5}}, {{-1}, {}}, {{7}, {7}}, {{}, {}}, {{-3, 9, -2, 9, 9}, {9}}, {{4, 2, 4}, {2, 4}}};
  for (const auto& [In, Expected] : Cases) {
    // NormalizeArray works in place, so each case is copied out of the const table first.
    TArray<int32> Array = In;
    UQD_InteractionFunctionLibrary::NormalizeArray(Array);
    EXPECT_EQ(Array, Expected);
  }
}

class InteractionConversion : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Grid = World->GetSubsystem<UQD_GridQuerySubsystem>();
    ASSERT_NE(Grid, nullptr);
    Actor = World->SpawnActor<AInteractionTestActor>();
    ASSERT_NE(Actor, nullptr);
    // Both components get instances 0 to 49, which is the range the random test below draws its
    // valid indices from.
    for (int32 Index = 0; Index < 50; ++Index) {
      Actor->Meshes->AddInstance(FTransform(FVector(Index * 100.0, 0.0, 0.0)));
      Actor->Other->AddInstance(FTransform(FVector(Index * 100.0, 500.0, 0.0)));
    }
    // The three managers share one tag, so only their IDs tell them apart when items are resolved.
    MeshManager = Grid->AddNewManager(Actor->Meshes.Get(), UQD_GridQueryManager::StaticClass(), TAG_Test_Grid);
    OtherManager = Grid->AddNewManager(Actor->Other.Get(), UQD_GridQueryManager::StaticClass(), TAG_Test_Grid);
    ActorManager = Grid->AddNewManager(Actor, UQD_GridQueryManager::StaticClass(), TAG_Test_Grid);
    ASSERT_TRUE(MeshManager && OtherManager && ActorManager);
  }
  // The force flag is static and would carry over into later tests, so it is cleared here too.
  // GoogleTest runs TearDown even after a fatal failure in SetUp, so managers may still be null.
  // Grid is only used when a manager exists, which means Grid was found.
  void TearDown() override {
    UQD_InteractionFunctionLibrary::bForceParallelConversion = false;
    for (UQD_GridQueryManager* Manager : {MeshManager, OtherManager, ActorManager}) {
      if (Manager) Grid->RemoveManager(Manager);
    }
    FEngineTestFixture::TearDown();
  }
  // The class and the manager are set independently, so a test can build mismatched items. A null
  // manager yields an ID that stands for a manager the grid does not know.
  static FQD_GridQueryItem Item(const UQD_GridQueryManager* Manager, UClass* Class, int32 Index) {
    FQD_GridQueryItem Result;
    Result.ClassType = Class;
    Result.ManagerID = Manager ? Manager->GetManagerID() : 424242;
    Result.InstanceIndex = Index;
    return Result;
  }
  FQD_GridQueryItem MeshItem(int32 Index) const {
    return Item(MeshManager, UInstancedStaticMeshComponent::StaticClass(), Index);
  }

  UQD_GridQuerySubsystem* Grid = nullptr;
  AInteractionTestActor* Actor = nullptr;
  UQD_GridQueryManager* MeshManager = nullptr;
  UQD_GridQueryManager* OtherManager = nullptr;
  UQD_GridQueryManager* ActorManager = nullptr;
};

// Three mesh hits 4, 2, 4 become {2, 4}, and the other three items must not add a key or an index.
TEST_F(InteractionConversion, HitsOfOneComponentBecomeOneSortedDistinctEntryAndStrangersAreIgnored) {
  const TArray<FQD_GridQueryItem> Items = {
      MeshItem(4), MeshItem(2), MeshItem(4),
      // An actor's item, an unknown manager and an item without a class are not mesh hits.
      Item(ActorManager, AInteractionTestActor::StaticClass(), 1),
      Item(nullptr, UInstancedStaticMeshComponent::StaticClass(), 3), Item(MeshManager, nullptr, 5)};
  FMap Map;
  UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Map, Items);
  ASSERT_EQ(Map.size(), 1u);
  ASSERT_TRUE(Map.contains(Actor->Meshes.Get()));
  EXPECT_EQ(Map.at(Actor->Meshes.Get()).Indices, (TArray<int32>{2, 4}));

  // A second call extends what is there; no items and no context leave the map as it was.
  UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Map, {MeshItem(1), MeshItem(4)});
  // Merging {1, 4} into {2, 4} gives {1, 2, 4}: the new hits join the old ones and the 4 is still
  // held once.
  EXPECT_EQ(Map.at(Actor->Meshes.Get()).Indices, (TArray<int32>{1, 2, 4}));
  UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Map, {});
  UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(nullptr, Map, {MeshItem(9)});
  ASSERT_EQ(Map.size(), 1u);
  // Index 9 is absent because the call with a null world returned without touching the map.
  EXPECT_EQ(Map.at(Actor->Meshes.Get()).Indices, (TArray<int32>{1, 2, 4}));

  TArray<AActor*> Actors;
  UQD_InteractionFunctionLibrary::ConvertToActorArray(World, Actors, Items);
  // The array comparison covers order as well as content, so the library must agree exactly with
  // the subsystem's own conversion.
  EXPECT_EQ(Actors, UQD_GridQuerySubsystem::ConvertResultsToActors(World, Items));
}

TEST_F(InteractionConversion, TheParallelPathGivesTheSequentialPathsMap) {
  // A fixed seed makes every run draw the same items, so a mismatch can be reproduced.
  FRandomStream Random(80);
  TArray<FQD_GridQueryItem> Items;
  for (int32 Index = 0; Index < 1000; ++Index) {
    // The range starts below zero so that both paths also have negative indices to drop.
    const int32 Instance = Random.RandRange(-2, 49);
    Items.push_back(Item(Index % 3 == 0 ? OtherManager : MeshManager, UInstancedStaticMeshComponent::StaticClass(), Instance));
    // Indices 0, 97 and so on up to 970 add eleven actor items, so the full list holds 1011
    // entries. They must not show up in either map.
    if (Index % 97 == 0) Items.push_back(Item(ActorManager, AInteractionTestActor::StaticClass(), 0));
  }
  const TArray<FQD_GridQueryItem> Small(Items.begin(), Items.begin() + 200);
  for (const TArray<FQD_GridQueryItem>* List : std::initializer_list<const TArray<FQD_GridQueryItem>*>{&Small, &Items}) {
    FMap Sequential;
    FMap Parallel;
    // 200 items run sequentially unless forced; 1000 always run in parallel.
    UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Sequential, Small);
    // For the small list this flag is what selects the parallel path. It is cleared straight after
    // the call so that the reference map is built sequentially.
    UQD_InteractionFunctionLibrary::bForceParallelConversion = true;
    UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Parallel, *List);
    UQD_InteractionFunctionLibrary::bForceParallelConversion = false;
    if (List == &Items) {
      // The reference for the full list is rebuilt one item per call, which keeps each call small
      // enough to stay sequential. This relies on a call extending the map it is given.
      Sequential.clear();
      for (const FQD_GridQueryItem& One : Items) {
        UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Sequential, {One});
      }
    }
    // One key per mesh component; the actor items contribute none.
    ASSERT_EQ(Parallel.size(), 2u);
    for (UInstancedStaticMeshComponent* Component : {Actor->Meshes.Get(), Actor->Other.Get()}) {
      ASSERT_TRUE(Parallel.contains(Component));
      EXPECT_EQ(Parallel.at(Component).Indices, Sequential.at(Component).Indices);
      // Order is checked on its own, so two maps that agreed on an unsorted result would still
      // fail.
      EXPECT_TRUE(std::is_sorted(Parallel.at(Component).Indices.begin(), Parallel.at(Component).Indices.end()));
    }
  }
}

TEST_F(InteractionConversion, AnEntryReservesForItsHitsNotForTheWholeComponent) {
  TArray<FTransform> Many(100000, FTransform(FVector(1.0, 2.0, 3.0)));
  // Together with the 50 from SetUp the component now has 100050 instances, which makes index
  // 99999 valid.
  Actor->Meshes->AddInstances(Many, false, false);
  ASSERT_GE(Actor->Meshes->GetInstanceCount(), 100000);
  FMap Map;
  UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(World, Map, {MeshItem(7), MeshItem(99999)});
  ASSERT_TRUE(Map.contains(Actor->Meshes.Get()));
  EXPECT_EQ(Map.at(Actor->Meshes.Get()).Indices, (TArray<int32>{7, 99999}));
  // Two hits need very little room. Reserving by instance count would give a capacity above 100000
  // and fail here.
  EXPECT_LE(Map.at(Actor->Meshes.Get()).Indices.capacity(), 16u);
}

// An actor that may carry an ability system.
class AInteractableTestActor : public AActor {
  QD_CLASS(AInteractableTestActor, AActor)
 public:
  AInteractableTestActor() { Interactable = CreateDefaultSubobject<UKestruneInteractableComponent>(FName("Interactable")); }
  TObjectPtr<UKestruneInteractableComponent> Interactable;
};
// Having an ability system changes the default answer: this actor starts out not interactable
// until a matching ability is granted.
class AInteractableWithAbilitiesActor : public AInteractableTestActor {
  QD_CLASS(AInteractableWithAbilitiesActor, AInteractableTestActor)
 public:
  AInteractableWithAbilitiesActor() {
    Abilities = CreateDefaultSubobject<UKestruneAbilitySystemComponent>(FName("AbilitySystemComponent"));
  }
  TObjectPtr<UKestruneAbilitySystemComponent> Abilities;
};
}  // namespace

QD_IMPLEMENT_CLASS(AInteractableTestActor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AInteractableWithAbilitiesActor, KestruneGameTests) {}

namespace {
class InteractableComponent : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The getter returns const settings, and the cast lets the test replace one tag. The change is
    // made on the object itself, so the old value is kept for TearDown.
    Tags = const_cast<UKestruneTags*>(UKestruneTags::Get());
    ASSERT_NE(Tags, nullptr);
    SavedTag = Tags->TagAbilities.Interactable;
    Tags->TagAbilities.Interactable = TAG_Test_Interact;
  }
  void TearDown() override {
    Tags->TagAbilities.Interactable = SavedTag;
    FEngineTestFixture::TearDown();
  }
  UKestruneTags* Tags = nullptr;
  FGameplayTag SavedTag;
};

// Without an ability system the switch alone decides, and it starts on. With one, the switch must
// be on and an ability triggered by the configured tag must be granted.
TEST_F(InteractableComponent, TheSwitchAndTheAbilitiesDecide) {
  auto* Plain = World->SpawnActor<AInteractableTestActor>();
  ASSERT_NE(Plain, nullptr);
  EXPECT_TRUE(Plain->Interactable->GetCanBeInteractedWith());
  Plain->Interactable->SetCanBeInteractedWith(false);
  EXPECT_FALSE(Plain->Interactable->GetCanBeInteractedWith());

  auto* WithAbilities = World->SpawnActor<AInteractableWithAbilitiesActor>();
  ASSERT_NE(WithAbilities, nullptr);
  EXPECT_FALSE(WithAbilities->Interactable->GetCanBeInteractedWith());
  const FGameplayAbilitySpecHandle Handle =
      WithAbilities->Abilities->GiveAbility(FGameplayAbilitySpec(UInteractTestAbility::StaticClass()));
  EXPECT_TRUE(WithAbilities->Interactable->GetCanBeInteractedWith());
  // The ability is still granted here, so the false answer shows that the switch overrides it.
  WithAbilities->Interactable->SetCanBeInteractedWith(false);
  EXPECT_FALSE(WithAbilities->Interactable->GetCanBeInteractedWith());
  // Turning the switch back on first leaves the cleared ability as the only reason for the last
  // false answer.
  WithAbilities->Interactable->SetCanBeInteractedWith(true);
  WithAbilities->Abilities->ClearAbility(Handle);
  EXPECT_FALSE(WithAbilities->Interactable->GetCanBeInteractedWith());
}
}  // namespace
