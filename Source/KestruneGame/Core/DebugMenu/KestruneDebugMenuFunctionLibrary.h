#pragma once
// Builders with which debug-menu sources fill their FDebugData, and their registration with the
// world's game instance.

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "Object/Object.h"
#include "Object/ScriptInterface.h"

class UKestruneDebugMenuFunctionLibrary : public UObject {
  QD_CLASS(UKestruneDebugMenuFunctionLibrary, UObject)

  // Each button builder appends to InDebugData.DebugButtons with Id = its index there and
  // returns a copy of the appended entry.
  static FDebugButtonData AddButtonAsVoid(FDebugData& InDebugData, const FText& ButtonName);
  static FDebugButtonData AddButtonAsToggle(FDebugData& InDebugData, const FText& InText, bool StartValue);
  static FDebugButtonData AddButtonAsInt(FDebugData& InDebugData, const FText& InText);
  static FDebugButtonData AddButtonAsFloat(FDebugData& InDebugData, const FText& InText);
  static FDebugButtonData AddButtonAsGameplayTag(FDebugData& InDebugData, const FText& InText,
                                                 FGameplayTag InTagCategory);
  // Appends to the last text block, making an untitled one when there is none.
  static void AddParagraph(FDebugData& InDebugData, const FText& InParagraph);
  static void AddTitleWithParagraph(FDebugData& InDebugData, const FTitleWithParagraph& InTitleWithParagraph);
  static FTitleWithParagraph GetTitleWithParagraph(const FText& InOptionalTitleText);
  static FText SanitizeFloatToText(float InFloat, int32 InMinFractionalUnits);

  // Quietly nothing unless the object, its world and the game instance's subsystem are valid.
  static void AddDebugContext(TScriptInterface<IKestruneDebugMenu> DebugMenu, const UObject* WorldContextObject);
  static void RemoveDebugContext(TScriptInterface<IKestruneDebugMenu> DebugMenu, const UObject* WorldContextObject);
};

// The engine's sanitised float text: "%f" with trailing zeros trimmed down to at least
// MinFractionalDigits digits (0 also drops the point).
FString KestruneSanitizeFloat(double Value, int32 MinFractionalDigits);
