// Default ability sets: granted once, on the machine with authority, from the character's
// ability data asset.

#include <gtest/gtest.h>

#include "Core/Logging.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "CharacterTestTypes.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySet.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Not a game ability: refused by the set.
class UTestGrantedAbility : public UGameplayAbility {
  QD_CLASS(UTestGrantedAbility, UGameplayAbility)
};
// Runs on the server when the owner is ready.
class UTestSpawnAbility : public UKestruneGameplayAbility {
  QD_CLASS(UTestSpawnAbility, UKestruneGameplayAbility)
 public:
  UTestSpawnAbility() {
    // This policy makes the component start the ability without a call from the test. Together
    // with server-only execution it gives exactly one run to count.
    ActivationPolicy = EKestruneAbilityActivationPolicy::OnSpawn;
    NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
  }
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    ++Activations;
  }
  // Shared by all instances of the class, so the test can read it without finding the instance. It
  // also outlives a test, which is why SetUp resets it.
  static inline int32 Activations = 0;
};
class UTestGrantedEffect : public UGameplayEffect {
  QD_CLASS(UTestGrantedEffect, UGameplayEffect)
 public:
  // Infinite, so each grant leaves an active effect that can be counted and later taken back.
  UTestGrantedEffect() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};
class UTestGrantedAttributes : public UAttributeSet {
  QD_CLASS(UTestGrantedAttributes, UAttributeSet)
};
}  // namespace
QD_IMPLEMENT_CLASS(UTestGrantedAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestSpawnAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestGrantedEffect, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestGrantedAttributes, KestruneGameTests) {}

namespace {

// Unlike a server-only fixture, this one keeps the default network options, because the tests use
// the first player controller and look up the character's replica on client 0.
class AbilitySetsTest : public FNetTest {
 protected:
  void SetUp() override {
    FNetTest::SetUp();
    UTestSpawnAbility::Activations = 0;
    // The set is named because the name appears in the log messages checked below.
    Set = NewObject<UKestruneAbilitySet>(nullptr, FName("AS_Test"));
    // Three entries cover the three cases: index 0 is a valid game ability at level 2, index 1 has
    // the wrong base class and index 2 has no class. Only the first may be granted; the others are
    // reported by these indexes.
    Set->GrantedGameplayAbilities.push_back({UTestSpawnAbility::StaticClass(), 2, FGameplayTag()});
    Set->GrantedGameplayAbilities.push_back({UTestGrantedAbility::StaticClass(), 1, FGameplayTag()});
    Set->GrantedGameplayAbilities.push_back({nullptr, 1, FGameplayTag()});
    Set->GrantedGameplayEffects.push_back({UTestGrantedEffect::StaticClass(), 1.f});
    Set->GrantedAttributes.push_back({UTestGrantedAttributes::StaticClass()});
    AbilityData = NewObject<UAbilitySystemComponentDataAsset>();
    AbilityData->AbilitySets.push_back(Set);
    BlockTag = UGameplayTagsManager::Get().AddNativeGameplayTag("AbilitySetsTest.Blocked");
    AbilityData->DefaultBlockTags.AddTag(BlockTag);
    CharacterData = NewObject<UCharacterPrimaryDataAsset>();
    // The assets form a chain: the character asset lists the ability asset, which lists the set.
    // The component reaches the set through the character, so a break anywhere means nothing is
    // granted.
    CharacterData->ComponentDataAssets.push_back(AbilityData);
    for (UObject* Asset : {static_cast<UObject*>(Set), static_cast<UObject*>(AbilityData),
                           static_cast<UObject*>(CharacterData)}) {
      // The fixture's raw pointers do not keep objects alive. Rooting protects the assets from
      // garbage collection while the tests tick the world.
      Asset->AddToRoot();
    }
  }
  void TearDown() override {
    for (UObject* Asset : {static_cast<UObject*>(Set), static_cast<UObject*>(AbilityData),
                           static_cast<UObject*>(CharacterData)}) {
      // Undoes the rooting, as a rooted object would otherwise stay for the rest of the run. This
      // happens before the base class takes the network down.
      Asset->RemoveFromRoot();
      Asset->MarkAsGarbage();
    }
    FNetTest::TearDown();
  }
  UKestruneAbilitySet* Set = nullptr;
  UAbilitySystemComponentDataAsset* AbilityData = nullptr;
  UCharacterPrimaryDataAsset* CharacterData = nullptr;
  FGameplayTag BlockTag;
};

TEST_F(AbilitySetsTest, DefaultSetsAreGrantedOnceOnTheAuthority) {
  auto* Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  UKestruneAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
  EXPECT_FALSE(ASC->TryGrantDataAssetAbilities()) << "no data asset, nothing to grant";
  // The owner asks for the settings asset through the game component interface.
  auto* AsGameComponent = Cast<IQD_ActorComponentInterface>(ASC);
  ASSERT_NE(AsGameComponent, nullptr);
  // Caching fails while the character has no data asset and works once one is assigned. The
  // component then picks its own settings asset from the character's list.
  EXPECT_FALSE(AsGameComponent->CacheDataAsset());
  Character->CharacterDataAsset = CharacterData;
  EXPECT_TRUE(AsGameComponent->CacheDataAsset());
  EXPECT_EQ(ASC->GetAbilitySystemDataAsset(), AbilityData);
  // The character may already have attribute sets of its own, so later checks compare with this
  // number instead of a fixed count.
  const size_t AttributeSetsBefore = ASC->GetSpawnedAttributes().size();

  // The owning client's restart makes the server set the abilities up.
  Net->GetServerPlayerController(0)->Possess(Character);
  // Possession only starts the process. The grant happens during the ticks below, so a capture
  // opened here still sees the messages about the skipped entries.
  FLogCapture Log;
  ASSERT_TRUE(Net->TickUntil([&] { return ASC->HasGrantedDataAssetAbilities(); }));
  ASSERT_EQ(ASC->GetActivatableAbilities().size(), 1u) << "entries that are no game ability are skipped";
  EXPECT_TRUE(Log.Contains("GrantedGameplayAbilities[1] on ability set [AS_Test] is not valid."));
  EXPECT_TRUE(Log.Contains("GrantedGameplayAbilities[2] on ability set [AS_Test] is not valid."));
  EXPECT_EQ(ASC->GetActivatableAbilities()[0].Ability.Get(), UTestSpawnAbility::StaticClass());
  EXPECT_EQ(UTestSpawnAbility::Activations, 1) << "the on-spawn ability starts once the owner is ready";
  EXPECT_EQ(ASC->GetActivatableAbilities()[0].Level, 2);
  EXPECT_EQ(ASC->GetAppliedEffectClasses().size(), 1u);
  EXPECT_EQ(ASC->GetSpawnedAttributes().size(), AttributeSetsBefore + 1);
  // The data asset's default block tags are applied along with the sets. They both block abilities
  // and are listed as defaults on the component.
  EXPECT_TRUE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(BlockTag)));
  EXPECT_TRUE(ASC->GetDefaultBlockedTags().HasTagExact(BlockTag));

  // The component remembers that it has granted. Without that, a second call would double the
  // ability and the effect, so both counts are checked again.
  EXPECT_FALSE(ASC->TryGrantDataAssetAbilities()) << "the second call grants nothing";
  EXPECT_EQ(ASC->GetActivatableAbilities().size(), 1u);
  EXPECT_EQ(ASC->GetAppliedEffectClasses().size(), 1u);

  ATestCharacter* Replica = Net->FindReplica(0, Character);
  ASSERT_NE(Replica, nullptr);
  // The replica gets the same asset as the server's character, so missing data cannot explain the
  // refusal; only the lack of authority can.
  Replica->CharacterDataAsset = CharacterData;
  EXPECT_FALSE(Replica->GetKestruneAbilitySystemComponent()->TryGrantDataAssetAbilities()) << "clients grant nothing";
  // Both characters let go of the asset before TearDown marks it as garbage, so neither still
  // refers to it then.
  Replica->CharacterDataAsset = nullptr;
  Character->CharacterDataAsset = nullptr;
  Character->Destroy();
}

TEST_F(AbilitySetsTest, GivingTwiceAndTakingOneRecordBackLeavesOneGrant) {
  auto* Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  UKestruneAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
  // This character is never possessed and has no data asset, so the actor info is set by hand and
  // the set is given directly.
  ASC->InitAbilityActorInfo(Character, Character);
  const size_t AttributeSetsBefore = ASC->GetSpawnedAttributes().size();
  FKestruneAbilitySet_GrantedHandles First, Second;
  // Giving a set directly has no once-only guard. Each call makes its own ability and effect and
  // writes their handles to its own record, so the component ends up with two of each.
  Set->K2_GiveToAbilitySystem(ASC, First, nullptr);
  Set->K2_GiveToAbilitySystem(ASC, Second, nullptr);
  ASSERT_EQ(ASC->GetActivatableAbilities().size(), 2u);
  ASSERT_EQ(ASC->GetActiveGameplayEffects().size(), 2u);
  EXPECT_EQ(Second.AbilitySpecHandles.size(), 1u);
  EXPECT_EQ(Second.GameplayEffectHandles.size(), 1u);
  EXPECT_EQ(Second.GrantedAttributeSets.size(), 1u);

  ATestCharacter* Replica = nullptr;
  // The replica appears on the client only after some ticks. The condition stores the pointer as
  // it tests it, so Replica is set when the wait succeeds.
  ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Character)) != nullptr; }));
  // The record belongs to the server's component. If the client emptied it, the server could no
  // longer find what to remove in the next step.
  UQD_GrantedAbilitySetFunctionLibrary::TakeFromAbilitySystem(Second, Replica->GetKestruneAbilitySystemComponent());
  EXPECT_EQ(Second.AbilitySpecHandles.size(), 1u) << "a client takes nothing and keeps the record";

  UQD_GrantedAbilitySetFunctionLibrary::TakeFromAbilitySystem(Second, ASC);
  EXPECT_TRUE(Second.AbilitySpecHandles.empty());
  ASSERT_EQ(ASC->GetActivatableAbilities().size(), 1u);
  // Both grants are of the same class, so a count of one would not show which was removed.
  // Comparing handles proves that the first record's ability and effect are the ones left.
  EXPECT_EQ(ASC->GetActivatableAbilities()[0].Handle, First.AbilitySpecHandles[0]);
  ASSERT_EQ(ASC->GetActiveGameplayEffects().size(), 1u);
  EXPECT_EQ(ASC->GetActiveGameplayEffects()[0].Handle, First.GameplayEffectHandles[0]);
  EXPECT_EQ(ASC->GetSpawnedAttributes().size(), AttributeSetsBefore + 1);
  Character->Destroy();
}

TEST_F(AbilitySetsTest, LoadingKeepsTheAuthoredAbilitiesUnlessACacheWasFilled) {
  const size_t Authored = Set->GrantedGameplayAbilities.size();
  // With nothing in the cache, loading must leave all three authored entries in place, including
  // the two that can never be granted.
  Set->PostLoad();
  EXPECT_EQ(Set->GrantedGameplayAbilities.size(), Authored) << "an empty cache would leave the set granting nothing";
  // A filled cache replaces the authored list and is not added to it: the result is one entry at
  // level 5, not four.
  Set->NewCachedGrantedGameplayAbilities.push_back({UTestSpawnAbility::StaticClass(), 5, FGameplayTag()});
  Set->PostLoad();
  ASSERT_EQ(Set->GrantedGameplayAbilities.size(), 1u);
  EXPECT_EQ(Set->GrantedGameplayAbilities[0].AbilityLevel, 5);
}

}  // namespace
