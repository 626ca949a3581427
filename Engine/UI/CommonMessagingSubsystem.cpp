/*
 * Shows confirmation and error dialogs on a local player's modal layer, and answers Killed itself
 * when no dialog comes up. Both public methods differ only in the dialog class they hand to
 * ShowDialog.
 */
#include "UI/CommonMessagingSubsystem.h"

#include "Object/Reflection.h"
#include "UI/PrimaryGameLayout.h"
#include "UI/SubclassRule.h"
#include "World/LocalPlayer.h"

DEFINE_LOG_CATEGORY_STATIC(LogCommonMessaging, Log, All)

QD_IMPLEMENT_CLASS(UCommonMessagingSubsystem, CommonGame) {}

UCommonMessagingSubsystem::UCommonMessagingSubsystem()
    : ConfirmationDialogClass(UCommonGameDialog::StaticClass()), ErrorDialogClass(UCommonGameDialog::StaticClass()) {}

bool UCommonMessagingSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  // Asks about subclasses of the object's own class, so a derived messaging class passes the same
  // test and gives way only to classes derived from it.
  return !QD::UI::HasInstantiableSubclass(GetClass());
}

UCommonGameDialog* UCommonMessagingSubsystem::ShowConfirmation(UCommonGameDialogDescriptor* DialogDescriptor,
                                                               FCommonMessagingResultDelegate ResultCallback) {
  return ShowDialog(ConfirmationDialogClass, DialogDescriptor, std::move(ResultCallback));
}

UCommonGameDialog* UCommonMessagingSubsystem::ShowError(UCommonGameDialogDescriptor* DialogDescriptor,
                                                        FCommonMessagingResultDelegate ResultCallback) {
  return ShowDialog(ErrorDialogClass, DialogDescriptor, std::move(ResultCallback));
}

UCommonGameDialog* UCommonMessagingSubsystem::ShowDialog(UClass* DialogClass, UCommonGameDialogDescriptor* Descriptor,
                                                         FCommonMessagingResultDelegate ResultCallback) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Cast<ULocalPlayer>(GetOuter()));
  UCommonGameDialog* Dialog = nullptr;
  if (Layout && DialogClass) {
    // The callback is captured by reference and moved only when this setup step runs. If no dialog
    // is made it is still intact for the Killed report below.
    Dialog = Layout->PushWidgetToLayerStack<UCommonGameDialog>(
        QD::UI::GetLayerModalTag(), DialogClass,
        [&](UCommonGameDialog& NewDialog) { NewDialog.SetupDialog(Descriptor, std::move(ResultCallback)); });
  }
  if (!Dialog) {
    UE_LOG(LogCommonMessaging, Warning, "Could not show the dialog '%s': the player has no layout to show it on.",
           Descriptor ? *Descriptor->Header.ToString() : "");
    // Runs before this method returns, so a caller's callback can fire before the caller has the
    // return value. State the callback needs must be ready before the show call.
    ResultCallback.ExecuteIfBound(ECommonMessagingResult::Killed);
  }
  return Dialog;
}
