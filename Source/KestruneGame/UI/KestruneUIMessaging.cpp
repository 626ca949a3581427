/*
 * Shows confirmation and error dialogs on the modal layer and carries the player's answer back
 * through a callback. The messaging subsystem resolves its dialog classes at start-up, pushes one
 * per request and sets it up during the push. The screen then turns each descriptor action into a
 * button, and button clicks and taps outside the panel meet in CloseWithResult. Two copies of the
 * callback exist: the base's answers when the window closes, the screen's own answers while it
 * stays open.
 */
#include "KestruneGame/UI/KestruneUIMessaging.h"

#include "KestruneGame/UI/KestruneButtonBase.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonBorder.h"
#include "UI/DynamicEntryBox.h"
#include "UI/PanelWidget.h"
#include "UI/PrimaryGameLayout.h"
#include "UI/TextBlock.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UKestruneUIMessaging, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, ConfirmationDialogClassRef, CPF_Config);
  QD_PROPERTY(R, ErrorDialogClassRef, CPF_Config);
}
// Abstract, so a concrete subclass has to supply the widgets; the screen itself copes with a
// missing button box or tap zone.
QD_IMPLEMENT_CLASS(UKestruneConfirmationScreen, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UKestruneConfirmationDialog, KestruneGame) {}

namespace {
// Yields null for an unset path, a failed load or a class that is no UCommonGameDialog. PushDialog
// then refuses to show anything, so a bad config entry never reaches the layer.
UClass* LoadDialogClass(const TSoftClassPtr<UCommonGameDialog>& Ref) {
  if (Ref.IsNull()) return nullptr;
  UClass* Class = Ref.LoadSynchronous();
  return Class && Class->IsChildOf(UCommonGameDialog::StaticClass()) ? Class : nullptr;
}
}  // namespace

UKestruneUIMessaging::UKestruneUIMessaging()
    : ConfirmationDialogClassRef(FSoftObjectPath("/Script/KestruneGame.KestruneConfirmationDialog")),
      ErrorDialogClassRef(FSoftObjectPath("/Script/KestruneGame.KestruneConfirmationDialog")) {}

void UKestruneUIMessaging::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Classes are resolved once and loaded synchronously here. Changing a class reference later has
  // no effect on the dialogs shown until Initialize runs again.
  ConfirmationDialogClassPtr = LoadDialogClass(ConfirmationDialogClassRef);
  ErrorDialogClassPtr = LoadDialogClass(ErrorDialogClassRef);
}

void UKestruneUIMessaging::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // ActiveDialog is a raw pointer, so reporting it keeps the dialog from being collected. It is
  // held until another dialog replaces it or ClearActiveDialog is called, even after the window
  // has closed.
  Collector.AddReferencedObject(ActiveDialog);
}

UCommonGameDialog* UKestruneUIMessaging::ShowConfirmation(UCommonGameDialogDescriptor* DialogDescriptor,
                                                          FCommonMessagingResultDelegate ResultCallback) {
  return PushDialog(ConfirmationDialogClassPtr, DialogDescriptor, std::move(ResultCallback));
}

UCommonGameDialog* UKestruneUIMessaging::ShowError(UCommonGameDialogDescriptor* DialogDescriptor,
                                                   FCommonMessagingResultDelegate ResultCallback) {
  return PushDialog(ErrorDialogClassPtr, DialogDescriptor, std::move(ResultCallback));
}

UCommonGameDialog* UKestruneUIMessaging::PushDialog(UClass* DialogClass, UCommonGameDialogDescriptor* Descriptor,
                                                    FCommonMessagingResultDelegate ResultCallback) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Cast<ULocalPlayer>(GetOuter()));
  if (!Layout || !DialogClass) return nullptr;
  // The setup lambda captures the parameters by reference and moves the callback out, so it has to
  // run before this push returns, and no more than once.
  return Layout->PushWidgetToLayerStack<UCommonGameDialog>(QD::UI::GetLayerModalTag(), DialogClass,
                                                           [&](UCommonGameDialog& Dialog) {
                                                             ActiveDialog = &Dialog;
                                                             Dialog.SetupDialog(Descriptor, std::move(ResultCallback));
                                                           });
}

// ---- Confirmation screen ------------------------------------------------------------------

void UKestruneConfirmationScreen::ClearButtonBindings() {
  if (!ButtonsEntryBox) return;
  for (UUserWidget* Entry : ButtonsEntryBox->GetAllEntries()) {
    if (auto* Button = Cast<UKestruneButtonBase>(Entry)) Button->OnClicked().Clear();
  }
}

void UKestruneConfirmationScreen::SetupDialog(UCommonGameDialogDescriptor* Descriptor,
                                              FCommonMessagingResultDelegate InResultCallback) {
  // The base receives its own copy because the original is still needed for ResultCallback below.
  FCommonMessagingResultDelegate BaseCopy = InResultCallback;
  Super::SetupDialog(Descriptor, std::move(BaseCopy));
  ClearButtonBindings();
  // Reset(false) keeps the old buttons for reuse by CreateEntry. Had their click handlers not been
  // cleared first, a reused button would also answer for its previous action.
  if (ButtonsEntryBox) ButtonsEntryBox->Reset(false);
  bResetButtons = Descriptor && Descriptor->bResetButtonsOnClose;
  if (Descriptor && ButtonsEntryBox) {
    const FCommonInputSettings& Input = GetCommonInputSettings();
    for (const FConfirmationDialogAction& Action : Descriptor->ButtonActions) {
      FDataTableRowHandle Trigger;
      // Picks the input action that triggers the button. For example, the actions Confirmed,
      // Killed, Cancelled give two buttons, triggered by DefaultClickAction and CancelAction; the
      // continue skips to the next action of the loop.
      switch (Action.Result) {
        case ECommonMessagingResult::Confirmed: Trigger = Input.DefaultClickAction; break;
        case ECommonMessagingResult::Declined: Trigger = Input.DefaultBackAction; break;
        case ECommonMessagingResult::Cancelled: Trigger = CancelAction; break;
        default: continue;  // Killed and Unknown get no button
      }
      auto* Button = ButtonsEntryBox->CreateEntry<UKestruneButtonBase>();
      if (!Button) continue;
      Button->SetTriggeringInputAction(Trigger);
      // Copied out of Action because the click comes long after this loop, when the descriptor's
      // array may be gone.
      const ECommonMessagingResult Result = Action.Result;
      const bool bDeactivate = Action.bDeactivateWindow;
      Button->OnClicked().AddWeakLambda(this, [this, Result, bDeactivate](UCommonButtonBase*) {
        CloseWithResult(Result, bDeactivate);
      });
      Button->SetButtonText(Action.OptionalDisplayText);
    }
  }
  ResultCallback = std::move(InResultCallback);
  // Runs once the buttons and callback are in place, so an override can already use them. It is
  // called for a null descriptor too.
  BP_OnSetupDialog(Descriptor);
  if (TapToCloseZone) {
    if (Descriptor && Descriptor->bAllowTapToClose) {
      TapToCloseZone->OnMouseButtonDownEvent = [Weak = TWeakObjectPtr<UKestruneConfirmationScreen>(this)](
                                                   const FGeometry& Geometry, const FPointerEvent& Event) {
        UKestruneConfirmationScreen* Self = Weak.Get();
        return Self ? Self->HandleTapToCloseZoneMouseButtonDown(Geometry, Event) : FReply::Unhandled();
      };
    } else {
      // A screen set up again without tap-to-close must lose the handler of its earlier setup.
      TapToCloseZone->OnMouseButtonDownEvent = nullptr;
    }
  }
}

// Common end of button clicks and outside taps. Two clicks on a button with bDeactivateWindow
// false report twice through ResultCallback; a closing button afterwards reports once more through
// the base.
void UKestruneConfirmationScreen::CloseWithResult(ECommonMessagingResult Result, bool bDeactivateWindow) {
  if (!bDeactivateWindow) {
    // The dialog stays open and may answer again.
    ResultCallback.ExecuteIfBound(Result);
    return;
  }
  if (bResetButtons && ButtonsEntryBox) {
    ClearButtonBindings();
    // Unlike the reset during setup, passing true discards the button widgets instead of keeping
    // them for reuse.
    ButtonsEntryBox->Reset(true);
  }
  // The base closes the window and answers once through its copy of the callback.
  ResultCallback.Unbind();
  CloseConfirmationWindow(Result);
}

FReply UKestruneConfirmationScreen::HandleTapToCloseZoneMouseButtonDown(const FGeometry& MyGeometry,
                                                                        const FPointerEvent& MouseEvent) {
  // A touch counts whichever button it reports, a mouse press only with the left button. Either
  // answers Declined, even when the descriptor offers no Declined button; other presses stay
  // unhandled.
  if (MouseEvent.bIsTouchEvent || MouseEvent.EffectingButton == FKey("LeftMouseButton")) {
    CloseWithResult(ECommonMessagingResult::Declined, true);
    return FReply::Handled();
  }
  return FReply::Unhandled();
}

// Fills the inherited TapToCloseZone and ButtonsEntryBox, which SetupDialog reads, so the tree has
// to exist before setup for buttons and tap-to-close to appear.
void UKestruneConfirmationDialog::BuildWidgetTree() {
  auto* Root = WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName("DialogRoot"));
  WidgetTree->RootWidget = Root;
  TapToCloseZone = WidgetTree->ConstructWidget<UCommonBorder>(UCommonBorder::StaticClass(), FName("TapToCloseZone"));
  TapToCloseZone->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.6f));
  // Added before the centre border because later overlay children are drawn on top and hit first.
  Root->AddChild(TapToCloseZone);
  auto* Center = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("DialogCenter"));
  Center->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
  Center->HorizontalAlignment = HAlign_Center;
  Center->VerticalAlignment = VAlign_Center;
  // Lets presses beside the panel pass through this transparent border to the zone behind, while
  // the panel inside it can still be hit.
  Center->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  Root->AddChild(Center);
  auto* Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("DialogPanel"));
  Panel->SetBrushColor(FLinearColor(0.16f, 0.17f, 0.21f, 1.f));
  Panel->SetPadding(FMargin(16.f));
  Center->SetContent(Panel);
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("DialogColumn"));
  Panel->SetContent(Column);
  HeaderText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("HeaderText"));
  HeaderText->SetFont(FSlateFontInfo(FName("Bold"), 24));
  Column->AddChild(HeaderText)->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));
  BodyText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("BodyText"));
  Column->AddChild(BodyText)->SetPadding(FMargin(0.f, 0.f, 0.f, 12.f));
  ButtonsEntryBox = WidgetTree->ConstructWidget<UDynamicEntryBox>(UDynamicEntryBox::StaticClass(), FName("ButtonsEntryBox"));
  Column->AddChild(ButtonsEntryBox)->SetHorizontalAlignment(HAlign_Right);
}

void UKestruneConfirmationDialog::BP_OnSetupDialog(UCommonGameDialogDescriptor* Descriptor) {
  // A null descriptor leaves the previous header and body text standing.
  if (!Descriptor) return;
  if (HeaderText) HeaderText->SetText(Descriptor->Header);
  if (BodyText) BodyText->SetText(Descriptor->Body);
}

UWidget* UKestruneConfirmationDialog::NativeGetDesiredFocusTarget() const {
  const TArray<UUserWidget*> Entries = ButtonsEntryBox ? ButtonsEntryBox->GetAllEntries() : TArray<UUserWidget*>();
  // Focus goes to the first button in the box; with no buttons there is no target.
  return Entries.empty() ? nullptr : Entries.front();
}
