#pragma once
// Styles of common UI buttons and texts as classes whose defaults are the style: a text style
// (font, colour, shadow) and a button style naming the text style of each button state.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "UI/SlateTypes.h"

class UCommonTextStyle : public UObject {
  QD_CLASS(UCommonTextStyle, UObject)
  FSlateFontInfo Font;
  FLinearColor Color = FLinearColor::White;
  FVector2D ShadowOffset = FVector2D(0.0, 0.0);
};

class UCommonButtonStyle : public UObject {
  QD_CLASS(UCommonButtonStyle, UObject)
  TSubclassOf<UCommonTextStyle> NormalTextStyle;
  TSubclassOf<UCommonTextStyle> NormalHoveredTextStyle;
  TSubclassOf<UCommonTextStyle> SelectedTextStyle;
  TSubclassOf<UCommonTextStyle> SelectedHoveredTextStyle;
  TSubclassOf<UCommonTextStyle> DisabledTextStyle;
};
