#pragma once
// UKestruneUWDebugMenuPage: the debug menu. Opening builds one data panel per registered
// source in two columns (left, right, left, …) with a system button each that shows or
// collapses the panel; while open, every panel's texts refresh once per UpdateIntervalTime.

#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuWidgets.h"

class UKestruneDebugMenuSubsystem;

class UKestruneUWDebugMenuPage : public UUserWidget {
  QD_CLASS(UKestruneUWDebugMenuPage, UUserWidget)
  UKestruneUWDebugMenuPage();

  void ToggleDebugMenuVisibility();
  void OnCloseButtonClicked() { ToggleDebugMenuVisibility(); }
  void OnHideAllButtonClicked();
  // At the owner's end of play: panels and system buttons go, and the page leaves the screen.
  void ClearDebugMenu();

  UKestruneUWDebugMenuDataPanel* CreateDataPanel();
  void AddSystemButton(const FText& Headline, UKestruneUWDebugMenuDataPanel* Panel);
  void RemoveDataPanel(UKestruneUWDebugMenuDataPanel* Panel);
  void HandleDebugMenuInterfaceRemoved();

  // The refresh step of one frame (the page's tick runs it).
  void AdvanceRefresh(float DeltaTime);

  UVerticalBox* LeftVerticalBox = nullptr;
  UVerticalBox* RightVerticalBox = nullptr;
  UVerticalBox* SystemButtonVerticalBox = nullptr;
  UButton* CloseButton = nullptr;
  UButton* HideAllButton = nullptr;
  TArray<UKestruneUWDebugMenuDataPanel*> DebugMenuDataPanels;
  UClass* DebugMenuDataPanelClass = nullptr;
  UClass* ButtonObjectClass = nullptr;
  TArray<UKestruneUWDebugSystemButton*> DebugSystemButtons;
  TWeakObjectPtr<UKestruneDebugMenuSubsystem> DebugMenuSubsystem;
  float UpdateIntervalTime = 0.5f;
  float TimeSinceUpdate = 0.f;
  bool bPlaceNextPanelRight = false;

  // System buttons per row.
  static constexpr int32 SystemButtonsPerRow = 8;

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

 private:
  bool IsShown() const;
  void ClearColumns();
};
