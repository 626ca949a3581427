#pragma once
// A widget placed in the world (name plates, markers): it keeps an absolute rotation, and once
// playing it casts no shadow, generates no overlaps and has no collision.

#include "UI/WidgetComponent.h"

class UKestruneBillboardWidgetComponent : public UWidgetComponent {
  QD_CLASS(UKestruneBillboardWidgetComponent, UWidgetComponent)
  UKestruneBillboardWidgetComponent();
  void BeginPlay() override;
};
