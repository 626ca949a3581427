#pragma once
// A wrap box lays its children out left to right and starts a new row when the next child does
// not fit the wrap width; a spacer is an empty widget of a given size (a gap in a row).

#include "Core/CoreMinimal.h"
#include "UI/PanelWidget.h"

class UWrapBoxSlot : public UPanelSlot {
  QD_CLASS(UWrapBoxSlot, UPanelSlot)
};

class UWrapBox : public UPanelWidget {
  QD_CLASS(UWrapBox, UPanelWidget)
  UWrapBoxSlot* AddChildToWrapBox(UWidget* Content) { return static_cast<UWrapBoxSlot*>(AddChild(Content)); }
  // With an explicit wrap size rows wrap at WrapSize; otherwise at the width the box is given.
  void SetExplicitWrapSize(bool bIn) { bExplicitWrapSize = bIn; }
  void SetWrapSize(float In) { WrapSize = In; }
  float GetWrapSize() const { return WrapSize; }
  void SetInnerSlotPadding(const FVector2D& In) { InnerSlotPadding = In; }
  const FVector2D& GetInnerSlotPadding() const { return InnerSlotPadding; }
  bool bExplicitWrapSize = false;
  float WrapSize = 500.f;
  // Between children of a row (X) and between rows (Y).
  FVector2D InnerSlotPadding = FVector2D(0.0, 0.0);

 protected:
  UClass* GetSlotClass() const override { return UWrapBoxSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;

 private:
  // Each shown child's place (relative to the box) for a row width.
  TArray<FGeometry> Flow(double Width, FVector2D* OutSize) const;
};

class USpacer : public UWidget {
  QD_CLASS(USpacer, UWidget)
  USpacer();
  void SetSize(const FVector2D& In) { Size = In; }
  const FVector2D& GetSize() const { return Size; }
  FVector2D Size = FVector2D(1.0, 1.0);

 protected:
  FVector2D ComputeDesiredSize(float) const override { return Size; }
};
