#pragma once
// UCommonAnimatedSwitcher: shows one of its children by index; a switch may ask for a
// transition (recorded for the picture; the change itself is immediate). Tab lists link one to
// show each tab's content.

#include "Object/Delegates.h"
#include "UI/PanelWidget.h"

DECLARE_MULTICAST_DELEGATE_OneParam(FOnActiveIndexChanged, int32);

class UCommonAnimatedSwitcher : public UPanelWidget {
  QD_CLASS(UCommonAnimatedSwitcher, UPanelWidget)

  int32 GetActiveWidgetIndex() const { return ActiveWidgetIndex; }
  UWidget* GetActiveWidget() const { return GetChildAt(ActiveWidgetIndex); }
  // Out of range: nothing changes.
  void SetActiveWidgetIndex(int32 Index, bool bInstant = true);
  void SetActiveWidget(UWidget* Widget, bool bInstant = true);
  bool HasWidget(const UWidget* Widget) const;
  bool WasLastSwitchTransitioned() const { return bLastSwitchTransitioned; }
  FOnActiveIndexChanged OnActiveWidgetIndexChanged;

  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;

 protected:
  UClass* GetSlotClass() const override { return UOverlaySlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;

 private:
  int32 ActiveWidgetIndex = 0;
  bool bLastSwitchTransitioned = false;
};
