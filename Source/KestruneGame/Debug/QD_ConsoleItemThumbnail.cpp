/*
 * Picks the icon for the selected option and drops work begun for the one before it. SetOption
 * shows the option's own icon or starts a one-shot ticker; the ticker calls StartLoad, whose
 * completion reaches OnItemLoaded. CurrentPath ties these steps together, since a loaded item
 * counts only while its path is still the current one. The callbacks hold weak pointers, so a
 * pending step does not keep the widget alive.
 */
#include "KestruneGame/Debug/QD_ConsoleItemThumbnail.h"

#include "Framework/AssetManager.h"
#include "Framework/StreamableManager.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/Reflection.h"
#include "World/Ticker.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleItemThumbnail, KestruneGame) {}

void UQD_ConsoleItemThumbnail::SetOption(const FQD_ConsoleOption& Option) {
  if (Option.AssetPath == CurrentPath) {
    // The item's icon is shown or on its way unless the option brings its own.
    if (CurrentPath.IsNull() || !Option.Icon.IsNull()) SetPreview(Option.Icon);
    return;
  }
  CancelPendingWork();
  CurrentPath = Option.AssetPath;
  SetPreview(Option.Icon);
  if (CurrentPath.IsNull() || !Option.Icon.IsNull()) return;
  TWeakObjectPtr<UQD_ConsoleItemThumbnail> Weak(this);
  const FSoftObjectPath Path = CurrentPath;
  StartHandle = FTSTicker::GetCoreTicker().AddTicker("ConsoleItemThumbnail", LoadDelaySeconds, [Weak, Path](float) {
    if (UQD_ConsoleItemThumbnail* Thumbnail = Weak.Get()) {
      // The ticker ends itself by returning false, so its handle is dropped before the load
      // begins.
      Thumbnail->StartHandle.Reset();
      Thumbnail->StartLoad(Path);
    }
    return false;
  });
}

void UQD_ConsoleItemThumbnail::StartLoad(const FSoftObjectPath& Path) {
  if (Path.IsNull()) return;
  TWeakObjectPtr<UQD_ConsoleItemThumbnail> Weak(this);
  LoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Path, FStreamableDelegate::CreateWeakLambda(this, [Weak, Path] {
        if (UQD_ConsoleItemThumbnail* Thumbnail = Weak.Get()) Thumbnail->OnItemLoaded(Path);
      }));
}

void UQD_ConsoleItemThumbnail::OnItemLoaded(const FSoftObjectPath& Path) {
  if (!(Path == CurrentPath)) return;
  // The path names a class, so the fragments are read from its default object. A class of another
  // kind leaves the preview as SetOption set it.
  const auto* Class = Cast<UClass>(Path.ResolveObject());
  const UObject* Defaults = Class ? Class->GetDefaultObject() : nullptr;
  const auto* Item = Cast<UQD_InventoryItemDefinition>(Defaults);
  if (!Item) return;
  if (const auto* Appearance = Item->FindFragmentByClass<UQD_InventoryFragment_WidgetAppearance>()) {
    SetPreview(Appearance->Icon);
  }
}

void UQD_ConsoleItemThumbnail::CancelPendingWork() {
  if (StartHandle.IsValid()) {
    FTSTicker::GetCoreTicker().RemoveTicker(StartHandle);
    StartHandle.Reset();
  }
  if (LoadHandle) {
    LoadHandle->CancelHandle();
    LoadHandle.reset();
  }
}

void UQD_ConsoleItemThumbnail::ReleaseSlateResources(bool bReleaseChildren) {
  CancelPendingWork();
  // Clearing the path makes the same option start afresh when it is set again, instead of taking
  // the unchanged-path return.
  CurrentPath = FSoftObjectPath();
  Super::ReleaseSlateResources(bReleaseChildren);
}

void UQD_ConsoleItemThumbnail::BeginDestroy() {
  CancelPendingWork();
  Super::BeginDestroy();
}
