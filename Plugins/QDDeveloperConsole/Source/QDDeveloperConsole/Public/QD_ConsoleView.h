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
#include "UI/Button.h"
#include "UI/EditableText.h"
#include "UI/MenuAnchor.h"
#include "UI/SlateTypes.h"
#include "UI/WrapBox.h"
#include "UI/PanelWidget.h"
#include "UI/UserWidget.h"

class UQD_ConsoleSubsystem;
class UQD_ConsoleStateWidget;
class UQD_ConsoleView;
class UCheckBox;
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
  // The untyped rest of the highlighted suggestion, shown after the caret; empty unless the
  // line has focus, the caret ends the line and its token, and nothing is pending or selected.
  FString GetCompletionText() const;

  UQD_ConsoleSubsystem* Console = nullptr;
  // Set when the view handled a shortcut, so that its key's character is not typed.
  bool bSuppressNextCharacter = false;
  bool bNeedsTextSync = true;

 private:
  void HandleTextChanged(const FText& Text);
  void ReportChange();

 protected:
  void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const override;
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

// Where a command runs, as an 18 x 18 pictogram: a server (two racks), the local machine (a
// screen on a stand), or unknown (three dots).
class UQD_ConsoleRouteIcon : public UWidget {
  QD_CLASS(UQD_ConsoleRouteIcon, UWidget)
  enum class ERoute : uint8 { Unknown = 0, Server = 1, Local = 2 };
  // Server when Destination starts with "Server", local with "Local" (either case).
  void SetRoute(const FString& Destination, const FLinearColor& InColor);
  ERoute GetRoute() const { return Route; }
  struct FRect {
    float X, Y, Width, Height;
  };
  // The pictogram's rectangles relative to its origin.
  static TArray<FRect> GetPictogram(ERoute Route);
  FLinearColor Color = FLinearColor::White;

 protected:
  FVector2D ComputeDesiredSize(float) const override { return FVector2D(18.0, 22.0); }
  void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const override;

 private:
  ERoute Route = ERoute::Unknown;
};

// The scroll bar of the suggestion or history list: its thumb shows the console's offset and
// page of that list, and a click on the track scrolls there.
class UQD_ConsoleSuggestionScroll : public UWidget {
  QD_CLASS(UQD_ConsoleSuggestionScroll, UWidget)
  UQD_ConsoleSuggestionScroll();
  // Takes the list's state from the console without scrolling it.
  void BindConsole(UQD_ConsoleSubsystem* InConsole, bool bInForHistory);
  // The user moved the bar to Fraction of the list.
  void UserScrolled(float Fraction);
  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  float GetOffsetFraction() const { return OffsetFraction; }
  float GetThumbFraction() const { return ThumbFraction; }

  UQD_ConsoleSubsystem* Console = nullptr;
  bool bForHistory = false;

 protected:
  FVector2D ComputeDesiredSize(float) const override { return FVector2D(8.0, 8.0); }
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const override;

 private:
  void ListState(int32& Count, int32& Page, int32*& Offset) const;
  float OffsetFraction = 0.f;
  float ThumbFraction = 1.f;
};

// The input line's run button: a click with Ctrl held keeps the console open.
class UQD_ConsoleExecuteButton : public UButton {
  QD_CLASS(UQD_ConsoleExecuteButton, UButton)
  bool bKeepOpenOnClick = false;

 protected:
  void HandleClicked() override;
};

// The preferences pop-up of the panel; its content lists the panel switches and the console
// shortcut. Escape closes it and gives focus back to the input line.
class UQD_ConsolePreferences : public UUserWidget {
  QD_CLASS(UQD_ConsolePreferences, UUserWidget)
  UQD_ConsolePreferences();
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  TWeakObjectPtr<UQD_ConsoleView> View;
  // The switches shown, by toggle (tests and tools).
  TMap<EQD_ConsoleUIToggle, UCheckBox*> Switches;
  UTextBlock* ShortcutText = nullptr;

 protected:
  void BuildWidgetTree() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;
};

class UQD_ConsoleView : public UUserWidget {
  QD_CLASS(UQD_ConsoleView, UUserWidget)
  UQD_ConsoleView();

  // ---- Preferences pop-up and toolbar ----------------------------------------------------------
  // Binds the anchor's content to CreatePreferencesContent and the button's click to
  // HandlePreferencesClicked; either may be null.
  void BindPreferences(UMenuAnchor* Anchor, UButton* Button);
  UWidget* CreatePreferencesContent();
  void HandlePreferencesClicked();
  bool IsPreferencesOpen() const { return Preferences && Preferences->IsOpen(); }
  // Wraps the toolbar at Width, pushes what follows AlignmentGap to the right edge, and returns
  // the height wrapping added.
  static float LayoutToolbar(UWrapBox* Toolbar, USpacer* AlignmentGap, float Width);
  UMenuAnchor* Preferences = nullptr;
  UWrapBox* Toolbar = nullptr;
  USpacer* ToolbarGap = nullptr;
  UButton* PreferencesButton = nullptr;

  // ---- Utilities for the layout --------------------------------------------------------------
  static TArray<FQD_ConsoleCommonCommand> GetCommonCommands() { return GetCommonCommandTable(); }
  static FString GetCommonShortcut(FName Id);
  static FString GetFavouriteShortcut(int32 SlotIndex);
  static FString GetUIToggleLabel(EQD_ConsoleUIToggle Toggle);
  static FString GetUIToggleShortcut(EQD_ConsoleUIToggle Toggle);
  static FLinearColor GetOutputColor(EQD_ConsoleOutputLevel Level);
  // 64 x 64 white-tinted icon of the plug-in's "Resources/Icons": "Tarnwick.png" for Project,
  // "Unreal.png" otherwise. Built once.
  static const FSlateBrush& GetOriginBrush(EQD_ConsoleOrigin Origin);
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
  UQD_ConsoleRouteIcon* InputRoute = nullptr;
  UQD_ConsoleExecuteButton* ExecuteButton = nullptr;
  // The suggestion list beside its scroll bar.
  UVerticalBox* SuggestionRows = nullptr;
  UQD_ConsoleSuggestionScroll* SuggestionScroll = nullptr;
  // The side panels, shown by their switches: common commands, favourites, groups, history.
  USizeBox* SideColumn = nullptr;
  UVerticalBox* CommonRows = nullptr;
  UVerticalBox* FavouriteRows = nullptr;
  UVerticalBox* GroupRows = nullptr;
  UVerticalBox* HistoryRows = nullptr;
  UQD_ConsoleSuggestionScroll* HistoryScroll = nullptr;

  // Rows the lists show at most.
  static constexpr int32 MaxSuggestionRows = 8;
  static constexpr int32 MaxHistoryRows = 10;
  static constexpr float SideColumnWidth = 320.f;

  // Output rows shown at most.
  static constexpr int32 MaxOutputRows = 14;
  // The state summary is read again at most this often while the panel is open.
  static constexpr double StateRefreshSeconds = 0.5;

 protected:
  void BuildWidgetTree() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

 public:
  bool IsFocusCheckPending() const { return PendingFocusCheck.IsValid(); }
  void ReleaseSlateResources(bool bReleaseChildren) override;

 protected:

 private:
  void RefreshOutput();
  void RefreshSuggestions();
  void RefreshSidePanels();
  void RunFromPanel(const FString& Command);
  // Focus left the panel: the auto-close check runs on the next tick of the engine ticker.
  void OnRemovedFromFocusPath();
  void CheckFocusLost();
  FDelegateHandle PendingFocusCheck;
  bool bHadFocusInside = false;
  TOptional<int32> ShownLogRevision;
  TOptional<FString> ShownSuggestions;
  TOptional<FString> ShownSidePanels;
  // Lines of the rows shown, so that a click runs or recalls the line its row showed.
  TMap<const UWidget*, FString> RowCommands;
  TOptional<double> LastStateRead;
};

// Stand-ins of the script classes the console opens.
class UDeveloperConsoleView : public UQD_ConsoleView {
  QD_CLASS(UDeveloperConsoleView, UQD_ConsoleView)
};
class UDeveloperConsoleInputLayer : public UQD_ConsoleInputLayer {
  QD_CLASS(UDeveloperConsoleInputLayer, UQD_ConsoleInputLayer)
};
