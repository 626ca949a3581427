#pragma once
// The UI policy: makes one root layout (UPrimaryGameLayout or the class it names) per local
// player and puts it on the viewport; the UI manager tells it when players come and go.

#include "Core/CoreMinimal.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"

class ULocalPlayer;
class UPrimaryGameLayout;

struct FRootViewportLayoutInfo {
  TWeakObjectPtr<ULocalPlayer> LocalPlayer;
  TObjectPtr<UPrimaryGameLayout> RootLayout;
  bool bAddedToViewport = false;
};

class UGameUIPolicy : public UObject {
  QD_CLASS(UGameUIPolicy, UObject)
  UGameUIPolicy();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static UGameUIPolicy* GetGameUIPolicy(const UObject* WorldContextObject);
  UPrimaryGameLayout* GetRootLayout(const ULocalPlayer* LocalPlayer) const;

  void NotifyPlayerAdded(ULocalPlayer* LocalPlayer);
  void NotifyPlayerRemoved(ULocalPlayer* LocalPlayer);
  void NotifyPlayerDestroyed(ULocalPlayer* LocalPlayer);
  const TArray<FRootViewportLayoutInfo>& GetRootViewportLayouts() const { return RootViewportLayouts; }

  // The layout class made for each player; none or a class that is not a layout gives the default.
  TSoftClassPtr<UPrimaryGameLayout> LayoutClass;
  // Layouts sit over ordinary viewport widgets and under the loading screen.
  int32 LayoutZOrder = 1000;

 protected:
  virtual void OnRootLayoutAddedToViewport(ULocalPlayer* LocalPlayer, UPrimaryGameLayout* Layout) {}
  virtual void OnRootLayoutRemovedFromViewport(ULocalPlayer* LocalPlayer, UPrimaryGameLayout* Layout) {}

 private:
  void CreateLayoutWidget(ULocalPlayer* LocalPlayer);
  TArray<FRootViewportLayoutInfo> RootViewportLayouts;
};
