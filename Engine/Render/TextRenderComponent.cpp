/*
 * Registers the text component and its alignment enum with reflection, and gives it setters that
 * store a value and then mark the render state dirty; assigning a field directly skips that mark.
 */
#include "Render/TextRenderComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EHorizTextAligment, Engine) {
  E.Value("EHTA_Left", 0);
  E.Value("EHTA_Center", 1);
  E.Value("EHTA_Right", 2);
}

QD_IMPLEMENT_CLASS(UTextRenderComponent, Engine) {
  QD_PROPERTY(R, Text, CPF_Edit);
  QD_PROPERTY(R, HorizontalAlignment, CPF_Edit);
  QD_PROPERTY(R, WorldSize, CPF_Edit);
}

void UTextRenderComponent::SetText(const FText& Value) {
  Text = Value;
  MarkRenderStateDirty();
}

void UTextRenderComponent::SetHorizontalAlignment(EHorizTextAligment Value) {
  HorizontalAlignment = Value;
  MarkRenderStateDirty();
}

void UTextRenderComponent::SetWorldSize(float Value) {
  WorldSize = Value;
  MarkRenderStateDirty();
}
