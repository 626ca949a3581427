#pragma once
// A page or section of settings: its children in the order they were added. A child added to
// a collection that has its player is initialised with that player at once.

#include "GameSettings/GameSetting.h"
#include "Object/WeakObjectPtr.h"

class UGameSettingCollection : public UGameSetting {
  QD_CLASS(UGameSettingCollection, UGameSetting)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void AddSetting(UGameSetting* Setting);
  TArray<UGameSetting*> GetChildSettings() const override;
  // Every setting below, depth first, collections included.
  void GetAllDescendants(TArray<UGameSetting*>& Out) const;
  // A section is shown as a heading; a page (a top-level collection, or one a button opens) is
  // navigated to.
  virtual bool IsSelectable() const { return false; }

 private:
  TArray<TObjectPtr<UGameSetting>> Settings;
};

// A collection the player opens as a page of its own from its parent.
class UGameSettingCollectionPage : public UGameSettingCollection {
  QD_CLASS(UGameSettingCollectionPage, UGameSettingCollection)
  bool IsSelectable() const override { return true; }
};
