#pragma once
// UQD_CharacterCustomizationSubsystem: the engine's catalogue of customization collections,
// loaded on first need and kept for the engine's lifetime.

#include "Object/SoftObjectPath.h"
#include "World/EngineSubsystem.h"
#include "Tags/GameplayTagContainer.h"

class UQD_CharacterCustomizationCollection;
struct FQD_CharacterCustomizationDescriptor;

class UQD_CharacterCustomizationSubsystem : public UEngineSubsystem {
  QD_CLASS(UQD_CharacterCustomizationSubsystem, UEngineSubsystem)

  // The engine's subsystem; none without an engine.
  static UQD_CharacterCustomizationSubsystem* Get();

  // Refills the catalogue from the asset manager's "CustomizationCollection" list.
  void LoadCustomizationCollections();
  // The first live collection of the character type (loading the catalogue when it is empty).
  UQD_CharacterCustomizationCollection* GetCustomizationCollection(FGameplayTag InCharacterType);
  // Adds, each once, the asset paths the descriptor needs; true when Paths is not empty.
  bool GatherDescriptorAssets(const FQD_CharacterCustomizationDescriptor& InDescriptor,
                              TArray<FSoftObjectPath>& Paths);

  const TArray<TObjectPtr<UQD_CharacterCustomizationCollection>>& GetCustomizationCollections() const {
    return CustomizationCollections;
  }

 private:
  TArray<TObjectPtr<UQD_CharacterCustomizationCollection>> CustomizationCollections;
};
