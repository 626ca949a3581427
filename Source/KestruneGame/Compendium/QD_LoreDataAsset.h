#pragma once
// Lore entries of the compendium and their additional information slots. An entry is a primary
// data asset whose type is its category; the entry and each slot name the callback-bus trigger
// that unlocks them and the widget class that displays them. Concrete entries derive from the
// script bases, which answer the four entry operations through script events.

#include <optional>

#include "Framework/PrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"
#include "World/LocalPlayerSubsystem.h"

class AActor;
class UQD_CallbackObjectTriggerBase;
class UQD_LoreAdditionalInfoSlotWidget;
class UQD_LoreAdditionalSlotData;
class UQD_LoreDataAssetWidget;
class UTexture2D;

class UQD_LoreDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LoreDataAsset, UPrimaryDataAsset)

  // The four entry operations; the native class leaves them to its subclasses and reports
  // "Pure virtual not implemented (%s)" when one of them is asked anyway.
  virtual FPrimaryAssetType GetLorePrimaryAssetType() const;
  virtual FName GetLorePrimaryAssetName() const;
  virtual TSoftClassPtr<UQD_LoreDataAssetWidget> GetVisualizationWidgetType() const;
  virtual bool CompareTo(const UQD_LoreDataAsset* Other, FGameplayTag OptionalCompareType) const;

  // Built from the entry's category and name.
  FPrimaryAssetId GetPrimaryAssetId() const override;

  const FText& GetLoreAssetName() const { return Name; }
  const std::optional<FText>& GetSwedishLoreAssetName() const { return SwedishName; }
  FGameplayTag GetSubCategory() const { return SubCategory; }
  const TSoftObjectPtr<UTexture2D>& GetDescriptionImage() const { return DescriptionImage; }
  const TSoftObjectPtr<UTexture2D>& GetUnlockedAssetImage() const { return UnlockedAssetImage; }
  const TArray<TObjectPtr<UQD_LoreAdditionalSlotData>>& GetAdditionalInfoSlots() const { return AdditionalSlots; }
  UQD_CallbackObjectTriggerBase* GetTrigger() const;

  TObjectPtr<UQD_CallbackObjectTriggerBase> Trigger;
  TArray<TObjectPtr<UQD_LoreAdditionalSlotData>> AdditionalSlots;
  FText Name;
  std::optional<FText> SwedishName;
  FGameplayTag SubCategory;
  TSoftObjectPtr<UTexture2D> DescriptionImage;
  TSoftObjectPtr<UTexture2D> UnlockedAssetImage;
  bool bUnlockedByDefault = false;
};

// Base of the script entries: the category, widget class and ordering come from script events,
// the name is the asset's own object name.
class UQD_LoreDataAssetAngelscriptBase : public UQD_LoreDataAsset {
  QD_CLASS(UQD_LoreDataAssetAngelscriptBase, UQD_LoreDataAsset)

  FPrimaryAssetType GetLorePrimaryAssetType() const override { return FPrimaryAssetType(K2_GetPrimaryAssetType()); }
  FName GetLorePrimaryAssetName() const override { return GetFName(); }
  TSoftClassPtr<UQD_LoreDataAssetWidget> GetVisualizationWidgetType() const override {
    return K2_GetVisualizationWidgetType();
  }
  bool CompareTo(const UQD_LoreDataAsset* Other, FGameplayTag OptionalCompareType) const override {
    return K2_CompareTo(Other, OptionalCompareType);
  }

  virtual FName K2_GetPrimaryAssetType() const { return NAME_None; }
  virtual TSoftClassPtr<UQD_LoreDataAssetWidget> K2_GetVisualizationWidgetType() const { return {}; }
  virtual bool K2_CompareTo(const UQD_LoreDataAsset* Other, FGameplayTag OptionalCompareType) const { return false; }
  // Authoring-time validation; the game never calls it.
  virtual bool K2_IsDataValid(FString& OutError) const { return true; }
};

// The game's entry class as its content writes it: the category and widget class are fields
// where a script class would answer its events, and entries sort by name.
class UQD_KestruneLoreDataAsset : public UQD_LoreDataAssetAngelscriptBase {
  QD_CLASS(UQD_KestruneLoreDataAsset, UQD_LoreDataAssetAngelscriptBase)

  FName K2_GetPrimaryAssetType() const override { return Category; }
  TSoftClassPtr<UQD_LoreDataAssetWidget> K2_GetVisualizationWidgetType() const override { return WidgetClass; }
  bool K2_CompareTo(const UQD_LoreDataAsset* Other, FGameplayTag OptionalCompareType) const override;

  FName Category;
  TSoftClassPtr<UQD_LoreDataAssetWidget> WidgetClass;
};

// One additional information slot of an entry, an instanced sub-object of it.
class UQD_LoreAdditionalSlotData : public UObject {
  QD_CLASS(UQD_LoreAdditionalSlotData, UObject)

  // Left to subclasses; reports "Pure virtual not implemented (%s)" here.
  virtual TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> GetVisualizationWidgetType() const;

  FGameplayTag GetSlotTag() const { return AdditionalSlotTag; }
  UQD_CallbackObjectTriggerBase* GetTrigger() const;

  FGameplayTag AdditionalSlotTag;
  TObjectPtr<UQD_CallbackObjectTriggerBase> Trigger;
};

class UQD_LoreAdditionalSlotDataAngelscriptBase : public UQD_LoreAdditionalSlotData {
  QD_CLASS(UQD_LoreAdditionalSlotDataAngelscriptBase, UQD_LoreAdditionalSlotData)

  TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> GetVisualizationWidgetType() const override {
    return K2_GetVisualizationWidgetType();
  }
  virtual TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> K2_GetVisualizationWidgetType() const { return {}; }
  virtual bool K2_IsDataValid(FString& OutError) const { return true; }
};

// The game's slot class as its content writes it.
class UQD_KestruneLoreAdditionalSlotData : public UQD_LoreAdditionalSlotDataAngelscriptBase {
  QD_CLASS(UQD_KestruneLoreAdditionalSlotData, UQD_LoreAdditionalSlotDataAngelscriptBase)

  TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> K2_GetVisualizationWidgetType() const override {
    return WidgetClass;
  }
  TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> WidgetClass;
};

// Opens the compendium at an entry; the compendium's scripts implement it.
class UQD_LoreCompendiumWidgetNavigator : public ULocalPlayerSubsystem {
  QD_CLASS(UQD_LoreCompendiumWidgetNavigator, ULocalPlayerSubsystem)

  virtual void TryNavigate(UQD_LoreDataAsset* DataAsset, AActor* TargetActor) {}
};
