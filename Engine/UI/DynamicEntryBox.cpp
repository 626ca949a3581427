/*
 * Moves entry widgets between the box's children and a pool of spare ones. CreateEntry takes from
 * the pool before making a widget, and Reset fills the pool or empties it.
 */
#include "UI/DynamicEntryBox.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/UserWidget.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UDynamicEntryBox, QDUI) {}

void UDynamicEntryBox::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Pooled entries are no longer children, so this reference is what keeps them from garbage
  // collection.
  Collector.AddReferencedObjects(Pool);
}

UUserWidget* UDynamicEntryBox::CreateEntry(UClass* EntryClass) {
  if (!EntryClass || !EntryClass->IsChildOf(UUserWidget::StaticClass())) return nullptr;
  UUserWidget* Entry = nullptr;
  auto Pooled = std::find_if(Pool.begin(), Pool.end(), [EntryClass](const TObjectPtr<UUserWidget>& W) {
    // The class must match exactly; a pooled subclass is not reused for its parent class.
    return IsValid(W.Get()) && W->GetClass() == EntryClass;
  });
  if (Pooled != Pool.end()) {
    Entry = Pooled->Get();
    Pool.erase(Pooled);
  } else {
    UUserWidget* Owner = GetOwningUserWidget();
    ULocalPlayer* Player = Owner ? Owner->GetOwningLocalPlayer() : GetOwningLocalPlayer();
    // The player is preferred as the owner; the box itself stands in when there is none.
    Entry = ::CreateWidget(Player ? static_cast<UObject*>(Player) : static_cast<UObject*>(this), EntryClass);
  }
  if (Entry) AddChild(Entry);
  return Entry;
}

void UDynamicEntryBox::Reset(bool bDeleteWidgets) { Reset({}, bDeleteWidgets); }

void UDynamicEntryBox::Reset(const std::function<void(UUserWidget&)>& BeforeRemove, bool bDeleteWidgets) {
  // GetAllEntries returns its own array, so removing children does not disturb the loop.
  // BeforeRemove sees each entry while it is still in the box.
  for (UUserWidget* Entry : GetAllEntries()) {
    if (BeforeRemove) BeforeRemove(*Entry);
    RemoveChild(Entry);
    if (bDeleteWidgets) {
      Entry->MarkAsGarbage();
    } else {
      Pool.emplace_back(Entry);
    }
  }
  // Also lets go of entries pooled by earlier resets.
  if (bDeleteWidgets) Pool.clear();
}

TArray<UUserWidget*> UDynamicEntryBox::GetAllEntries() const {
  TArray<UUserWidget*> Entries;
  for (UWidget* Child : GetAllChildren()) {
    if (auto* Entry = Cast<UUserWidget>(Child)) Entries.push_back(Entry);
  }
  return Entries;
}
