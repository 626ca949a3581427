#pragma once
// UDynamicEntryBox: a row of entry widgets made at run time from a class. Reset keeps the
// entries' objects for reuse unless asked to destroy them; the next entry of the same class
// reuses a kept one.

#include <functional>

#include "UI/PanelWidget.h"

class UDynamicEntryBox : public UHorizontalBox {
  QD_CLASS(UDynamicEntryBox, UHorizontalBox)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  UUserWidget* CreateEntry(UClass* EntryClass);
  template <typename T>
  T* CreateEntry(UClass* EntryClass = T::StaticClass()) {
    return Cast<T>(CreateEntry(EntryClass));
  }
  // Takes every entry out; bDeleteWidgets also forgets them (no reuse).
  void Reset(bool bDeleteWidgets = false);
  void Reset(const std::function<void(UUserWidget&)>& BeforeRemove, bool bDeleteWidgets);
  TArray<UUserWidget*> GetAllEntries() const;
  int32 GetNumEntries() const { return GetChildrenCount(); }
  int32 GetNumPooledEntries() const { return Num(Pool); }

 private:
  TArray<TObjectPtr<UUserWidget>> Pool;
};
