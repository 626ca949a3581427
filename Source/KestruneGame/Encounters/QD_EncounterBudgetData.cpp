/*
 * Fills a list with encounter characters bought from a budget. Each round collects the costs that
 * still fit, sorts them from cheap to dear, picks an index that can drift upwards as rounds go by,
 * then charges the budget and the class limit. Rounds stop at MaxCount, at an empty budget or when
 * nothing fits. Limits are worked on as a copy, so the caller's array stays as it was.
 */
#include "KestruneGame/Encounters/QD_EncounterBudgetData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EQD_EncounterCharacterClass, KestruneGame) {
  E.Value("Light", 0);
  E.Value("Medium", 1);
  E.Value("Heavy", 2);
}

QD_IMPLEMENT_STRUCT(FQD_EncounterCharacterCost, KestruneGame) {
  QD_PROPERTY(R, CharacterType, CPF_Edit);
  QD_PROPERTY(R, CharacterClass, CPF_Edit);
  // Each position in Costs is offered as a separate candidate, and the chosen position is written
  // out with the character.
  QD_PROPERTY(R, Costs, CPF_Edit);
}

// A limit of 0 forbids the class, and a class without an entry here has no limit.
QD_IMPLEMENT_STRUCT(FQD_EncounterTierClassLimitation, KestruneGame) {
  QD_PROPERTY(R, Class, CPF_Edit);
  QD_PROPERTY(R, ClassLimit, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FQD_EncounterTier, KestruneGame) {
  QD_PROPERTY(R, TierBudget, CPF_Edit);
  QD_PROPERTY(R, VuzareBuff, CPF_Edit);
  QD_PROPERTY(R, ClassLimitations, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FQD_EncounterCharacter, KestruneGame) {
  QD_PROPERTY(R, CharacterTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CharacterTier, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_EncounterDescriptor, KestruneGame) {
  QD_PROPERTY(R, EncounterCharacters, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_EncounterBudgetData, KestruneGame) {
  QD_PROPERTY(R, CharacterCosts, CPF_Edit);
  QD_PROPERTY(R, EncounterTiers, CPF_Edit);
}

// Draws from std::rand; the overload below takes the generator, so a caller that supplies fixed
// numbers gets a repeatable selection.
bool UQD_EncounterBudgetData::SelectEncounterCharacters(const UQD_EncounterBudgetData* BudgetData,
                                                        TArray<FQD_EncounterCharacter>& OutCharacters, uint32 Budget,
                                                        const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations,
                                                        uint32 MinCount, uint32 MaxCount) {
  return SelectEncounterCharacters(BudgetData, OutCharacters, Budget, ClassLimitations, MinCount, MaxCount,
                                   [] { return std::rand(); });
}

// Rand is called once for the spread and then once for each round that has candidates, so a fixed
// sequence has to follow that order.
bool UQD_EncounterBudgetData::SelectEncounterCharacters(const UQD_EncounterBudgetData* BudgetData,
                                                        TArray<FQD_EncounterCharacter>& OutCharacters, uint32 Budget,
                                                        const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations,
                                                        uint32 MinCount, uint32 MaxCount,
                                                        const std::function<int32()>& Rand) {
  if (!BudgetData) return !OutCharacters.empty();
  // 1. How far the picks may drift towards dearer candidates, once for the whole selection.
  const float Spread = 0.3f + static_cast<float>(Rand() & 0x7FFF) * 8.239998e-5f;

  // 2. Forbidden classes leave the limits for the excluded list.
  TArray<FQD_EncounterTierClassLimitation> Limits = ClassLimitations;
  TArray<EQD_EncounterCharacterClass> Excluded;
  // Runs from the back, so erasing an entry does not shift the ones still to be visited.
  for (size_t Index = Limits.size(); Index-- > 0;) {
    if (Limits[Index].ClassLimit != 0) continue;
    Excluded.push_back(Limits[Index].Class);
    Limits.erase(Limits.begin() + static_cast<std::ptrdiff_t>(Index));
  }
  auto IsExcluded = [&Excluded](EQD_EncounterCharacterClass Class) {
    return std::find(Excluded.begin(), Excluded.end(), Class) != Excluded.end();
  };

  TArray<FQD_EncounterCharacterCostOption> Candidates;
  for (uint32 Pick = 0; Pick < MaxCount; ++Pick) {
    if (Budget == 0) break;
    // 3.1 One budget point stays reserved for each further required pick. Signed: a budget below
    // the picks still required offers nothing rather than letting every cost through.
    const int64 Cap = Pick < MinCount ? static_cast<int64>(Budget) - (static_cast<int64>(MinCount) - Pick - 1)
                                      : static_cast<int64>(Budget);
    // 3.2, 3.3
    Candidates.clear();
    for (const FQD_EncounterCharacterCost& Entry : BudgetData->CharacterCosts) {
      if (IsExcluded(Entry.CharacterClass)) continue;
      for (size_t CostIndex = 0; CostIndex < Entry.Costs.size(); ++CostIndex) {
        // With Budget 10 and MinCount 3 the first pick has a Cap of 8, so a cost of 9 is skipped
        // although the budget could pay it.
        if (static_cast<int64>(Entry.Costs[CostIndex]) > Cap) continue;
        Candidates.push_back({Entry.CharacterType, Entry.CharacterClass, Entry.Costs[CostIndex],
                              static_cast<int32>(CostIndex)});
      }
    }
    // Sorting makes a higher index mean a dearer choice. Being stable, it keeps equal costs in
    // table order.
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const auto& A, const auto& B) { return A.Cost < B.Cost; });
    if (Candidates.empty()) break;

    // 3.4 The growth term divides in floating point, so it rises with the group's size.
    const int32 Count = static_cast<int32>(Candidates.size());
    // Zero for the first pick, which therefore takes the cheapest candidate. With MaxCount 4, Pick
    // 2 gives 1.5 to the power 0.7 less 1, about 0.33.
    const float Growth = std::pow(static_cast<float>(Pick) / static_cast<float>(MaxCount) + 1.f, 0.7f) - 1.f;
    // The largest draw scales to about 1.0 and could give Count itself, hence the limit to the
    // last index.
    const int32 Random = std::min(
        static_cast<int32>(static_cast<float>(Rand() & 0x7FFF) * 3.0518509e-5f * static_cast<float>(Count)), Count - 1);
    const float Target = Growth * Spread * static_cast<float>(Random);
    // Rounds away from zero, so any positive target moves past the cheapest candidate: Growth
    // 0.33, Spread 1 and Random 5 give 1.65, which becomes index 2.
    const float Rounded = Target >= 0.f ? std::ceil(Target) : std::floor(Target);
    // Growth times Spread can exceed 1 in late picks, so the index can overshoot: 0.5 times 3
    // times 8 is 12, which becomes 9 with ten candidates.
    const int32 Chosen = std::clamp(static_cast<int32>(Rounded), 0, Count - 1);
    const FQD_EncounterCharacterCostOption& Option = Candidates[static_cast<size_t>(Chosen)];

    // 3.5
    OutCharacters.push_back({Option.CharacterType, static_cast<uint8>(Option.CostIndex)});
    // 3.6
    for (size_t Index = 0; Index < Limits.size(); ++Index) {
      if (Limits[Index].Class != Option.CharacterClass) continue;
      // A limit of 2 drops to 1 on the first pick of the class; the second pick moves the class to
      // Excluded, so later rounds skip it.
      if (Limits[Index].ClassLimit > 1) {
        --Limits[Index].ClassLimit;
      } else {
        Excluded.push_back(Option.CharacterClass);
        Limits.erase(Limits.begin() + static_cast<std::ptrdiff_t>(Index));
      }
      break;
    }
    // 3.7 Cap never exceeds the budget, so this never wraps.
    Budget -= Option.Cost;
  }
  // True means the list holds something, not that MinCount was reached. Entries the caller had
  // already put in OutCharacters count too, since picks are appended.
  return !OutCharacters.empty();
}
