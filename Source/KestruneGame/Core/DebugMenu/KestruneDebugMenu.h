#pragma once
// The contract between debug-menu sources and the debug menu: the records a source returns
// and the interface it implements. Sources register with UKestruneDebugMenuSubsystem.

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Object/Class.h"
#include "Tags/GameplayTag.h"

struct FDebugButtonData {
  QD_STRUCT(FDebugButtonData)
  FText ButtonName;
  FGameplayTag TagValue;
  FGameplayTag TagCategory;
  float FValue = -1.f;
  int32 Id = -1;
  int32 IValue = -1;
  // Defaults to on, so a button that is not a toggle always reads as on.
  bool bValue = true;
  bool bIsVoid = false;
  bool bIsGameplayTag = false;
  bool bIsFloat = false;
  bool bIsInt = false;
  bool bIsToggle = false;
  bool bIsPerformance = false;
};

struct FTitleWithParagraph {
  QD_STRUCT(FTitleWithParagraph)
  FText Title;
  TArray<FText> Paragraphs;
  // Carried with the block but never shown by the menu.
  TArray<FDebugButtonData> CheatButtons;
};

// A grouped toggle of the performance source with its live text. The text is unset when there
// is nothing new to show, which differs from an empty text.
struct FPerformanceButtonData {
  FDebugButtonData Button;
  TOptional<FText> PerformanceText;
};

struct FDebugData {
  QD_STRUCT(FDebugData)
  // Also pairs a panel with its system button.
  FText Headline;
  TArray<FTitleWithParagraph> TitlesWithParagraphs;
  TArray<FDebugButtonData> DebugButtons;
  TMap<FName, TArray<FPerformanceButtonData>> PerformanceButtons;
};

class UKestruneDebugMenu : public UInterface {
  QD_CLASS(UKestruneDebugMenu, UInterface)
};

class IKestruneDebugMenu {
 public:
  virtual ~IKestruneDebugMenu() = default;
  // Asked when a panel is built and at every refresh of an open menu: keep it cheap.
  virtual FDebugData GetDebugData() = 0;
  // Button is the record as the widget holds it after the press (toggle flipped, value taken).
  virtual void OnDebugButtonClicked(const FDebugButtonData& Button) = 0;
};
