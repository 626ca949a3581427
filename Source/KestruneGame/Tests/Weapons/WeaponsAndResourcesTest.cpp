// Weapons' hit boxes and the tags and bounds of resource spawners.
#include <gtest/gtest.h>

#include "KestruneGame/ResourceSpawners/KestruneResourceSpawnerActor.h"
#include "KestruneGame/ResourceSpawners/QD_SingleResourceSpawner.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/Weapons/KestruneMeleeWeapon.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/EngineTestFixture.h"

namespace {
// Checks how a melee weapon switches its hit boxes and what resource spawners report as their
// tags, bounds and component tree. Two small subclasses play the part of scripts: one adds a hit
// box, the other overrides the tag and bounds events. Each test spawns its actor in the fixture's
// world, sets state directly on components or tag containers, and compares it with what the base
// class's methods answer.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Resource, "Test.Resource")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Resource_Wood, "Test.Resource.Wood")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Heavy, "Test.Heavy")

// A weapon whose script added a third hit box.
class AThreeBoxWeapon : public AKestruneMeleeWeapon {
  QD_CLASS(AThreeBoxWeapon, AKestruneMeleeWeapon)
 public:
  AThreeBoxWeapon() {
    // Nothing here adds the sphere to HitBoxes, so the count of three in the test shows that the
    // base class picks it up.
    Extra = CreateDefaultSubobject<USphereComponent>(FName("Extra"));
    // The base constructor has already run, so SphereComponent can serve as the parent.
    Extra->SetupAttachment(SphereComponent.Get());
  }
  TObjectPtr<USphereComponent> Extra;
};

// A resource whose script adds a tag and describes its own box.
class AScriptedResource : public AKestruneResourceSpawnerActor {
  QD_CLASS(AScriptedResource, AKestruneResourceSpawnerActor)
 public:
  FBox ReceiveGetComponentBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const override {
    // The half extents differ on each axis (1, 2, 3), so swapped axes would show in the
    // comparison.
    return FBox(FVector(-1.0, -2.0, -3.0), FVector(1.0, 2.0, 3.0));
  }
  void OnGetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const override {
    TagContainer.AddTag(TAG_Test_Resource_Wood);
  }
};
}  // namespace

QD_IMPLEMENT_CLASS(AThreeBoxWeapon, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AScriptedResource, KestruneGameTests) {
  QD_FUNCTION(R, ReceiveGetComponentBoundingBox, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent | FUNC_Const,
              {"bNonColliding", "bIncludeFromChildActors"});
}

namespace {
using WeaponsAndResources = FEngineTestFixture;

TEST_F(WeaponsAndResources, AWeaponStartsHarmlessAndSwitchesEveryHitBox) {
  auto* Weapon = World->SpawnActor<AThreeBoxWeapon>();
  ASSERT_NE(Weapon, nullptr);
  EXPECT_EQ(Weapon->HitBoxes.size(), 3u);
  EXPECT_FALSE(Weapon->GetHitboxActive());
  EXPECT_FALSE(Weapon->Extra->GetGenerateOverlapEvents());
  Weapon->SetHitboxActive(true);
  EXPECT_TRUE(Weapon->GetHitboxActive());
  EXPECT_TRUE(Weapon->Extra->GetGenerateOverlapEvents());
  // A script that switched the capsule off alone leaves the weapon inactive.
  Weapon->CapsuleComponent->SetGenerateOverlapEvents(false);
  // Extra still generates overlaps at this point, so one active box is not enough for the weapon
  // to count as active.
  EXPECT_FALSE(Weapon->GetHitboxActive());
  // A hit box that is gone is skipped.
  Weapon->Extra->DestroyComponent();
  Weapon->SetHitboxActive(false);
  // The capsule is already off and Extra is destroyed, which leaves the sphere as the box on which
  // this call can show its effect.
  EXPECT_FALSE(Weapon->SphereComponent->GetGenerateOverlapEvents());
}

TEST_F(WeaponsAndResources, AResourceReportsEachTagOnceAndItsScriptsOrItsComponentsBounds) {
  auto* Scripted = World->SpawnActor<AScriptedResource>();
  ASSERT_NE(Scripted, nullptr);
  // The script's tag is held already, and "Test.Resource" is its parent: neither is added again.
  Scripted->OwnedAssetTags.AddTag(TAG_Test_Resource_Wood);
  Scripted->OwnedAssetTags.AddTag(TAG_Test_Resource);
  Scripted->OwnedAssetTags.AddTag(TAG_Test_Heavy);
  FGameplayTagContainer Tags;
  Scripted->GetOwnedGameplayTags(Tags);
  // Comparing arrays fixes the order too: the script's tag comes first, then Heavy, the one owned
  // tag not yet covered.
  EXPECT_EQ(Tags.GetGameplayTagArray(), (TArray<FGameplayTag>{TAG_Test_Resource_Wood, TAG_Test_Heavy}));
  // The parent tag must still match although the list above leaves it out.
  EXPECT_TRUE(Scripted->HasMatchingGameplayTag(TAG_Test_Resource));
  EXPECT_EQ(Scripted->GetComponentsBoundingBox(), FBox(FVector(-1.0, -2.0, -3.0), FVector(1.0, 2.0, 3.0)));

  auto* Plain = World->SpawnActor<AKestruneResourceSpawnerActor>();
  ASSERT_NE(Plain, nullptr);
  // With no script box and nothing to measure the result is an invalid box, which differs from a
  // valid box of zero size.
  EXPECT_FALSE(Plain->GetComponentsBoundingBox(true).IsValid);
}

TEST_F(WeaponsAndResources, ASingleResourceSpawnerHoldsItsInteractableMeshUnderItsRoot) {
  auto* Spawner = World->SpawnActor<AQD_SingleResourceSpawner>();
  ASSERT_NE(Spawner, nullptr);
  EXPECT_EQ(Spawner->GetRootComponent(), Spawner->SceneRoot.Get());
  ASSERT_NE(Spawner->InteractableMeshComponent.Get(), nullptr);
  EXPECT_EQ(Spawner->InteractableMeshComponent->GetName(), "Interactible Mesh");
  EXPECT_EQ(Spawner->InteractableMeshComponent->GetAttachParent(), Spawner->SceneRoot.Get());
}
}  // namespace
