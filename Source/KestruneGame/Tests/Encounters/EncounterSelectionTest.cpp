// Encounter selection: the first pick is the cheapest, later ones drift dearer, class limits
// hold, and the budget reserved for required picks is never overdrawn.
#include <gtest/gtest.h>

#include <numeric>

#include "KestruneGame/Encounters/QD_EncounterBudgetData.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"

namespace {

using EClass = EQD_EncounterCharacterClass;

class EncounterSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data = NewObject<UQD_EncounterBudgetData>();
    Cheap = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Encounter.Cheap");
    Mid = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Encounter.Mid");
    Dear = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Encounter.Dear");
  }
  void TearDown() override { Data->MarkAsGarbage(); }

  void AddKind(const FGameplayTag& Tag, EClass Class, TArray<uint32> Costs) {
    Data->CharacterCosts.push_back({Tag, Class, std::move(Costs)});
  }
  TArray<FQD_EncounterCharacter> Select(uint32 Budget, uint32 MinCount, uint32 MaxCount, int32 RandValue,
                                        const TArray<FQD_EncounterTierClassLimitation>& Limits = {}) {
    TArray<FQD_EncounterCharacter> Out;
    UQD_EncounterBudgetData::SelectEncounterCharacters(Data, Out, Budget, Limits, MinCount, MaxCount,
                                                       [RandValue] { return RandValue; });
    return Out;
  }
  uint32 CostOf(const FQD_EncounterCharacter& Character) const {
    for (const FQD_EncounterCharacterCost& Kind : Data->CharacterCosts) {
      if (Kind.CharacterType == Character.CharacterTag) return Kind.Costs.at(Character.CharacterTier);
    }
    return 0;
  }
  uint32 TotalCost(const TArray<FQD_EncounterCharacter>& Picks) const {
    uint32 Sum = 0;
    for (const FQD_EncounterCharacter& Pick : Picks) Sum += CostOf(Pick);
    return Sum;
  }

  UQD_EncounterBudgetData* Data = nullptr;
  FGameplayTag Cheap, Mid, Dear;
};

TEST_F(EncounterSelectionTest, FirstPickIsTheCheapestAndLaterPicksDriftDearer) {
  AddKind(Dear, EClass::Light, {5});
  AddKind(Mid, EClass::Light, {2});
  AddKind(Cheap, EClass::Light, {1});
  for (int32 RandValue : {0, 1234, 0x7FFF}) {
    SCOPED_TRACE(RandValue);
    const TArray<FQD_EncounterCharacter> Picks = Select(12, 3, 10, RandValue);
    ASSERT_FALSE(Picks.empty());
    EXPECT_EQ(Picks[0].CharacterTag, Cheap);
    EXPECT_LE(TotalCost(Picks), 12u);
  }
  // The widest spread and the highest draw: the second pick already moves one candidate up.
  const TArray<FQD_EncounterCharacter> Picks = Select(12, 0, 10, 0x7FFF);
  ASSERT_GE(Picks.size(), 2u);
  EXPECT_EQ(Picks[1].CharacterTag, Mid);
}

TEST_F(EncounterSelectionTest, ClassLimits) {
  // The heavy kind is the cheapest, and a draw of 0 always takes the cheapest candidate.
  AddKind(Dear, EClass::Heavy, {1});
  AddKind(Cheap, EClass::Light, {2});
  auto Count = [](const TArray<FQD_EncounterCharacter>& Picks, const FGameplayTag& Tag) {
    return std::count_if(Picks.begin(), Picks.end(), [&](const auto& P) { return P.CharacterTag == Tag; });
  };
  EXPECT_EQ(Count(Select(10, 0, 10, 0), Dear), 10);
  const TArray<FQD_EncounterCharacter> OneHeavy = Select(10, 0, 10, 0, {{EClass::Heavy, 1}});
  EXPECT_EQ(Count(OneHeavy, Dear), 1);  // the first pick, then the class is full
  EXPECT_EQ(OneHeavy.size(), 5u);

  const TArray<FQD_EncounterCharacter> NoHeavy = Select(10, 0, 10, 0x7FFF, {{EClass::Heavy, 0}});
  EXPECT_EQ(Count(NoHeavy, Dear), 0);
  // The forbidden class is the only one affordable: nothing is chosen.
  Data->CharacterCosts.pop_back();
  TArray<FQD_EncounterCharacter> Out;
  EXPECT_FALSE(UQD_EncounterBudgetData::SelectEncounterCharacters(Data, Out, 10, {{EClass::Heavy, 0}}, 0, 10,
                                                                  [] { return 0; }));
}

TEST_F(EncounterSelectionTest, BudgetIsReservedForRequiredPicksAndNeverOverdrawn) {
  struct FCase {
    uint32 Cost;
    uint32 Budget;
    uint32 MinCount;
    size_t ExpectedPicks;
  };
  const FCase Cases[] = {
      {4, 5, 3, 0},  // the first of three required picks may cost at most 3
      {3, 5, 3, 1},
      {1, 2, 5, 0},  // fewer budget points than picks still required: nothing
      {1, 5, 3, 5},
      {1, 0, 0, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Cost << " " << Case.Budget << " " << Case.MinCount);
    Data->CharacterCosts.clear();
    AddKind(Cheap, EClass::Light, {Case.Cost});
    const TArray<FQD_EncounterCharacter> Picks = Select(Case.Budget, Case.MinCount, 10, 0x7FFF);
    EXPECT_EQ(Picks.size(), Case.ExpectedPicks);
    EXPECT_LE(TotalCost(Picks), Case.Budget);
  }
  // Picks append to what the caller holds.
  TArray<FQD_EncounterCharacter> Out{{Dear, 0}};
  EXPECT_TRUE(UQD_EncounterBudgetData::SelectEncounterCharacters(Data, Out, 0, {}, 0, 10));
  EXPECT_EQ(Out.size(), 1u);
}

}  // namespace
