// The character, asset-user-data, animation and actor function libraries.

#include <gtest/gtest.h>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "Framework/AnimSequenceBase.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"
#include "KestruneGame/Core/QD_WorldFunctionLibrary.h"
#include "Tags/GameplayTagsManager.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// A plain actor whose root is a static mesh component, so a lookup given the actor, its root
// component or its mesh can be told apart.
class AMeshActor : public AActor {
  QD_CLASS(AMeshActor, AActor)
  AMeshActor() {
    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
  }
  UStaticMeshComponent* Mesh = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AMeshActor, KestruneGameTests) {}

namespace {

class FunctionLibrariesTest : public FEngineTestFixture {};

TEST_F(FunctionLibrariesTest, TagUserDataIsMadeOnceAndFoundThroughActorsAndHits) {
  using L = UKestruneAssetUserDataBlueprintFunctionLibrary;
  auto* Actor = World->SpawnActor<AMeshActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Looking up does not create: the actor has no entry until AddTagAssetUserData is called.
  EXPECT_EQ(L::GetTagAssetUserData(Actor), nullptr);
  UKestruneTagAssetUserData* First = L::AddTagAssetUserData(Actor);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->GetOuter(), Actor->Mesh) << "an actor stands for its root component";
  EXPECT_EQ(L::AddTagAssetUserData(Actor), First) << "the second call finds the first";
  EXPECT_EQ(L::GetTagAssetUserData(Actor->Mesh), First);
  EXPECT_EQ(L::AddTagAssetUserData(World), nullptr) << "a world carries no user data";
  EXPECT_EQ(UQD_AssetUserDataFunctionLibrary::GetAssetUserData(nullptr, UKestruneTagAssetUserData::StaticClass()), nullptr);

  auto* Mesh = NewObject<UStaticMesh>(Actor);
  Actor->Mesh->SetStaticMesh(Mesh);
  // This entry belongs to the mesh asset, while First belongs to the component. The hit lookups
  // below return the mesh's entry, although the component carries one too.
  UKestruneTagAssetUserData* OnMesh = L::AddTagAssetUserData(Mesh);
  FHitResult Hit;
  Hit.Component = Actor->Mesh;
  EXPECT_EQ(L::GetHitTagUserData(Hit), OnMesh);
  // With no component in the hit, the lookup has to start from the actor.
  FHitResult ActorOnly;
  ActorOnly.HitObjectHandle = Actor;
  EXPECT_EQ(L::GetHitTagUserData(ActorOnly), OnMesh) << "the actor's first static mesh component";
  EXPECT_EQ(L::GetHitTagUserData(FHitResult()), nullptr);
  Actor->Destroy();
}

TEST_F(FunctionLibrariesTest, OrderByDistanceSortsTheCallersArray) {
  // The distances from the origin are 300, 100 and 200, each along a different axis and one of
  // them negative, so sorting by a single coordinate would not give the expected order.
  auto* From = World->SpawnActor<AMeshActor>(FVector(0, 0, 0), FRotator::ZeroRotator);
  auto* Far = World->SpawnActor<AMeshActor>(FVector(300, 0, 0), FRotator::ZeroRotator);
  auto* Near = World->SpawnActor<AMeshActor>(FVector(0, -100, 0), FRotator::ZeroRotator);
  auto* Middle = World->SpawnActor<AMeshActor>(FVector(0, 0, 200), FRotator::ZeroRotator);
  TArray<AActor*> Actors{Far, Near, Middle};
  UQD_ActorFunctionLibrary::OrderByDistance(From, Actors);
  EXPECT_EQ(Actors, (TArray<AActor*>{Near, Middle, Far}));
  TArray<AActor*> Unsorted{Far, Near};
  UQD_ActorFunctionLibrary::OrderByDistance(nullptr, Unsorted);
  // Equal distances promise no order, so only the size is checked.
  EXPECT_EQ(Unsorted.size(), 2u) << "without a reference actor all are at distance 0";
  // The loop runs over a copy that also holds From, which was not in the sorted array.
  for (AActor* A : TArray<AActor*>{From, Far, Near, Middle}) A->Destroy();
}

TEST_F(FunctionLibrariesTest, CharacterDataAndTagsAndAnimationNotifies) {
  auto* Plain = World->SpawnActor<AMeshActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // An actor that is not a character gives an invalid tag and no data asset.
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::GetCharacterTag(Plain).IsValid());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetCharacterDataAsset(Plain), nullptr);
  auto* Character = World->SpawnActor<ATestCharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
  // Cleared so that lines logged while spawning do not count against the lookup.
  Log.Clear();
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::GetCharacterTag(Character).IsValid());
  EXPECT_EQ(Log.GetLines().size(), 0u) << "the library's tag lookup does not log";
  auto* DataAsset = NewObject<UCharacterPrimaryDataAsset>();
  DataAsset->CharacterTag = FGameplayTag::RequestGameplayTag("Gameplay.AbilityInputBlocked");
  Character->CharacterDataAsset = DataAsset;
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetCharacterTag(Character), DataAsset->CharacterTag);
  // The feet lie 88 below the actor's location: 100 - 88 = 12.
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetFeetTransform(Character).GetLocation(), FVector(0, 0, 12));

  auto* Animation = NewObject<UAnimSequenceBase>();
  // The notify starts at 0.25 and lasts 0.5, so its end time below is 0.25 + 0.5 = 0.75.
  Animation->Notifies.push_back({"Step", 0.25f, 0.5f});
  TArray<FAnimNotifyEvent> Notifies = UQD_AnimationFunctionLibrary::GetAnimNotifies(Animation);
  ASSERT_EQ(Notifies.size(), 1u);
  EXPECT_EQ(UQD_AnimationFunctionLibrary::GetAnimNotifyTriggerTime(Notifies[0]), 0.25f);
  EXPECT_EQ(UQD_AnimationFunctionLibrary::GetAnimNotifyTriggerEndTime(Notifies[0]), 0.75f);
  EXPECT_TRUE(UQD_AnimationFunctionLibrary::GetAnimNotifies(nullptr).empty());
  // The character drops its reference before the data asset is marked as garbage.
  Character->CharacterDataAsset = nullptr;
  Character->Destroy();
  Plain->Destroy();
  DataAsset->MarkAsGarbage();
  Animation->MarkAsGarbage();
}

}  // namespace

namespace {

TEST_F(FunctionLibrariesTest, TagsBecomePrimaryAssetIdsByIndent) {
  UGameplayTagsManager& Tags = UGameplayTagsManager::Get();
  const FGameplayTag TwoLevel = Tags.AddNativeGameplayTag("AssetIdTest.Bravo");
  const FGameplayTag FourLevel = Tags.AddNativeGameplayTag("AssetIdTest.Bravo.Charlie.Delta");
  // The indent is the number of leading tag parts that form the type; the rest form the name. With
  // indent 2, AssetIdTest.Bravo.Charlie.Delta becomes type AssetIdTest.Bravo and name
  // Charlie.Delta. A tag of two parts splits in the middle even for an indent of 7. For the longer
  // tag, 0 leaves no type and 4 leaves no name, so both are refused, as are a tag of one part and
  // an invalid tag.
  struct FCase {
    FGameplayTag Tag;
    int32 Indents;
    const char* Expected;  // "Type:Name", or null for a refused conversion
  } Cases[] = {
      {TwoLevel, 2, "AssetIdTest:Bravo"},
      {TwoLevel, 7, "AssetIdTest:Bravo"},
      {FourLevel, 2, "AssetIdTest.Bravo:Charlie.Delta"},
      {FourLevel, 1, "AssetIdTest:Bravo.Charlie.Delta"},
      {FourLevel, 3, "AssetIdTest.Bravo.Charlie:Delta"},
      {FourLevel, 0, nullptr},
      {FourLevel, 4, nullptr},
      {Tags.AddNativeGameplayTag("AssetIdTest"), 1, nullptr},
      {FGameplayTag(), 1, nullptr},
  };
  for (const FCase& Case : Cases) {
    // Starts as a recognisable id, so that a refused conversion can be seen to leave the output as
    // it was.
    const FPrimaryAssetId Untouched(FPrimaryAssetType("Untouched"), "Untouched");
    FPrimaryAssetId Id = Untouched;
    const bool bConverted =
        UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(Case.Tag, Case.Indents, Id);
    // Names the tag and indent in a failure message, since the cases share the same checks.
    SCOPED_TRACE(Case.Tag.ToString() + " " + FString::FromInt(Case.Indents));
    EXPECT_EQ(bConverted, Case.Expected != nullptr);
    EXPECT_EQ(Id.ToString(), Case.Expected ? FString(Case.Expected) : Untouched.ToString());
  }
}

TEST_F(FunctionLibrariesTest, MainLevelIsFoundInAnyCaseInsideTheWorldName) {
  EXPECT_FALSE(UQD_WorldFunctionLibrary::IsInMainLevel(nullptr));
  // The fixture's world is valid but its name does not contain the main level's name.
  EXPECT_FALSE(UQD_WorldFunctionLibrary::IsInMainLevel(World));
  // Upper case with extra letters on both sides, so neither an exact nor a case-sensitive
  // comparison would match.
  UWorld* Main = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "xMAINLEVELy");
  ASSERT_NE(Main, nullptr);
  EXPECT_TRUE(UQD_WorldFunctionLibrary::IsInMainLevel(Main));
  // The fixture does not own this world, so the test destroys it itself.
  Main->DestroyWorld();
}

}  // namespace
