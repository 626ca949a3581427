#pragma once
// The list of a settings screen: the settings of one collection, each in a row of the kind its
// setting asks for (a section's heading followed by its settings). Hidden settings take no
// row; the description of the selected setting shows below. Each frame the row holding the
// focus, else the one under the pointer, becomes the selected one (headings are never selected).

#include "GameSettings/GameSettingCollection.h"
#include "GameSettings/GameSettingListEntry.h"
#include "Object/WeakObjectPtr.h"

class UTextBlock;
class UVerticalBox;

class UGameSettingPanel : public UCommonUserWidget {
  QD_CLASS(UGameSettingPanel, UCommonUserWidget)
  UGameSettingPanel();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Shows the collection's settings; none clears the list.
  void SetSettingCollection(UGameSettingCollection* InCollection);
  UGameSettingCollection* GetSettingCollection() const { return Collection.Get(); }
  // Builds the rows again (after a setting appeared or went).
  void RefreshList();

  // The row class for a setting: the entry registered for its class or its nearest super class.
  UClass* GetEntryClassForSetting(const UGameSetting* Setting) const;
  void SetEntryClassForSettingClass(UClass* SettingClass, UClass* EntryClass) { EntryClasses[SettingClass] = EntryClass; }

  const TArray<TObjectPtr<UGameSettingListEntryBase>>& GetEntries() const { return Entries; }
  UGameSettingListEntryBase* FindEntryForSetting(const UGameSetting* Setting) const;
  void SelectSetting(UGameSetting* Setting);
  UGameSetting* GetSelectedSetting() const { return Selected.Get(); }
  // Selects the row holding the focus, else the one under the pointer; with neither, the
  // selection stays.
  void UpdateSelection();

 protected:
  void BuildWidgetTree() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

 private:
  void AddRow(UGameSetting* Setting);
  void ReleaseEntries();

  TWeakObjectPtr<UGameSettingCollection> Collection;
  TWeakObjectPtr<UGameSetting> Selected;
  TMap<UClass*, UClass*> EntryClasses;
  TArray<TObjectPtr<UGameSettingListEntryBase>> Entries;
  UVerticalBox* Box_Entries = nullptr;
  UTextBlock* Text_Description = nullptr;
};
