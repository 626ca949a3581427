#pragma once
// FUserWidgetPool: user widgets made by a holder (a layer container) and kept for reuse. A widget
// the holder releases waits, inactive, for the next request of its exact class for the same
// player, so a screen opened again is the same object, constructed and activated again; a
// widget taken elsewhere meanwhile (into a panel, a layer or the viewport) is not handed out.
// ResetPool forgets every widget.

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"

class FReferenceCollector;
class ULocalPlayer;
class UUserWidget;

class FUserWidgetPool {
 public:
  // An inactive widget of the class for the player, or a new one made for Owner (the player,
  // or the holder's outer without one). None for a class that is not a user widget class.
  UUserWidget* GetOrCreateInstance(UClass* WidgetClass, UObject* Owner, ULocalPlayer* Player);
  // Back to the inactive widgets; false for a widget this pool did not hand out.
  bool Release(UUserWidget* Widget);
  void ReleaseAll();
  // Forgets every widget, active and inactive.
  void ResetPool();

  const TArray<TObjectPtr<UUserWidget>>& GetActiveWidgets() const { return ActiveWidgets; }
  int32 GetNumInactiveWidgets() const { return Num(InactiveWidgets); }
  bool IsEmpty() const { return ActiveWidgets.empty() && InactiveWidgets.empty(); }
  void AddReferencedObjects(FReferenceCollector& Collector);

 private:
  TArray<TObjectPtr<UUserWidget>> ActiveWidgets;
  TArray<TObjectPtr<UUserWidget>> InactiveWidgets;
};
