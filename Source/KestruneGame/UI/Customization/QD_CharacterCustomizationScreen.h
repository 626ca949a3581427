#pragma once
// UQD_CharacterCustomizationScreen: the customization screen a player's customization-screen
// component opens. One row per editable slot offers the collection's entries as buttons, a row
// of swatches the skin parameter sets; a choice edits the screen's configurator and, where this
// machine composes the character's look, becomes a slot override of the player's character.

#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTag.h"
#include "UI/CommonActivatableWidget.h"

class UQD_CharacterCustomizationAssetButton;
class UQD_CharacterCustomizationCollection;
class UQD_CharacterCustomizationComponent;
class UQD_CharacterCustomizationConfigurator;
class UTextBlock;
class UVerticalBox;

class UQD_CharacterCustomizationScreen : public UCommonActivatableWidget {
  QD_CLASS(UQD_CharacterCustomizationScreen, UCommonActivatableWidget)
  UQD_CharacterCustomizationScreen();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  UQD_CharacterCustomizationConfigurator* GetConfigurator() const { return Configurator; }
  // The character whose look the screen edits; none without a possessed customizable pawn.
  UQD_CharacterCustomizationComponent* GetCustomizationComponent() const;
  // Rebuilds the rows from the character's look (or an empty look of the player's type).
  void RefreshFromCharacter();

 protected:
  void BuildWidgetTree() override;
  void NativeOnActivated() override;

 private:
  void AddSlotRow(UQD_CharacterCustomizationCollection* Collection, FGameplayTag SlotTag);
  void AddSkinRow(UQD_CharacterCustomizationCollection* Collection);
  void HandleSlotChoice(UQD_CharacterCustomizationAssetButton* Button, FGameplayTag SlotTag);
  void HandleSkinChoice(FName SkinName);

  UQD_CharacterCustomizationConfigurator* Configurator = nullptr;  // reported to the collector
  UVerticalBox* Rows = nullptr;
  UTextBlock* Title = nullptr;
  TMap<FGameplayTag, TArray<TWeakObjectPtr<UQD_CharacterCustomizationAssetButton>>> SlotButtons;
};
