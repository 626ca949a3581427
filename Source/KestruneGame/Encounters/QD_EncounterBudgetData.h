#pragma once
// UQD_EncounterBudgetData: what creatures cost per tier and what an encounter tier may spend;
// SelectEncounterCharacters buys the characters of one encounter from a budget, starting with
// the cheapest and drifting towards dearer choices as the group grows.

#include <functional>

#include "Framework/DataAsset.h"
#include "Object/Class.h"
#include "Tags/GameplayTagContainer.h"

enum class EQD_EncounterCharacterClass : uint8 { Light = 0, Medium = 1, Heavy = 2 };
QD_DECLARE_ENUM(EQD_EncounterCharacterClass)

struct FQD_EncounterCharacterCost {
  QD_STRUCT(FQD_EncounterCharacterCost)

  FGameplayTag CharacterType;
  EQD_EncounterCharacterClass CharacterClass = EQD_EncounterCharacterClass::Light;
  // The index of a cost is the character's tier.
  TArray<uint32> Costs;
};

struct FQD_EncounterTierClassLimitation {
  QD_STRUCT(FQD_EncounterTierClassLimitation)

  EQD_EncounterCharacterClass Class = EQD_EncounterCharacterClass::Light;
  // How many characters of the class an encounter may hold; 0 forbids the class.
  uint32 ClassLimit = 0;
};

struct FQD_EncounterTier {
  QD_STRUCT(FQD_EncounterTier)

  uint32 TierBudget = 0;
  float VuzareBuff = 0.f;
  TArray<FQD_EncounterTierClassLimitation> ClassLimitations;
};

// A candidate while selecting.
struct FQD_EncounterCharacterCostOption {
  FGameplayTag CharacterType;
  EQD_EncounterCharacterClass CharacterClass = EQD_EncounterCharacterClass::Light;
  uint32 Cost = 0;
  int32 CostIndex = 0;
};

struct FQD_EncounterCharacter {
  QD_STRUCT(FQD_EncounterCharacter)

  FGameplayTag CharacterTag;
  uint8 CharacterTier = 0;
};

struct FQD_EncounterDescriptor {
  QD_STRUCT(FQD_EncounterDescriptor)

  TArray<FQD_EncounterCharacter> EncounterCharacters;
};

class UQD_EncounterBudgetData : public UDataAsset {
  QD_CLASS(UQD_EncounterBudgetData, UDataAsset)

  // Appends the chosen characters; true when OutCharacters is not empty afterwards. Draws from
  // the C runtime's random generator.
  static bool SelectEncounterCharacters(const UQD_EncounterBudgetData* BudgetData,
                                        TArray<FQD_EncounterCharacter>& OutCharacters, uint32 Budget,
                                        const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations,
                                        uint32 MinCount, uint32 MaxCount);
  // The same with the random source given (a function answering values like rand()).
  static bool SelectEncounterCharacters(const UQD_EncounterBudgetData* BudgetData,
                                        TArray<FQD_EncounterCharacter>& OutCharacters, uint32 Budget,
                                        const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations,
                                        uint32 MinCount, uint32 MaxCount, const std::function<int32()>& Rand);

  TArray<FQD_EncounterCharacterCost> CharacterCosts;
  TArray<FQD_EncounterTier> EncounterTiers;
};
