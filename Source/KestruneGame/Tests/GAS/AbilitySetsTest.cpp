// Default ability sets: granted once, on the machine with authority, from the character's
// ability data asset.

#include <gtest/gtest.h>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "CharacterTestTypes.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySet.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
class UTestGrantedAbility : public UGameplayAbility {
  QD_CLASS(UTestGrantedAbility, UGameplayAbility)
};
class UTestGrantedEffect : public UGameplayEffect {
  QD_CLASS(UTestGrantedEffect, UGameplayEffect)
};
class UTestGrantedAttributes : public UAttributeSet {
  QD_CLASS(UTestGrantedAttributes, UAttributeSet)
};
}  // namespace
QD_IMPLEMENT_CLASS(UTestGrantedAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestGrantedEffect, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestGrantedAttributes, KestruneGameTests) {}

namespace {

class AbilitySetsTest : public FNetTest {
 protected:
  void SetUp() override {
    FNetTest::SetUp();
    Set = NewObject<UKestruneAbilitySet>();
    Set->GrantedGameplayAbilities.push_back({UTestGrantedAbility::StaticClass(), 2, FGameplayTag()});
    Set->GrantedGameplayAbilities.push_back({nullptr, 1, FGameplayTag()});
    Set->GrantedGameplayEffects.push_back({UTestGrantedEffect::StaticClass(), 1.f});
    Set->GrantedAttributes.push_back({UTestGrantedAttributes::StaticClass()});
    AbilityData = NewObject<UAbilitySystemComponentDataAsset>();
    AbilityData->AbilitySets.push_back(Set);
    BlockTag = UGameplayTagsManager::Get().AddNativeGameplayTag("AbilitySetsTest.Blocked");
    AbilityData->DefaultBlockTags.AddTag(BlockTag);
    CharacterData = NewObject<UCharacterPrimaryDataAsset>();
    CharacterData->ComponentDataAssets.push_back(AbilityData);
    for (UObject* Asset : {static_cast<UObject*>(Set), static_cast<UObject*>(AbilityData),
                           static_cast<UObject*>(CharacterData)}) {
      Asset->AddToRoot();
    }
  }
  void TearDown() override {
    for (UObject* Asset : {static_cast<UObject*>(Set), static_cast<UObject*>(AbilityData),
                           static_cast<UObject*>(CharacterData)}) {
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
  EXPECT_FALSE(ASC->GrantDefaultAbilitySets()) << "no data asset, nothing to grant";
  // The owner asks for the settings asset through the game component interface.
  auto* AsGameComponent = Cast<IQD_ActorComponentInterface>(ASC);
  ASSERT_NE(AsGameComponent, nullptr);
  EXPECT_FALSE(AsGameComponent->CacheDataAsset());
  Character->CharacterDataAsset = CharacterData;
  EXPECT_TRUE(AsGameComponent->CacheDataAsset());
  EXPECT_EQ(ASC->GetAbilitySystemDataAsset(), AbilityData);
  const size_t AttributeSetsBefore = ASC->GetSpawnedAttributes().size();

  // The owning client's restart makes the server set the abilities up.
  Net->GetServerPlayerController(0)->Possess(Character);
  ASSERT_TRUE(Net->TickUntil([&] { return ASC->HasGrantedDefaultAbilitySets(); }));
  ASSERT_EQ(ASC->GetActivatableAbilities().size(), 1u) << "the empty entry is skipped";
  EXPECT_EQ(ASC->GetActivatableAbilities()[0].Ability.Get(), UTestGrantedAbility::StaticClass());
  EXPECT_EQ(ASC->GetActivatableAbilities()[0].Level, 2);
  EXPECT_EQ(ASC->GetAppliedEffectClasses().size(), 1u);
  EXPECT_EQ(ASC->GetSpawnedAttributes().size(), AttributeSetsBefore + 1);
  EXPECT_TRUE(ASC->HasMatchingGameplayTag(BlockTag));
  EXPECT_TRUE(ASC->GetDefaultBlockTags().HasTagExact(BlockTag));

  EXPECT_FALSE(ASC->GrantDefaultAbilitySets()) << "the second call grants nothing";
  EXPECT_EQ(ASC->GetActivatableAbilities().size(), 1u);
  EXPECT_EQ(ASC->GetAppliedEffectClasses().size(), 1u);

  ATestCharacter* Replica = Net->FindReplica(0, Character);
  ASSERT_NE(Replica, nullptr);
  Replica->CharacterDataAsset = CharacterData;
  EXPECT_FALSE(Replica->GetKestruneAbilitySystemComponent()->GrantDefaultAbilitySets()) << "clients grant nothing";
  EXPECT_TRUE(Replica->GetKestruneAbilitySystemComponent()->GetActivatableAbilities().empty());
  Replica->CharacterDataAsset = nullptr;
  Character->CharacterDataAsset = nullptr;
  Character->Destroy();
}

}  // namespace
