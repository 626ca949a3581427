#pragma once
// Lists of item objects: each item is shown by an entry widget of EntryWidgetClass, made
// when the items are set and told its item through IUserObjectListEntry. The list view stacks
// entries vertically and scrolls; the tile view lays them out in tiles of EntryWidth x
// EntryHeight, row by row. A click on an entry selects its item.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/ScriptInterface.h"
#include "Object/SubclassOf.h"
#include "UI/UserWidget.h"

class UUserObjectListEntry : public UInterface {
  QD_CLASS(UUserObjectListEntry, UInterface)
};
class IUserObjectListEntry {
 public:
  virtual ~IUserObjectListEntry() = default;
  virtual void NativeOnListItemObjectSet(UObject* ListItemObject) {}
  virtual void NativeOnItemSelectionChanged(bool bIsSelected) {}
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnListItemClicked, UObject*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnListItemSelectionChanged, UObject*);

class UListView : public UWidget {
  QD_CLASS(UListView, UWidget)
  UListView();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void SetListItems(const TArray<UObject*>& InItems);
  void AddItem(UObject* Item);
  void RemoveItem(UObject* Item);
  void ClearListItems();
  TArray<UObject*> GetListItems() const;
  int32 GetNumItems() const { return Num(ListItems); }
  UObject* GetItemAt(int32 Index) const;
  int32 GetIndexForItem(const UObject* Item) const;
  // The entry widget showing the item, or none.
  UUserWidget* GetEntryWidgetFromItem(const UObject* Item) const;
  const TArray<TObjectPtr<UUserWidget>>& GetDisplayedEntryWidgets() const { return EntryWidgets; }

  UObject* GetSelectedItem() const { return SelectedItem.Get(); }
  void SetSelectedItem(UObject* Item);
  void ClearSelection() { SetSelectedItem(nullptr); }
  void SetScrollOffset(float InOffset) { ScrollOffset = InOffset < 0.f ? 0.f : InOffset; }
  float GetScrollOffset() const { return ScrollOffset; }

  TSubclassOf<UUserWidget> EntryWidgetClass;
  float EntrySpacing = 0.f;
  FOnListItemClicked OnItemClicked;
  FOnListItemSelectionChanged OnItemSelectionChanged;

  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;
  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) override;
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  virtual void ArrangeEntries(const FGeometry& MyGeometry);
  void RebuildEntries();
  UUserWidget* MakeEntry(UObject* Item);

  TArray<TObjectPtr<UObject>> ListItems;
  TArray<TObjectPtr<UUserWidget>> EntryWidgets;
  TWeakObjectPtr<UObject> SelectedItem;
  float ScrollOffset = 0.f;
};

class UTileView : public UListView {
  QD_CLASS(UTileView, UListView)
  float EntryWidth = 128.f;
  float EntryHeight = 128.f;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeEntries(const FGeometry& MyGeometry) override;
};
