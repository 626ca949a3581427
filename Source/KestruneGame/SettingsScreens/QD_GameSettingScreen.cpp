/*
 * Drives the settings screen: its page tabs, its apply and cancel actions, and the timed
 * confirmation of a new resolution or window mode. SelectPage navigates to a page and keeps the
 * tab list in step with it. RequestApply compares the display values with the confirmed pair; when
 * they differ it applies them at once and leaves HandleDisplayConfirmationResult to commit or
 * undo, with TickDisplayConfirmation answering for a silent player. The pending flag ties these
 * together, so one confirmation is settled once. CaptureDisplaySettings must run on activation and
 * after each commit, because it sets the pair that a refusal returns to.
 */
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"

#include "Framework/StringTable.h"
#include "GameSettings/GameSettingPanel.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/SettingsScreens/QD_GammaCalibrationScreen.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingListEntry_KBMInput.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingRegistry.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "KestruneGame/UI/KestruneButtonBase.h"
#include "KestruneGame/UI/KestruneUIMessaging.h"
#include "KestruneGame/UI/QD_TabListWidgetBase.h"
#include "Object/Reflection.h"
#include "UI/CommonButtonBase.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameUserSettings.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"

#include <algorithm>
#include <cmath>

// The two input actions are class defaults a developer edits in the "Game" configuration.
QD_IMPLEMENT_CLASS(UQD_GameSettingScreen, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, TopSettingsTabs);
  QD_PROPERTY(R, ApplyInputActionData, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, CancelChangesInputActionData, CPF_Config | CPF_Edit);
}

namespace {
// RequestApply reads both values before it calls ApplySettings, so they stand for what the player
// has chosen, not for what was last confirmed.
FIntPoint CurrentResolution(const UGameUserSettings& Settings) { return Settings.GetScreenResolution(); }
int32 CurrentWindowMode(const UGameUserSettings& Settings) { return static_cast<int32>(Settings.GetFullscreenMode()); }
}  // namespace

UQD_GameSettingScreen::UQD_GameSettingScreen() {
  // The rows of the game's action table; the configuration names the table.
  ApplyInputActionData.RowName = FName("SettingsApply");
  CancelChangesInputActionData.RowName = FName("SettingsCancel");
  // The class default skips the copy, as it would be its own source. In other instances the copy
  // replaces the whole action data, including the row names set just above.
  if (!HasAnyFlags(RF_ClassDefaultObject)) {
    // Only the class default reads the configuration; every screen starts from it.
    if (const auto* Defaults = GetDefault<UQD_GameSettingScreen>()) {
      ApplyInputActionData = Defaults->ApplyInputActionData;
      CancelChangesInputActionData = Defaults->CancelChangesInputActionData;
    }
  }
}

// The table id is looked up on first use and then kept. While it is still none, each call tries
// again, so a table that becomes available later is picked up without rebuilding the screen.
FText UQD_GameSettingScreen::GetSettingsText(const FString& Key) {
  if (SettingsStringTableId.IsNone()) {
    if (const UQD_LocalizationDeveloperSettings* Localization = UQD_LocalizationDeveloperSettings::Get()) {
      SettingsStringTableId = Localization->GetStringTableIdFromReferencedData(FName("Settings"));
      // Texts find the table or load it: a table referenced but not loaded yet is loaded now.
      const auto Reference = Localization->StringTableReferences.find(FName("Settings"));
      if (SettingsStringTableId.IsNone() && Reference != Localization->StringTableReferences.end() &&
          Reference->second.StringTable.LoadSynchronous()) {
        SettingsStringTableId = Localization->GetStringTableIdFromReferencedData(FName("Settings"));
      }
    }
  }
  return UStringTable::FindTableText(SettingsStringTableId, Key);
}

// The tab list starts empty; SelectPage fills it, because the tabs come from the registry's
// top-level settings.
void UQD_GameSettingScreen::AddScreenHeader(UVerticalBox& Box) {
  TopSettingsTabs = WidgetTree->ConstructWidget<UQD_TabListWidgetBase>(UQD_TabListWidgetBase::StaticClass(), FName("TopSettingsTabs"));
  Box.AddChildToVerticalBox(TopSettingsTabs);
}

// Keyboard settings get their own row widget. The panel is asked for after Super has built the
// tree, and without a panel the mapping is skipped.
void UQD_GameSettingScreen::BuildWidgetTree() {
  Super::BuildWidgetTree();
  if (UGameSettingPanel* Panel = GetSettingsPanel()) {
    Panel->SetEntryClassForSettingClass(UQD_SettingKeyboardInput::StaticClass(), UQD_GameSettingListEntry_KBMInput::StaticClass());
  }
}

// Registers both actions once and keeps their handles; OnSettingsDirtyStateChanged adds and
// removes them by these handles. The weak pointer makes a late action on a destroyed screen do
// nothing.
void UQD_GameSettingScreen::NativeOnInitialized() {
  Super::NativeOnInitialized();
  TWeakObjectPtr<UQD_GameSettingScreen> WeakThis(this);
  ApplyActionHandle = RegisterUIActionBinding(ApplyInputActionData, [WeakThis] {
    if (UQD_GameSettingScreen* Self = WeakThis.Get()) Self->RequestApply();
  });
  CancelActionHandle = RegisterUIActionBinding(CancelChangesInputActionData, [WeakThis] {
    if (UQD_GameSettingScreen* Self = WeakThis.Get()) Self->CancelChanges();
  });
}

// Apply and cancel are offered only while there are unsaved changes, so both handles have to be
// registered before the first change is reported.
void UQD_GameSettingScreen::OnSettingsDirtyStateChanged(bool bSettingsDirty) {
  if (bSettingsDirty) {
    AddActionBinding(ApplyActionHandle);
    AddActionBinding(CancelActionHandle);
  } else {
    RemoveActionBinding(ApplyActionHandle);
    RemoveActionBinding(CancelActionHandle);
  }
}

UGameSettingRegistry* UQD_GameSettingScreen::CreateRegistry() {
  auto* NewRegistry = NewObject<UQD_GameSettingRegistry>(GetTransientPackage());
  if (ULocalPlayer* Player = GetOwningLocalPlayer()) NewRegistry->Initialize(Player);
  return NewRegistry;
}

// Returns false, leaving the tabs alone, when there is no registry or the page can't be reached.
// Navigation comes before the tab selection, so the tab callback finds the page already open and
// does not navigate a second time.
bool UQD_GameSettingScreen::SelectPage(FName PageDevName) {
  UGameSettingRegistry* Current = GetOrCreateRegistry();
  if (!Current || !NavigateToSettings(PageDevName)) return false;
  if (TopSettingsTabs) {
    if (TopSettingsTabs->GetTabCount() == 0) {
      for (const TObjectPtr<UGameSetting>& Page : Current->GetTopLevelSettings()) {
        FQD_TabDescriptor Tab;
        // The tab id is the page's developer name, which lets the callback below pass it straight
        // to NavigateToSettings.
        Tab.TabId = Page->GetDevName();
        Tab.TabText = Page->GetDisplayName();
        Tab.TabButtonType = UKestruneButtonBase::StaticClass();
        TopSettingsTabs->RegisterDynamicTab(Tab);
      }
      TWeakObjectPtr<UQD_GameSettingScreen> WeakThis(this);
      TopSettingsTabs->OnTabSelected.AddLambda([WeakThis](FName TabId) {
        UQD_GameSettingScreen* Self = WeakThis.Get();
        // The page shown already is not built again.
        const UGameSettingCollection* Current = Self ? Self->GetCurrentCollection() : nullptr;
        // Depth 1 is part of the test so that choosing the tab of the current page from a nested
        // level still navigates.
        if (Self && !(Current && Current->GetDevName() == TabId && Self->GetNavigationDepth() == 1)) Self->NavigateToSettings(TabId);
      });
    }
    TopSettingsTabs->SelectTabByID(PageDevName, true);
  }
  return true;
}

void UQD_GameSettingScreen::ApplyChanges() {
  Super::ApplyChanges();
  BP_ApplyChanges();
}

// Back first leaves a nested page. Only when there is nothing to pop are the unsaved changes
// dropped and the screen closed.
bool UQD_GameSettingScreen::NativeOnHandleBackAction() {
  if (AttemptToPopNavigation()) return false;
  CancelChanges();
  if (IsActivated()) DeactivateWidget();
  return UCommonActivatableWidget::NativeOnHandleBackAction();
}

void UQD_GameSettingScreen::NativeOnActivated() {
  Super::NativeOnActivated();
  ResetDisplayConfirmation();
  CaptureDisplaySettings();
  // The local settings are one per machine: only the screen in front answers the gamma action.
  if (UKestruneSettingsLocal* Local = UKestruneSettingsLocal::Get()) {
    // Removing the old handle first keeps a repeated activation from binding twice, which would
    // open two calibration screens for one request.
    Local->OnGammaCalibrationRequested.Remove(GammaCalibrationHandle);
    GammaCalibrationHandle = Local->OnGammaCalibrationRequested.AddWeakLambda(this, [this] { ShowGammaCalibration(); });
  }
}

void UQD_GameSettingScreen::NativeOnDeactivated() {
  ResetDisplayConfirmation();
  if (UKestruneSettingsLocal* Local = UKestruneSettingsLocal::Get()) Local->OnGammaCalibrationRequested.Remove(GammaCalibrationHandle);
  GammaCalibrationHandle.Reset();
  Super::NativeOnDeactivated();
}

UQD_GammaCalibrationScreen* UQD_GameSettingScreen::ShowGammaCalibration() {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(GetOwningLocalPlayer());
  if (!Layout) return nullptr;
  // On the modal layer the settings screen stays active below it, so a pending display change
  // keeps its confirmation and the gamma moved there stays a change of this screen.
  auto* Registry = Cast<UQD_GameSettingRegistry>(GetOrCreateRegistry());
  auto* Calibration = Layout->PushWidgetToLayerStack<UQD_GammaCalibrationScreen>(
      QD::UI::GetLayerModalTag(), UQD_GammaCalibrationScreen::StaticClass(),
      [Registry](UQD_GammaCalibrationScreen& Screen) { Screen.SetRegistry(Registry); });
  if (Calibration) {
    // A layer may hand out the same screen again: one binding of ours at a time.
    Calibration->OnDeactivated().RemoveAll(this);
    Calibration->OnDeactivated().AddWeakLambda(this, [this] { RestoreFocus(); });
  }
  return Calibration;
}

void UQD_GameSettingScreen::RestoreFocus() {
  // A closed layer above leaves no focus behind; the keys come back to this screen.
  UGameViewportSubsystem* Viewport = IsActivated() ? GetViewport() : nullptr;
  // An inactive screen gets no viewport above, so it never pulls the focus away from whatever is
  // in front.
  if (!Viewport) return;
  const UWidget* Focused = Viewport->GetKeyboardFocusedWidget();
  // Focus already on this screen or on a widget inside it is left alone, so the player's selected
  // row is not lost.
  if (Focused && (Focused == this || IsAncestorOf(Focused))) return;
  UWidget* Target = GetDesiredFocusTarget();
  // The screen itself takes the focus when there is no preferred target or the target refuses it.
  if (!Target || !Viewport->SetKeyboardFocus(Target)) Viewport->SetKeyboardFocus(this);
}

// Makes the current display values the confirmed ones. Calling it while a confirmation is open
// would turn the untested mode into the one a refusal restores. Without user settings the earlier
// pair stays.
void UQD_GameSettingScreen::CaptureDisplaySettings() {
  const UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
  if (!Settings) return;
  ConfirmedResolution = CurrentResolution(*Settings);
  ConfirmedWindowMode = CurrentWindowMode(*Settings);
  PendingResolution = ConfirmedResolution;
  PendingWindowMode = ConfirmedWindowMode;
}

// Clears only the bookkeeping and the countdown; the display itself is not touched. It can be
// called repeatedly, since the ticker is removed only while its handle is valid.
void UQD_GameSettingScreen::ResetDisplayConfirmation() {
  PendingResolution = ConfirmedResolution;
  PendingWindowMode = ConfirmedWindowMode;
  bDisplayConfirmationPending = false;
  DisplayConfirmationSeconds = 0;
  if (DisplayConfirmationTicker.IsValid()) {
    FTSTicker::GetCoreTicker().RemoveTicker(DisplayConfirmationTicker);
    DisplayConfirmationTicker.Reset();
  }
}

void UQD_GameSettingScreen::RequestApply() {
  // A second request during the countdown is ignored; it would otherwise open another dialog and
  // start again at ten seconds.
  if (bDisplayConfirmationPending) return;
  UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
  // With 1920x1080 confirmed, choosing 1280x720 leads to the dialog, while changing only a volume
  // goes straight to ApplyChanges below.
  const bool bDisplayChanged = Settings && (CurrentResolution(*Settings) != ConfirmedResolution ||
                                            CurrentWindowMode(*Settings) != ConfirmedWindowMode);
  if (bDisplayChanged) {
    PendingResolution = CurrentResolution(*Settings);
    PendingWindowMode = CurrentWindowMode(*Settings);
    // The new mode has to be visible before the player can judge it. ApplyChanges for the screen
    // waits until the answer is Confirmed.
    Settings->ApplySettings(false);
    DisplayConfirmationSeconds = 10;
    DisplayConfirmationTimeLeft = 10.f;

    auto* Descriptor = NewObject<UCommonGameDialogDescriptor>(GetTransientPackage());
    Descriptor->Header = GetSettingsText("MENU_Settings_DisplaySettingsPrompt_Title");
    Descriptor->Body = GetSettingsText("MENU_Settings_DisplaySettingsPrompt_Body");
    Descriptor->ButtonActions.clear();
    Descriptor->ButtonActions.push_back({ECommonMessagingResult::Confirmed, GetSettingsText("MENU_Settings_DisplaySettingsPrompt_Btn_Keep")});
    Descriptor->ButtonActions.push_back({ECommonMessagingResult::Cancelled, GetSettingsText("MENU_Settings_DisplaySettingsPrompt_Btn_Cancel")});

    ULocalPlayer* Player = GetOwningLocalPlayer();
    // Without a player, a world or the messaging subsystem nobody can be asked, and control falls
    // through to ApplyChanges at the end.
    auto* Messaging = Player && Player->GetWorld() ? Player->GetSubsystem<UCommonMessagingSubsystem>() : nullptr;
    if (Messaging) {
      // Set before the dialog is shown, because an answer may arrive inside ShowConfirmation and
      // the result handler ignores answers while this flag is false.
      bDisplayConfirmationPending = true;
      TWeakObjectPtr<UQD_GameSettingScreen> WeakThis(this);
      FCommonMessagingResultDelegate OnResult;
      OnResult.BindLambda([WeakThis](ECommonMessagingResult Result) {
        if (UQD_GameSettingScreen* Self = WeakThis.Get()) Self->HandleDisplayConfirmationResult(Result);
      });
      Messaging->ShowConfirmation(Descriptor, OnResult);
      // The dialog may have answered at once (it could not be shown): nothing is left to wait for.
      if (bDisplayConfirmationPending) {
        // An interval of zero runs the countdown every frame. The callback returns false, which
        // ends the ticker, once the screen is gone or the confirmation is over.
        DisplayConfirmationTicker = FTSTicker::GetCoreTicker().AddTicker(
            "QD_GameSettingScreen.DisplaySettingsConfirmation", 0.f, [WeakThis](float DeltaSeconds) {
              UQD_GameSettingScreen* Self = WeakThis.Get();
              return Self && Self->TickDisplayConfirmation(DeltaSeconds);
            });
      }
      // The result handler finishes the job from here; going on would commit the mode before the
      // player has answered.
      return;
    }
  }
  ApplyChanges();
  CaptureDisplaySettings();
}

bool UQD_GameSettingScreen::TickDisplayConfirmation(float DeltaSeconds) {
  if (!bDisplayConfirmationPending) return false;
  DisplayConfirmationTimeLeft -= DeltaSeconds;
  // Rounded up, so 9.75 seconds left shows 10 and 0.2 shows 1. An overshoot such as -1.5 gives -1
  // and is clamped to 0.
  DisplayConfirmationSeconds = std::max(0, static_cast<int32>(std::ceil(DisplayConfirmationTimeLeft)));
  if (DisplayConfirmationTimeLeft > 0.f) return true;
  // The handle is dropped first so that ResetDisplayConfirmation does not remove the ticker that
  // is running now; returning false ends it.
  DisplayConfirmationTicker.Reset();
  if (auto* Player = Cast<UKestruneLocalPlayer>(GetOwningLocalPlayer())) {
    if (auto* Messaging = Player->GetSubsystem<UKestruneUIMessaging>()) {
      if (UCommonGameDialog* Dialog = Messaging->GetActiveDialog()) Dialog->DeactivateWidget();
      Messaging->ClearActiveDialog();
    }
  }
  // Silence counts as a refusal. If closing the dialog has already delivered a result, the pending
  // flag is clear and this call changes nothing.
  HandleDisplayConfirmationResult(ECommonMessagingResult::Cancelled);
  return false;
}

void UQD_GameSettingScreen::HandleDisplayConfirmationResult(ECommonMessagingResult Result) {
  // A dialog closed by time-out reports nothing more once the confirmation is over.
  const bool bWasPending = bDisplayConfirmationPending;
  ResetDisplayConfirmation();
  if (!bWasPending) return;
  if (Result == ECommonMessagingResult::Confirmed) {
    ApplyChanges();
    CaptureDisplaySettings();
    RestoreFocus();
    return;
  }
  // Any answer other than Confirmed lands here. The reset above left the confirmed pair untouched,
  // so 1920x1080 can be put back after a trial of 1280x720. ApplySettings comes last, so that it
  // acts on the restored values.
  if (UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings()) {
    Settings->SetScreenResolution(ConfirmedResolution);
    CancelChanges();
    Settings->ApplySettings(false);
  }
  // The display values were changed underneath these two settings, so they are told to refresh.
  // GetRegistry does not create a registry just for this.
  if (UGameSettingRegistry* Current = GetRegistry()) {
    for (const char* DevName : {"WindowMode", "Resolution"}) {
      if (UGameSetting* Setting = Current->FindSettingByDevName(FName(DevName))) Setting->RefreshEditableState(true);
    }
  }
  RestoreFocus();
}
