/*
 * Keeps one record per local player, tying the player to its root layout and to whether that
 * layout is on the viewport. Adding a player creates the record or puts an existing layout back;
 * removing one takes the layout off the screen but keeps the record; destroying one does the
 * removal and then erases the record. Players are held weakly, while the layouts are reported to
 * the collector and so live as long as their records.
 */
#include "UI/GameUIPolicy.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/GameUIManagerSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PrimaryGameLayout.h"
#include "World/LocalPlayer.h"

DEFINE_LOG_CATEGORY_STATIC(LogCommonGameUIPolicy, Log, All)

QD_IMPLEMENT_CLASS(UGameUIPolicy, CommonGame) {}

UGameUIPolicy::UGameUIPolicy() : LayoutClass(UPrimaryGameLayout::StaticClass()) {}

void UGameUIPolicy::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const FRootViewportLayoutInfo& Info : RootViewportLayouts) Collector.AddReferencedObject(Info.RootLayout);
}

UGameUIPolicy* UGameUIPolicy::GetGameUIPolicy(const UObject* WorldContextObject) {
  UGameUIManagerSubsystem* Manager = UGameUIManagerSubsystem::Get(WorldContextObject);
  return Manager ? Manager->GetCurrentUIPolicy() : nullptr;
}

UPrimaryGameLayout* UGameUIPolicy::GetRootLayout(const ULocalPlayer* LocalPlayer) const {
  for (const FRootViewportLayoutInfo& Info : RootViewportLayouts) {
    // The null check matters: a record whose player has gone also yields null, and would otherwise
    // match a null argument.
    if (LocalPlayer && Info.LocalPlayer.Get() == LocalPlayer) return Info.RootLayout.Get();
  }
  return nullptr;
}

void UGameUIPolicy::CreateLayoutWidget(ULocalPlayer* LocalPlayer) {
  UClass* Class = LayoutClass.LoadSynchronous();
  // An unset class, or one that fails to load, falls back to the base layout.
  if (!Class) Class = UPrimaryGameLayout::StaticClass();
  UPrimaryGameLayout* Layout = CreateWidget<UPrimaryGameLayout>(LocalPlayer, Class,
                                                                FName(*FString::Printf("PrimaryGameLayout_%d", LocalPlayer->GetControllerId())));
  if (!Layout) {
    UE_LOG(LogCommonGameUIPolicy, Error, "Could not create the root layout of class %s.", *GetNameSafe(Class));
    return;
  }
  // The record is stored before the viewport is touched, so OnRootLayoutAddedToViewport can
  // already find the layout through GetRootLayout. Without a viewport the flag stays false, and a
  // later NotifyPlayerAdded tries again.
  RootViewportLayouts.push_back({LocalPlayer, Layout, false});
  FRootViewportLayoutInfo& Info = RootViewportLayouts.back();
  if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(LocalPlayer)) {
    Viewport->AddWidgetForPlayer(Layout, LocalPlayer, LayoutZOrder);
    Info.bAddedToViewport = true;
    OnRootLayoutAddedToViewport(LocalPlayer, Layout);
  }
}

void UGameUIPolicy::NotifyPlayerAdded(ULocalPlayer* LocalPlayer) {
  if (!IsValid(LocalPlayer)) return;
  for (FRootViewportLayoutInfo& Info : RootViewportLayouts) {
    if (Info.LocalPlayer.Get() != LocalPlayer) continue;
    // A player added again gets its layout back on the screen.
    if (!Info.bAddedToViewport && Info.RootLayout) {
      if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(LocalPlayer)) {
        Viewport->AddWidgetForPlayer(Info.RootLayout.Get(), LocalPlayer, LayoutZOrder);
        Info.bAddedToViewport = true;
        OnRootLayoutAddedToViewport(LocalPlayer, Info.RootLayout.Get());
      }
    }
    // A known player ends here whether or not its layout was shown, so it never gets a second one.
    return;
  }
  CreateLayoutWidget(LocalPlayer);
}

void UGameUIPolicy::NotifyPlayerRemoved(ULocalPlayer* LocalPlayer) {
  for (FRootViewportLayoutInfo& Info : RootViewportLayouts) {
    // Get(true) also matches a player already marked for destruction, which a plain Get would
    // miss.
    if (Info.LocalPlayer.Get(true) != LocalPlayer || !Info.bAddedToViewport || !Info.RootLayout) continue;
    // The viewport is looked up from the layout, not the player, since LocalPlayer may be null or
    // on its way out.
    if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(Info.RootLayout.Get())) {
      Viewport->RemoveWidget(Info.RootLayout.Get());
    }
    Info.bAddedToViewport = false;
    OnRootLayoutRemovedFromViewport(LocalPlayer, Info.RootLayout.Get());
  }
}

void UGameUIPolicy::NotifyPlayerDestroyed(ULocalPlayer* LocalPlayer) {
  // Removal must come before the erase, as it needs the record to find the layout and take it off
  // the viewport.
  NotifyPlayerRemoved(LocalPlayer);
  std::erase_if(RootViewportLayouts, [LocalPlayer](const FRootViewportLayoutInfo& Info) {
    return !Info.LocalPlayer.IsValid() || Info.LocalPlayer.Get(true) == LocalPlayer;
  });
}
