#pragma once
// A component that shows a line of text in the world, as records: the text, its horizontal
// alignment and its size in world units. Visibility is the scene component's.

#include "Core/Text.h"
#include "Render/RenderComponent.h"

enum class EHorizTextAligment : uint8 { EHTA_Left = 0, EHTA_Center = 1, EHTA_Right = 2 };
QD_DECLARE_ENUM(EHorizTextAligment)

class UTextRenderComponent : public URenderedSceneComponent {
  QD_CLASS(UTextRenderComponent, URenderedSceneComponent)

  void SetText(const FText& Value);
  void SetHorizontalAlignment(EHorizTextAligment Value);
  void SetWorldSize(float Value);

  FText Text;
  EHorizTextAligment HorizontalAlignment = EHorizTextAligment::EHTA_Left;
  float WorldSize = 26.f;
};
