#pragma once
// The developer console's panel: the view (output, state summary, hint and input line), the
// input line widget, the resize and reorder grips, and the common-command table. The view and
// input layer the console opens are the classes "/Script/Angelscript.DeveloperConsoleView" and
// "/Script/Angelscript.DeveloperConsoleInputLayer"; the native stand-ins below lay the panel out.

#include "Core/CoreMinimal.h"
#include "Input/InputCoreTypes.h"
#include "QD_ConsoleEditorSettings.h"
#include "QD_ConsoleInputLayer.h"
#include "QD_ConsolePersistence.h"
#include "QD_ConsoleTypes.h"
#include "UI/EditableText.h"
#include "UI/PanelWidget.h"
#include "UI/UserWidget.h"

class UQD_ConsoleSubsystem;
class UQD_ConsoleStateWidget;
class UQD_ConsoleView;
class URichTextBlock;
class UTextBlock;

struct FQD_ConsoleCommonCommand {
  QD_STRUCT(FQD_ConsoleCommonCommand)
  FName Id;
  FString Label;
  // Runs exactly as if typed.
  FString Command;
  FKey DefaultKey;
};

// The built-in common commands, built once per process.
const TArray<FQD_ConsoleCommonCommand>& GetCommonCommandTable();

// The single-line command input. The console owns the text: typing reports to it, and it pushes
// every change it makes back here.
class UQD_ConsoleInput : public UEditableText {
  QD_CLASS(UQD_ConsoleInput, UEditableText)
  UQD_ConsoleInput();

  void BindConsole(UQD_ConsoleSubsystem* InConsole);
  // The console's push: text and caret, without a change report.
  void SetTextFromConsole(const FString& Text, int32 Caret);

  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) override;

  UQD_ConsoleSubsystem* Console = nullptr;
  // Set when the view handled a shortcut, so that its key's character is not typed.
  bool bSuppressNextCharacter = false;
  bool bNeedsTextSync = true;

 private:
  void HandleTextChanged(const FText& Text);
  void ReportChange();
};

// The panel height grip: dragging up makes the panel taller, within 160..1600.
class UQD_ConsoleResizeGrip : public UBorder {
  QD_CLASS(UQD_ConsoleResizeGrip, UBorder)
  UQD_ConsoleResizeGrip();
  void BindConsole(UQD_ConsoleSubsystem* InConsole) { Console = InConsole; }

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  // The pointer at ScreenY while the grip is held: the panel follows it.
  void DragTo(double ScreenY);
  bool IsDragging() const { return bCaptured; }

  UQD_ConsoleSubsystem* Console = nullptr;

 private:
  bool bCaptured = false;
  double StartY = 0.0;
  float StartHeight = 0.f;
};

// The grip of a reorderable row. A drop from another row of the same list is kept pending until
// the script takes it.
class UQD_ConsoleReorderGrip : public UWidget {
  QD_CLASS(UQD_ConsoleReorderGrip, UWidget)
  void SetRow(FName InList, TOptional<int32> InIndex, const FString& InLabel);
  // A drag of another grip's row arriving here; true when taken.
  bool AcceptDrop(const UQD_ConsoleReorderGrip& Source);
  // The dragged row's index when it still holds the label it was dragged with, else -1. Clears
  // the pending drop.
  int32 TakeDrop(const TArray<FString>& Rows);

  FName List;
  TOptional<int32> Index;
  FString Label;

 private:
  struct FPendingDrop {
    int32 Index = 0;
    FString Label;
  };
  TOptional<FPendingDrop> PendingDrop;
};

class UQD_ConsoleView : public UUserWidget {
  QD_CLASS(UQD_ConsoleView, UUserWidget)
  UQD_ConsoleView();

  // ---- Utilities for the layout --------------------------------------------------------------
  static TArray<FQD_ConsoleCommonCommand> GetCommonCommands() { return GetCommonCommandTable(); }
  static FString GetCommonShortcut(FName Id);
  static FString GetFavouriteShortcut(int32 SlotIndex);
  static FString GetUIToggleLabel(EQD_ConsoleUIToggle Toggle);
  static FString GetUIToggleShortcut(EQD_ConsoleUIToggle Toggle);
  static FLinearColor GetOutputColor(EQD_ConsoleOutputLevel Level);
  static FQD_ConsoleOutputMessage GetRecordOutput(const FQD_ConsoleRecord& Record, int32 Offset, int32 Length);

  // ---- Keyboard routing ----------------------------------------------------------------------
  static bool IsConsoleShortcut(const FKeyEvent& Event);
  static EQD_ConsoleUIToggle MatchUIToggleShortcut(const FKeyEvent& Event);
  static bool MatchCommandShortcut(const FKeyEvent& Event, const UQD_ConsoleSubsystem* Console, FString& OutCommand);
  // The panel's look at a key before the focused widget: shortcuts and the input line's keys.
  bool PreviewKeyDown(const FKeyEvent& Event);
  // A UI toggle shortcut: flips that panel switch.
  virtual void ToggleUI(EQD_ConsoleUIToggle Toggle);

  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) override;

  // Set by the console while the panel is open.
  UQD_ConsoleSubsystem* Console = nullptr;
  UWidget* SuggestionRegion = nullptr;
  UWidget* HistoryRegion = nullptr;

  // The panel's parts.
  USizeBox* PanelBox = nullptr;
  UBorder* Background = nullptr;
  UQD_ConsoleResizeGrip* ResizeGrip = nullptr;
  UQD_ConsoleStateWidget* StateSummary = nullptr;
  UVerticalBox* OutputRows = nullptr;
  UTextBlock* HintText = nullptr;
  UQD_ConsoleInput* InputLine = nullptr;

  // Output rows shown at most.
  static constexpr int32 MaxOutputRows = 14;

 protected:
  void BuildWidgetTree() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

 private:
  void RefreshOutput();
  TOptional<int32> ShownLogRevision;
};

// Stand-ins of the script classes the console opens.
class UDeveloperConsoleView : public UQD_ConsoleView {
  QD_CLASS(UDeveloperConsoleView, UQD_ConsoleView)
};
class UDeveloperConsoleInputLayer : public UQD_ConsoleInputLayer {
  QD_CLASS(UDeveloperConsoleInputLayer, UQD_ConsoleInputLayer)
};
