#pragma once
// Confirmation dialogs: a descriptor (header, body, buttons with their results) and the dialog
// widget that shows it on the modal layer and reports the chosen result once.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "UI/CommonActivatableWidget.h"

class UCommonTextStyle;

enum class ECommonMessagingResult : uint8 { Confirmed, Declined, Cancelled, Killed, Unknown };
FString LexToString(ECommonMessagingResult Result);

DECLARE_DELEGATE_OneParam(FCommonMessagingResultDelegate, ECommonMessagingResult);

struct FConfirmationDialogAction {
  ECommonMessagingResult Result = ECommonMessagingResult::Unknown;
  FText OptionalDisplayText;  // empty: the result's usual word ("OK", "Yes", "No", "Cancel")
  // False: the dialog stays open after this button reports its result.
  bool bDeactivateWindow = true;
};

class UCommonGameDialogDescriptor : public UObject {
  QD_CLASS(UCommonGameDialogDescriptor, UObject)
  static UCommonGameDialogDescriptor* CreateConfirmationOk(const FText& Header, const FText& Body);
  static UCommonGameDialogDescriptor* CreateConfirmationOkCancel(const FText& Header, const FText& Body);
  static UCommonGameDialogDescriptor* CreateConfirmationYesNo(const FText& Header, const FText& Body);
  static UCommonGameDialogDescriptor* CreateConfirmationYesNoCancel(const FText& Header, const FText& Body);

  FText Header;
  FText Body;  // rich text
  TArray<FConfirmationDialogAction> ButtonActions;
  bool bAllowTapToClose = false;
  bool bResetButtonsOnClose = false;
  TSubclassOf<UCommonTextStyle> TitleStyle;
  TSubclassOf<UCommonTextStyle> BodyStyle;
};

class UTextBlock;
class URichTextBlock;
class UHorizontalBox;
class UButton;

// The dialog: a dimmed backdrop over the screen with a panel of header, body and one button
// per action (named after the result: "Confirmed", "Declined", "Cancelled"). Escape answers
// Cancelled when there is a cancel button, else Declined. A dialog taken off its layer without
// an answer reports Killed (not when the game instance shuts down with the dialog open).
class UCommonGameDialog : public UCommonActivatableWidget {
  QD_CLASS(UCommonGameDialog, UCommonActivatableWidget)
  UCommonGameDialog();

  virtual void SetupDialog(UCommonGameDialogDescriptor* Descriptor, FCommonMessagingResultDelegate ResultCallback);
  // Ends the dialog with Killed (when unanswered) and takes it off its layer.
  virtual void KillDialog();
  // Answers with the result and closes the dialog; later answers are ignored.
  void CloseConfirmationWindow(ECommonMessagingResult Result);
  bool HasAnswered() const { return bAnswered; }

  UButton* FindButton(ECommonMessagingResult Result) const;
  bool NativeOnHandleBackAction() override;

 protected:
  void BuildWidgetTree() override;
  UWidget* NativeGetDesiredFocusTarget() const override;
  void NativeOnDeactivated() override;
  void NativeDestruct() override;

  UTextBlock* Text_Title = nullptr;
  URichTextBlock* RichText_Description = nullptr;
  UHorizontalBox* EntryBox_Buttons = nullptr;

 private:
  FCommonMessagingResultDelegate OnResultCallback;
  TArray<ECommonMessagingResult> Results;
  bool bAnswered = false;
};
