#pragma once
// UKestruneUIMessaging: the game's messaging. Confirmations and errors are pushed onto the
// player's "UI.Layer.Modal" layer as the configured dialog classes; without a class, a common
// local player or its root layout nothing shows and the callback is not called.
// UKestruneConfirmationScreen builds one button per action and reports the chosen result.

#include "Object/SoftObjectPath.h"
#include "UI/CommonGameDialog.h"
#include "UI/CommonInput.h"
#include "UI/CommonMessagingSubsystem.h"

class UCommonBorder;
class UDynamicEntryBox;
class UKestruneButtonBase;
class UTextBlock;

class UKestruneUIMessaging : public UCommonMessagingSubsystem {
  QD_CLASS(UKestruneUIMessaging, UCommonMessagingSubsystem)
  UKestruneUIMessaging();
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  UCommonGameDialog* ShowConfirmation(UCommonGameDialogDescriptor* DialogDescriptor,
                                      FCommonMessagingResultDelegate ResultCallback = {}) override;
  UCommonGameDialog* ShowError(UCommonGameDialogDescriptor* DialogDescriptor,
                               FCommonMessagingResultDelegate ResultCallback = {}) override;

  TSoftClassPtr<UCommonGameDialog> ConfirmationDialogClassRef;
  TSoftClassPtr<UCommonGameDialog> ErrorDialogClassRef;
  UClass* ConfirmationDialogClassPtr = nullptr;
  UClass* ErrorDialogClassPtr = nullptr;
  UCommonGameDialog* GetActiveDialog() const { return ActiveDialog; }
  // Forgets the dialog shown last (a caller that closed it itself).
  void ClearActiveDialog() { ActiveDialog = nullptr; }

 private:
  UCommonGameDialog* PushDialog(UClass* DialogClass, UCommonGameDialogDescriptor* Descriptor,
                                FCommonMessagingResultDelegate ResultCallback);
  UCommonGameDialog* ActiveDialog = nullptr;  // reported to the collector
};

class UKestruneConfirmationScreen : public UCommonGameDialog {
  QD_CLASS(UKestruneConfirmationScreen, UCommonGameDialog)

  void SetupDialog(UCommonGameDialogDescriptor* Descriptor, FCommonMessagingResultDelegate ResultCallback) override;
  virtual void CloseWithResult(ECommonMessagingResult Result, bool bDeactivateWindow);
  FReply HandleTapToCloseZoneMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);

  FDataTableRowHandle CancelAction;
  UDynamicEntryBox* GetButtonsEntryBox() const { return ButtonsEntryBox; }
  UCommonBorder* GetTapToCloseZone() const { return TapToCloseZone; }

 protected:
  // Script event that fills header and body from the descriptor.
  virtual void BP_OnSetupDialog(UCommonGameDialogDescriptor* Descriptor) {}
  void ClearButtonBindings();

  UDynamicEntryBox* ButtonsEntryBox = nullptr;
  UCommonBorder* TapToCloseZone = nullptr;

 private:
  FCommonMessagingResultDelegate ResultCallback;
  bool bResetButtons = false;
};

// The game's dialog: a dimmed tap-to-close zone behind a panel of header, body and buttons.
class UKestruneConfirmationDialog : public UKestruneConfirmationScreen {
  QD_CLASS(UKestruneConfirmationDialog, UKestruneConfirmationScreen)

 protected:
  void BuildWidgetTree() override;
  void BP_OnSetupDialog(UCommonGameDialogDescriptor* Descriptor) override;
  UWidget* NativeGetDesiredFocusTarget() const override;

  UTextBlock* HeaderText = nullptr;
  UTextBlock* BodyText = nullptr;
};
