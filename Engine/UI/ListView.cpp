/*
 * Keeps entry widgets in step with a list of item objects, and lays them out, scrolls them and
 * selects among them. ListItems and EntryWidgets run in parallel: the same index in both means the
 * same item, and an entry that could not be made stays as a null slot so that the indices still
 * match. Clicks and arrow keys both end in SetSelectedItem, which tells the old and new entries
 * and then broadcasts.
 */
#include "UI/ListView.h"

#include <algorithm>
#include <cmath>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UUserObjectListEntry, UMG) {}
QD_IMPLEMENT_CLASS(UListView, UMG) {}
QD_IMPLEMENT_CLASS(UTileView, UMG) {}

namespace {
// Entry classes need not implement the interface; the cast then gives null and callers skip the
// notification.
IUserObjectListEntry* AsEntry(UUserWidget* Widget) { return dynamic_cast<IUserObjectListEntry*>(Widget); }
}  // namespace

UListView::UListView() { bIsFocusable = true; }

void UListView::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // SelectedItem is a weak pointer and is not reported; the item it points to is held through
  // ListItems.
  Collector.AddReferencedObjects(ListItems);
  Collector.AddReferencedObjects(EntryWidgets);
}

UUserWidget* UListView::MakeEntry(UObject* Item) {
  UClass* Class = EntryWidgetClass ? EntryWidgetClass.Get() : nullptr;
  UUserWidget* Entry = Class ? CreateWidget(GetOuter() ? GetOuter() : this, Class) : nullptr;
  if (!Entry) return nullptr;
  // The parent and the item are set before the entry is announced as part of the tree, so whatever
  // that announcement runs can already use both.
  Entry->SetLogicalParentInternal(this);
  if (IUserObjectListEntry* AsListEntry = AsEntry(Entry)) AsListEntry->NativeOnListItemObjectSet(Item);
  QD::UI::NotifyAddedToTree(Entry);
  return Entry;
}

void UListView::RebuildEntries() {
  for (const TObjectPtr<UUserWidget>& Entry : EntryWidgets) {
    if (!Entry) continue;
    QD::UI::NotifyRemovedFromTree(Entry.Get());
    Entry->SetLogicalParentInternal(nullptr);
  }
  EntryWidgets.clear();
  for (const TObjectPtr<UObject>& Item : ListItems) EntryWidgets.emplace_back(MakeEntry(Item.Get()));
}

void UListView::SetListItems(const TArray<UObject*>& InItems) {
  ListItems.clear();
  for (UObject* Item : InItems) {
    // Null or invalid objects are left out, so a position in InItems may differ from the item's
    // index in the list.
    if (IsValid(Item)) ListItems.emplace_back(Item);
  }
  // The selection is cleared directly here, without a broadcast; RemoveItem goes through
  // SetSelectedItem instead.
  if (!Contains(InItems, SelectedItem.Get())) SelectedItem = nullptr;
  RebuildEntries();
}

void UListView::AddItem(UObject* Item) {
  if (!IsValid(Item)) return;
  ListItems.emplace_back(Item);
  EntryWidgets.emplace_back(MakeEntry(Item));
}

void UListView::RemoveItem(UObject* Item) {
  const int32 Index = GetIndexForItem(Item);
  if (Index == INDEX_NONE) return;
  ListItems.erase(ListItems.begin() + Index);
  if (UUserWidget* Entry = EntryWidgets[static_cast<std::size_t>(Index)].Get()) {
    QD::UI::NotifyRemovedFromTree(Entry);
    Entry->SetLogicalParentInternal(nullptr);
  }
  EntryWidgets.erase(EntryWidgets.begin() + Index);
  // Runs after both arrays have lost the slot, so for an item listed once the removed entry is not
  // told; listeners receive null.
  if (SelectedItem.Get() == Item) SetSelectedItem(nullptr);
}

void UListView::ClearListItems() { SetListItems({}); }

TArray<UObject*> UListView::GetListItems() const {
  TArray<UObject*> Out;
  for (const TObjectPtr<UObject>& Item : ListItems) {
    if (Item) Out.push_back(Item.Get());
  }
  return Out;
}

UObject* UListView::GetItemAt(int32 Index) const {
  return IsValidIndex(ListItems, Index) ? ListItems[static_cast<std::size_t>(Index)].Get() : nullptr;
}

// An item added twice is found at its first position, so removal and entry lookup act on that
// copy. A null Item matches nothing, not even an emptied slot.
int32 UListView::GetIndexForItem(const UObject* Item) const {
  for (int32 I = 0; I < Num(ListItems); ++I) {
    if (Item && ListItems[static_cast<std::size_t>(I)].Get() == Item) return I;
  }
  return INDEX_NONE;
}

UUserWidget* UListView::GetEntryWidgetFromItem(const UObject* Item) const {
  const int32 Index = GetIndexForItem(Item);
  return Index == INDEX_NONE ? nullptr : EntryWidgets[static_cast<std::size_t>(Index)].Get();
}

void UListView::SetSelectedItem(UObject* Item) {
  // Null passes this check because it means "clear the selection"; an object that is not in the
  // list is ignored.
  if (Item && GetIndexForItem(Item) == INDEX_NONE) return;
  if (SelectedItem.Get() == Item) return;
  if (UUserWidget* Old = GetEntryWidgetFromItem(SelectedItem.Get())) {
    if (IUserObjectListEntry* E = AsEntry(Old)) E->NativeOnItemSelectionChanged(false);
  }
  // Changed between the two notifications: the old entry still sees its item selected during its
  // callback, while the new entry and the broadcast see the new selection.
  SelectedItem = Item;
  if (UUserWidget* New = GetEntryWidgetFromItem(Item)) {
    if (IUserObjectListEntry* E = AsEntry(New)) E->NativeOnItemSelectionChanged(true);
  }
  OnItemSelectionChanged.Broadcast(Item);
}

void UListView::GetChildWidgets(TArray<UWidget*>& OutChildren) const {
  for (const TObjectPtr<UUserWidget>& Entry : EntryWidgets) {
    if (Entry) OutChildren.push_back(Entry.Get());
  }
}

FReply UListView::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  for (int32 I = 0; I < Num(EntryWidgets); ++I) {
    const UUserWidget* Entry = EntryWidgets[static_cast<std::size_t>(I)].Get();
    if (Entry && Entry->GetCachedGeometry().IsUnderLocation(Event.ScreenPosition)) {
      // The item is fetched before anything is notified, since a listener may change the list;
      // neither the index nor the entry is used afterwards. Selecting comes first, so click
      // listeners see the new selection.
      UObject* Item = GetItemAt(I);
      SetSelectedItem(Item);
      OnItemClicked.Broadcast(Item);
      return FReply::Handled();
    }
  }
  return FReply::Unhandled();
}

FReply UListView::NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) {
  // A positive delta scrolls towards the top. At offset 30 a delta of 1 gives -18, which
  // SetScrollOffset raises to 0; the upper limit is not applied here.
  SetScrollOffset(ScrollOffset - WheelDelta * 48.f);
  return FReply::Handled();
}

FReply UListView::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  // An empty list is turned away here because the clamp below would otherwise have an upper bound
  // of -1, under its lower bound of 0.
  if ((Event.Key != EKeys::Up && Event.Key != EKeys::Down) || ListItems.empty()) return FReply::Unhandled();
  const int32 Current = GetIndexForItem(SelectedItem.Get());
  // With nothing selected, either key picks the first item. Otherwise the step stops at the ends:
  // in a list of three, Down at index 2 stays at 2 and the key still counts as handled.
  const int32 Next = std::clamp(Current == INDEX_NONE ? 0 : Current + (Event.Key == EKeys::Down ? 1 : -1), 0,
                                Num(ListItems) - 1);
  SetSelectedItem(GetItemAt(Next));
  return FReply::Handled();
}

FVector2D UListView::ComputeDesiredSize(float AvailableWidth) const {
  FVector2D Size(0.0, 0.0);
  for (const TObjectPtr<UUserWidget>& Entry : EntryWidgets) {
    if (!Entry) continue;
    const FVector2D E = Entry->GetDesiredSize(AvailableWidth);
    Size.X = std::max(Size.X, E.X);
    // Spacing follows every entry, the last included, just as ArrangeEntries advances: three
    // entries of height 20 with spacing 5 make 75.
    Size.Y += E.Y + EntrySpacing;
  }
  return Size;
}

void UListView::ArrangeChildren(const FGeometry& MyGeometry) { ArrangeEntries(MyGeometry); }

void UListView::ArrangeEntries(const FGeometry& MyGeometry) {
  const float Max = std::max(0.f, static_cast<float>(ComputeDesiredSize(static_cast<float>(MyGeometry.Size.X)).Y - MyGeometry.Size.Y));
  // Content 300 high in a view of 200 allows an offset of at most 100, so 140 becomes 100. Max is
  // never negative, so content that fits is drawn from the top.
  ScrollOffset = std::min(ScrollOffset, Max);
  double Y = MyGeometry.Position.Y - ScrollOffset;
  for (const TObjectPtr<UUserWidget>& Entry : EntryWidgets) {
    if (!Entry) continue;
    const double H = Entry->GetDesiredSize(static_cast<float>(MyGeometry.Size.X)).Y;
    FGeometry G{FVector2D(MyGeometry.Position.X, Y), FVector2D(MyGeometry.Size.X, H)};
    // Entries wholly outside the list paint nothing.
    if (Y + H <= MyGeometry.Position.Y || Y >= MyGeometry.Position.Y + MyGeometry.Size.Y) G.Size = FVector2D(0.0, 0.0);
    Entry->Arrange(G);
    // Advances by the full height even when the entry was given zero size, so the entries after it
    // keep their places.
    Y += H + EntrySpacing;
  }
}

FVector2D UTileView::ComputeDesiredSize(float AvailableWidth) const {
  const int32 Count = Num(EntryWidgets);
  // An unbounded width puts all tiles in one row. The minimum of 1 keeps the row division valid
  // when the space is narrower than a tile.
  const int32 PerRow = std::isfinite(AvailableWidth) && EntryWidth > 0.f
                           ? std::max(1, static_cast<int32>(AvailableWidth / EntryWidth))
                           : std::max(1, Count);
  // Rounds up so a partly filled row counts: 7 tiles at 2 per row need 4 rows.
  const int32 Rows = Count == 0 ? 0 : (Count + PerRow - 1) / PerRow;
  return FVector2D(std::min(Count, PerRow) * EntryWidth, Rows * EntryHeight);
}

void UTileView::ArrangeEntries(const FGeometry& MyGeometry) {
  const int32 PerRow = EntryWidth > 0.f ? std::max(1, static_cast<int32>(MyGeometry.Size.X / EntryWidth)) : 1;
  for (int32 I = 0; I < Num(EntryWidgets); ++I) {
    UUserWidget* Entry = EntryWidgets[static_cast<std::size_t>(I)].Get();
    if (!Entry) continue;
    // The index gives the cell: with 2 per row, tile 5 goes to column 1, row 2. A null entry
    // leaves its cell empty, whereas the vertical list closes the gap.
    const double X = MyGeometry.Position.X + (I % PerRow) * EntryWidth;
    const double Y = MyGeometry.Position.Y + (I / PerRow) * EntryHeight - ScrollOffset;
    FGeometry G{FVector2D(X, Y), FVector2D(EntryWidth, EntryHeight)};
    if (Y + EntryHeight <= MyGeometry.Position.Y || Y >= MyGeometry.Position.Y + MyGeometry.Size.Y) G.Size = FVector2D(0.0, 0.0);
    Entry->Arrange(G);
  }
}
