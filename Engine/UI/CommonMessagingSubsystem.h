#pragma once
// The local player's messaging: confirmation and error dialogs pushed onto the modal layer of
// the player's root layout. The result reaches the caller's delegate once; a dialog that
// cannot be shown (no layout yet, a dedicated server) reports Killed at once, so a caller
// waiting on the answer is never left waiting.

#include "Core/CoreMinimal.h"
#include "Object/SubclassOf.h"
#include "UI/CommonGameDialog.h"
#include "World/LocalPlayerSubsystem.h"

class UCommonMessagingSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UCommonMessagingSubsystem, ULocalPlayerSubsystem)
  UCommonMessagingSubsystem();
  // The game's messaging, when there is one, stands in place of this one.
  bool ShouldCreateSubsystem(UObject* Outer) const override;

  // The dialog shown, or none when it could not be (the callback has then heard Killed).
  virtual UCommonGameDialog* ShowConfirmation(UCommonGameDialogDescriptor* DialogDescriptor,
                                              FCommonMessagingResultDelegate ResultCallback = {});
  virtual UCommonGameDialog* ShowError(UCommonGameDialogDescriptor* DialogDescriptor,
                                       FCommonMessagingResultDelegate ResultCallback = {});

  TSubclassOf<UCommonGameDialog> ConfirmationDialogClass;
  TSubclassOf<UCommonGameDialog> ErrorDialogClass;

 private:
  UCommonGameDialog* ShowDialog(UClass* DialogClass, UCommonGameDialogDescriptor* Descriptor,
                                FCommonMessagingResultDelegate ResultCallback);
};
