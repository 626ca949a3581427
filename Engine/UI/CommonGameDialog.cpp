/*
 * Builds confirmation dialogs and carries one answer from them back to the caller. A Create
 * function fills a descriptor with texts and an ordered list of results, and SetupDialog turns
 * each distinct result into a button whose click calls CloseConfirmationWindow. The back action
 * and KillDialog end in that same method, while NativeDestruct covers a dialog that goes away
 * unanswered. These paths share bAnswered, which lets just one of them run the callback. The
 * widgets have to exist before SetupDialog runs, because it skips the ones that are null.
 */
#include "UI/CommonGameDialog.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/Button.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UCommonGameDialogDescriptor, CommonGame) {}
QD_IMPLEMENT_CLASS(UCommonGameDialog, CommonGame) {}

// These words double as widget names: SetupDialog names each button with them and FindButton looks
// it up the same way, so two results must not share a word.
FString LexToString(ECommonMessagingResult Result) {
  switch (Result) {
    case ECommonMessagingResult::Confirmed: return "Confirmed";
    case ECommonMessagingResult::Declined: return "Declined";
    case ECommonMessagingResult::Cancelled: return "Cancelled";
    case ECommonMessagingResult::Killed: return "Killed";
    default: return "Unknown";
  }
}

namespace {
// The order of Results becomes the order of the buttons, and the first button takes the focus.
// Display texts stay empty here, so SetupDialog picks the default words.
UCommonGameDialogDescriptor* MakeDescriptor(const FText& Header, const FText& Body,
                                            std::initializer_list<ECommonMessagingResult> Results) {
  auto* D = NewObject<UCommonGameDialogDescriptor>(GetTransientPackage());
  D->Header = Header;
  D->Body = Body;
  for (ECommonMessagingResult R : Results) D->ButtonActions.push_back({R, FText()});
  return D;
}
// Confirmed reads "Yes" only beside a Declined button: Confirmed with Declined gives "Yes" and
// "No", Confirmed with Cancelled gives "OK" and "Cancel". Results without a word of their own show
// their LexToString name.
FText DefaultButtonText(ECommonMessagingResult Result, bool bYesNo) {
  switch (Result) {
    case ECommonMessagingResult::Confirmed: return FText::FromString(bYesNo ? "Yes" : "OK");
    case ECommonMessagingResult::Declined: return FText::FromString("No");
    case ECommonMessagingResult::Cancelled: return FText::FromString("Cancel");
    default: return FText::FromString(LexToString(Result));
  }
}
}  // namespace

UCommonGameDialogDescriptor* UCommonGameDialogDescriptor::CreateConfirmationOk(const FText& Header, const FText& Body) {
  return MakeDescriptor(Header, Body, {ECommonMessagingResult::Confirmed});
}
UCommonGameDialogDescriptor* UCommonGameDialogDescriptor::CreateConfirmationOkCancel(const FText& Header, const FText& Body) {
  return MakeDescriptor(Header, Body, {ECommonMessagingResult::Confirmed, ECommonMessagingResult::Cancelled});
}
UCommonGameDialogDescriptor* UCommonGameDialogDescriptor::CreateConfirmationYesNo(const FText& Header, const FText& Body) {
  return MakeDescriptor(Header, Body, {ECommonMessagingResult::Confirmed, ECommonMessagingResult::Declined});
}
UCommonGameDialogDescriptor* UCommonGameDialogDescriptor::CreateConfirmationYesNoCancel(const FText& Header,
                                                                                         const FText& Body) {
  return MakeDescriptor(Header, Body,
                        {ECommonMessagingResult::Confirmed, ECommonMessagingResult::Declined, ECommonMessagingResult::Cancelled});
}

UCommonGameDialog::UCommonGameDialog() {
  bIsModal = true;
  bIsBackHandler = true;
}

// Nests backdrop, size box, panel and column, then puts title, description and button row into the
// column. The last three are kept in members because SetupDialog fills them later.
void UCommonGameDialog::BuildWidgetTree() {
  auto* Backdrop = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("Backdrop"));
  Backdrop->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.6f));
  Backdrop->HorizontalAlignment = HAlign_Center;
  Backdrop->VerticalAlignment = VAlign_Center;
  WidgetTree->RootWidget = Backdrop;
  auto* Size = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), FName("DialogSize"));
  Size->SetMaxDesiredWidth(640.f);
  Backdrop->SetContent(Size);
  auto* Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("DialogPanel"));
  Panel->SetBrushColor(FLinearColor(0.16f, 0.17f, 0.21f, 1.f));
  Panel->SetPadding(FMargin(16.f));
  Size->SetContent(Panel);
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("DialogColumn"));
  Panel->SetContent(Column);
  Text_Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Title"));
  Text_Title->SetFont(FSlateFontInfo(FName("Bold"), 24));
  Column->AddChild(Text_Title)->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));
  RichText_Description = WidgetTree->ConstructWidget<URichTextBlock>(URichTextBlock::StaticClass(), FName("RichText_Description"));
  // Wrapping works with the 640 maximum width above: a long body grows downwards instead of
  // widening the panel.
  RichText_Description->SetAutoWrapText(true);
  Column->AddChild(RichText_Description)->SetPadding(FMargin(0.f, 0.f, 0.f, 12.f));
  EntryBox_Buttons = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("EntryBox_Buttons"));
  Column->AddChild(EntryBox_Buttons)->SetHorizontalAlignment(HAlign_Right);
}

void UCommonGameDialog::SetupDialog(UCommonGameDialogDescriptor* Descriptor, FCommonMessagingResultDelegate ResultCallback) {
  OnResultCallback = std::move(ResultCallback);
  // A reused dialog still carries the answer and results of its last showing; without this reset
  // CloseConfirmationWindow would ignore every click.
  bAnswered = false;
  Results.clear();
  if (EntryBox_Buttons) {
    // A dialog shown again (its layer keeps closed dialogs for reuse) makes its buttons anew:
    // the old ones go, and their names with them.
    const TArray<UWidget*> OldButtons = EntryBox_Buttons->GetAllChildren();
    // The list of old buttons is copied before this call, since the box no longer holds them
    // afterwards.
    EntryBox_Buttons->ClearChildren();
    for (UWidget* Old : OldButtons) QD::UI::ForEachWidget(Old, [](UWidget* W) { W->MarkAsGarbage(); });
  }
  // Without a descriptor the callback is still stored and Results is empty, so a back action on
  // the active dialog reports Declined.
  if (!Descriptor) return;
  if (Text_Title) Text_Title->SetText(Descriptor->Header);
  if (RichText_Description) RichText_Description->SetText(Descriptor->Body);
  bool bYesNo = false;
  // A separate pass, because Confirmed usually comes before Declined and its label already depends
  // on whether a Declined action follows.
  for (const FConfirmationDialogAction& Action : Descriptor->ButtonActions) {
    bYesNo |= Action.Result == ECommonMessagingResult::Declined;
  }
  for (const FConfirmationDialogAction& Action : Descriptor->ButtonActions) {
    // For a repeated result the first action wins, along with its display text. Results ends up
    // listing just the buttons made, which the back action relies on.
    if (!EntryBox_Buttons || Contains(Results, Action.Result)) continue;  // one button per result
    Results.push_back(Action.Result);
    auto* Button = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName(*LexToString(Action.Result)));
    auto* Label = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(*(LexToString(Action.Result) + "_Text")));
    Label->SetText(Action.OptionalDisplayText.IsEmpty() ? DefaultButtonText(Action.Result, bYesNo) : Action.OptionalDisplayText);
    Button->SetContent(Label);
    EntryBox_Buttons->AddChild(Button)->SetPadding(FMargin(8.f, 0.f, 0.f, 0.f));
    // Copied so that the click handler holds the value itself and not a reference into the
    // descriptor's array, which may be gone by the time of the click.
    const ECommonMessagingResult Result = Action.Result;
    Button->OnClicked.AddWeakLambda(this, [this, Result]() { CloseConfirmationWindow(Result); });
  }
}

UButton* UCommonGameDialog::FindButton(ECommonMessagingResult Result) const {
  return Cast<UButton>(GetWidgetFromName(FName(*LexToString(Result))));
}

UWidget* UCommonGameDialog::NativeGetDesiredFocusTarget() const {
  if (UWidget* Target = Super::NativeGetDesiredFocusTarget()) return Target;
  // The first button (the confirming one) takes the focus, so Enter answers it.
  return EntryBox_Buttons ? EntryBox_Buttons->GetChildAt(0) : nullptr;
}

// Common end for clicks, back and KillDialog. The first call wins; a second click or a late
// KillDialog returns without touching the callback.
void UCommonGameDialog::CloseConfirmationWindow(ECommonMessagingResult Result) {
  if (bAnswered) return;
  bAnswered = true;
  // The callback may show another dialog or leave the world: take it before calling.
  FCommonMessagingResultDelegate Callback = std::move(OnResultCallback);
  OnResultCallback.Unbind();
  // bAnswered is already set here, so if deactivation leads to NativeDestruct, that method does
  // not report Killed on top of the real result. The callback runs last, from a local, and needs
  // no member of this dialog.
  DeactivateWidget();
  Callback.ExecuteIfBound(Result);
}

// An OK-only dialog has no Cancelled in Results, so back reports Declined although no such button
// exists. Callers must expect that result from every dialog without a cancel button.
bool UCommonGameDialog::NativeOnHandleBackAction() {
  if (!IsActivated()) return false;
  CloseConfirmationWindow(Contains(Results, ECommonMessagingResult::Cancelled) ? ECommonMessagingResult::Cancelled
                                                                                : ECommonMessagingResult::Declined);
  return true;
}

void UCommonGameDialog::KillDialog() {
  CloseConfirmationWindow(ECommonMessagingResult::Killed);
}

// Deactivation by itself reports nothing; a dialog closed without an answer is reported from
// NativeDestruct.
void UCommonGameDialog::NativeOnDeactivated() {
  Super::NativeOnDeactivated();
}

void UCommonGameDialog::NativeDestruct() {
  // Taken away unanswered (its layout went, the player left): the caller still hears, unless
  // the whole screen is going with its game instance and there is nobody left to act on it.
  const UGameViewportSubsystem* Viewport = GetViewport();
  // With no viewport to ask, the teardown test counts as false and the caller is told.
  if (!bAnswered && !(Viewport && Viewport->IsTearingDown())) {
    bAnswered = true;
    FCommonMessagingResultDelegate Callback = std::move(OnResultCallback);
    OnResultCallback.Unbind();
    Callback.ExecuteIfBound(ECommonMessagingResult::Killed);
  }
  Super::NativeDestruct();
}
