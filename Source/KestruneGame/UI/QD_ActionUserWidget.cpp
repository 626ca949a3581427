/*
 * Turns an input action, table rows or a fixed key into a visible prompt for one local player. The
 * setters store the key's source; Refresh then asks GetIcon and GetKeyLabel what to draw and shows
 * either the icon or the text label. NativeConstruct subscribes to changes of input method, key
 * settings and mappings, whose handlers run Refresh again, and NativeDestruct removes these
 * subscriptions. Subsystem lookups go through GetInputOwner, so InputOwnerIndex must be right
 * before anything is resolved or subscribed. The action's started, completed and canceled events
 * do not redraw the prompt; they raise script events and reset the hold progress.
 */
#include "KestruneGame/UI/QD_ActionUserWidget.h"

#include <algorithm>
#include <cmath>

#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputAction.h"
#include "Input/InputComponent.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/UI/QD_LocalizationSubsystem.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "UI/CommonBorder.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ActionUserWidget, KestruneGame) {
  QD_PROPERTY(R, EnhancedInputAction, CPF_Edit);
  QD_PROPERTY(R, EnhancedInputMappingContext, CPF_Edit);
  QD_PROPERTY(R, InputKeyIndex, CPF_Edit);
  QD_PROPERTY(R, bUseLongKeyNames, CPF_Edit);
  QD_PROPERTY(R, InputOwnerIndex);
  QD_PROPERTY(R, ProgressMaterialParam, CPF_Edit);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetIconDynamicMaterial, Callable);
  QD_FUNCTION(R, GetIsDesignTime, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, OnInputControlBindingsChanged, FUNC_Native);
  QD_FUNCTION(R, OnInputSettingsChanged, FUNC_Native);
}

namespace {
// A gamepad key for the gamepad, any other key for mouse and keyboard; nothing for touch.
FKey FilterKey(const FKey& Key, ECommonInputType InputType) {
  if (Key.IsGamepadKey() && InputType == ECommonInputType::Gamepad) return Key;
  if (!Key.IsGamepadKey() && InputType == ECommonInputType::MouseAndKeyboard) return Key;
  // An invalid key means "no match"; ResolveBoundKey tests IsValid on the result to move on to the
  // next candidate.
  return FKey();
}
}  // namespace

// Overlay children draw in the order they are added, so the progress image lies over the icon and
// the key background over both. The label is the background's content, so collapsing the
// background hides the label as well.
void UQD_ActionUserWidget::BuildWidgetTree() {
  RootContainer = WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName("RootContainer"));
  WidgetTree->RootWidget = RootContainer;
  InputIcon = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("InputIcon"));
  RootContainer->AddChild(InputIcon);
  ProgressImage = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("ProgressImage"));
  RootContainer->AddChild(ProgressImage);
  KeyboardKeyBackground = WidgetTree->ConstructWidget<UCommonBorder>(UCommonBorder::StaticClass(), FName("KeyboardKeyBackground"));
  RootContainer->AddChild(KeyboardKeyBackground);
  KeyboardKeyLabel = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("KeyboardKeyLabel"));
  KeyboardKeyBackground->SetContent(KeyboardKeyLabel);
}

// A non-negative InputOwnerIndex picks a local player of the game instance. With -1, or an index
// that has no player (1 in a single-player session), the widget's own player is used.
ULocalPlayer* UQD_ActionUserWidget::GetInputOwner() const {
  if (InputOwnerIndex >= 0) {
    if (const UGameInstance* GameInstance = GetGameInstance()) {
      if (ULocalPlayer* Owner = GameInstance->GetLocalPlayerByIndex(InputOwnerIndex)) return Owner;
    }
  }
  return GetOwningLocalPlayer();
}

ECommonInputType UQD_ActionUserWidget::GetInputType() const {
  const UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetInputOwner());
  // Without a common input subsystem the prompt resolves keys as for mouse and keyboard.
  return Input ? Input->GetCurrentInputType() : ECommonInputType::MouseAndKeyboard;
}

// Lists the action's keys for all devices, unfiltered. If the chosen context is applied to the
// player, its mappings alone count, in their own order; otherwise the player input is asked for
// the keys mapped to the action.
TArray<FKey> UQD_ActionUserWidget::GetCandidateKeys() const {
  TArray<FKey> Keys;
  const auto* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetInputOwner());
  if (!EnhancedInputAction || !Subsystem) return Keys;
  if (EnhancedInputMappingContext && Subsystem->HasMappingContext(EnhancedInputMappingContext.Get())) {
    for (const FEnhancedActionKeyMapping& Mapping : EnhancedInputMappingContext->Mappings) {
      if (Mapping.Action.Get() == EnhancedInputAction.Get() && Mapping.Key.IsValid()) Keys.push_back(Mapping.Key);
    }
    // Returns even when the list is empty: an applied context that does not map the action yields
    // no key rather than one from another context.
    return Keys;
  }
  if (const UEnhancedPlayerInput* PlayerInput = Subsystem->GetPlayerInput()) {
    Keys = PlayerInput->QueryKeysMappedToAction(EnhancedInputAction.Get());
  }
  return Keys;
}

// Tries the sources in a fixed order: enhanced action, then table rows, then InputKey. Setters
// that switch to a lower source must therefore clear the ones above it.
FKey UQD_ActionUserWidget::ResolveBoundKey() const {
  const ECommonInputType InputType = GetInputType();
  if (EnhancedInputAction && ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetInputOwner())) {
    const TArray<FKey> Candidates = GetCandidateKeys();
    // An index in range is final, even if its key belongs to the other device. With candidates E
    // and a gamepad face button, index 0 gives no key on a gamepad, while index -1 falls to the
    // loop below and finds the face button.
    if (InputKeyIndex >= 0 && InputKeyIndex < Num(Candidates)) return FilterKey(Candidates[InputKeyIndex], InputType);
    for (const FKey& Candidate : Candidates) {
      if (const FKey Filtered = FilterKey(Candidate, InputType); Filtered.IsValid()) return Filtered;
    }
    // An enhanced action with no fitting key ends the search here; the rows and InputKey are not
    // consulted.
    return FKey();
  }
  if (UCommonInputSubsystem::Get(GetInputOwner())) {
    for (const FDataTableRowHandle& Row : InputActions) {
      const FCommonInputActionDataBase* Data = Row.GetRow("UQD_ActionUserWidget");
      if (!Data) continue;
      const FKey Key = Data->GetKey(InputType);
      // The first row with a key of the right device class wins. For touch, as for mouse and
      // keyboard, that means a key that is not a gamepad key.
      if (Key.IsValid() && Key.IsGamepadKey() == (InputType == ECommonInputType::Gamepad)) return Key;
    }
  }
  // The fixed key is not filtered by input method, so it is shown on each device.
  return InputKey.IsValid() ? InputKey : FKey();
}

// The world's localization subsystem names the key if there is one, otherwise the key's own
// display name is used. The empty text for an unresolved key matters to Refresh, which shows a
// text label only if there is text or no icon widget.
FText UQD_ActionUserWidget::GetKeyLabel() const {
  const FKey Key = ResolveBoundKey();
  if (!Key.IsValid()) return FText();
  if (auto* Localization = UWorld::GetSubsystem<UQD_LocalizationSubsystem>(GetWorld())) {
    return Localization->GetInputKeyLabel(Key, bUseLongKeyNames);
  }
  return GetKeyDisplayName(Key, bUseLongKeyNames);
}

FSlateBrush UQD_ActionUserWidget::GetIcon() const {
  FKey Key = InputKey;
  if (EnhancedInputAction && ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetInputOwner())) {
    const TArray<FKey> Candidates = GetCandidateKeys();
    // An unset index (-1) becomes 0. An index past the end falls back to the first candidate:
    // index 5 with two candidates uses candidate 0.
    const int32 Index = std::max(0, InputKeyIndex);
    if (Index < Num(Candidates)) {
      Key = Candidates[Index];
    } else if (!Candidates.empty()) {
      Key = Candidates.front();
    }
  }
  // The blank brush has no resource name and draws nothing, which is how Refresh recognizes that
  // there is no icon and turns to the text label.
  FSlateBrush Brush;
  Brush.ResourceName = FName();
  Brush.DrawAs = ESlateBrushDrawType::NoDrawType;
  const UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetInputOwner());
  if (Key.IsValid() && Input) {
    // The lookup fills a separate brush, so a failed one cannot leave partial data in the blank
    // brush returned below.
    FSlateBrush Found;
    if (GetCommonInputSettings().TryGetInputBrush(Found, Key, Input->GetCurrentInputType(), Input->GetCurrentGamepadName())) {
      return Found;
    }
  }
  return Brush;
}

FText UQD_ActionUserWidget::GetDisplayText() const {
  if (EnhancedInputAction && GetCommonInputSettings().bEnableEnhancedInputSupport) return EnhancedInputAction->ActionDescription;
  if (GetGameInstance() && UCommonInputSubsystem::Get(GetInputOwner()) && !InputActions.empty()) {
    if (const FCommonInputActionDataBase* Row = InputActions.front().GetRow("UQD_ActionUserWidget::GetDisplayText")) {
      // The hold requirement is asked per input method, so one row can show its hold name on a
      // gamepad and its plain name on a keyboard.
      return Row->RequiresHold(GetInputType()) ? Row->HoldDisplayName : Row->DisplayName;
    }
  }
  return FText();
}

// Only the first table row decides. A supported enhanced action counts as not held, so Refresh
// keeps the progress image collapsed beside its icon.
bool UQD_ActionUserWidget::IsHeldAction() const {
  if (EnhancedInputAction && GetCommonInputSettings().bEnableEnhancedInputSupport) return false;
  if (InputActions.empty()) return false;
  const FCommonInputActionDataBase* Row = InputActions.front().GetRow("UQD_ActionUserWidget::IsHeldAction");
  return Row && Row->RequiresHold(GetInputType());
}

// Redraws the whole prompt from the current source and input method. Without a world nothing
// changes; without a game instance or input subsystem, or with common input disabled, the widget
// collapses and the script event is not raised.
void UQD_ActionUserWidget::Refresh() {
  if (!GetWorld()) return;
  if (!GetGameInstance() || !UCommonInputSubsystem::Get(GetInputOwner()) || !GetCommonInputSettings().bEnabled) {
    SetVisibility(ESlateVisibility::Collapsed);
    return;
  }
  Icon = GetIcon();
  const FText Label = GetKeyLabel();
  const bool bIconHasResource = !Icon.ResourceName.IsNone() || Icon.ResourceObject.IsValid();
  // Text needs a label and no icon resource: "E" without a brush shows text, "E" with a brush
  // shows the icon. A missing icon widget forces text, which is why the other branch can use
  // InputIcon without a null check.
  bShowingText = (!Label.IsEmpty() && !bIconHasResource) || !InputIcon;
  if (bShowingText) {
    if (KeyboardKeyBackground) KeyboardKeyBackground->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
    if (KeyboardKeyLabel) {
      KeyboardKeyLabel->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
      KeyboardKeyLabel->SetText(Label);
    }
    if (InputIcon) InputIcon->SetVisibility(ESlateVisibility::Collapsed);
    if (KeyboardKeyBackground) {
      // One character such as "E" takes the single-character background and "Space Bar" the wide
      // one; an empty label also counts as single. Only the tint is taken from the configured
      // brush.
      const bool bSingle = QD::UI::CountCharacters(Label.ToString()) < 2;
      const FSlateBrush& Background = bSingle ? SingleCharKeyBackgroundBrush : MultiCharKeyBackgroundBrush;
      KeyboardKeyBackground->StyleName = bSingle ? FName("SingleCharKeyBackground") : FName("MultiCharKeyBackground");
      KeyboardKeyBackground->SetBrushColor(Background.TintColor);
    }
  } else {
    if (KeyboardKeyBackground) KeyboardKeyBackground->SetVisibility(ESlateVisibility::Collapsed);
    if (KeyboardKeyLabel) KeyboardKeyLabel->SetVisibility(ESlateVisibility::Collapsed);
    InputIcon->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
    InputIcon->SetBrush(Icon);
    // Raised on each pass through the icon branch, even if the brush is the same as before.
    OnInputIconUpdated.Broadcast();
    if (ProgressImage) {
      ProgressImage->SetVisibility(IsHeldAction() ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
    }
    SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  }
  BP_OnActionUpdated();
}

void UQD_ActionUserWidget::RefreshAndAnnounce() {
  // Refresh comes first so that listeners read the new icon and label.
  Refresh();
  OnInputActionBoundKeyUpdated.Broadcast();
}

void UQD_ActionUserWidget::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The pointer is a plain member that is not registered as a property, so it must be reported
  // here or garbage collection could destroy the material while the widget still uses it.
  Collector.AddReferencedObject(ProgressDynamicMaterial);
}

void UQD_ActionUserWidget::SetEnhancedInputAction(UInputAction* Action) {
  // Goes back to the widget's own player before Refresh, which resolves keys through
  // GetInputOwner.
  InputOwnerIndex = -1;
  EnhancedInputAction = Action;
  InputActions.clear();
  Refresh();
  UpdateEnhancedInputBindings(true);
  // Sent separately rather than through RefreshAndAnnounce, so that it follows the binding step.
  OnInputActionBoundKeyUpdated.Broadcast();
}

void UQD_ActionUserWidget::SetHoldProgress(float Progress) {
  if (ProgressDynamicMaterial && !ProgressMaterialParam.IsNone()) {
    // Keeps the scalar in 0 to 1: 1.4 becomes 1 and -0.2 becomes 0. NaN cannot be ordered by
    // clamp, so non-finite values are caught first and become 0, infinity included.
    ProgressDynamicMaterial->SetScalarParameterValue(ProgressMaterialParam, std::isfinite(Progress) ? std::clamp(Progress, 0.f, 1.f) : 0.f);
  }
}

void UQD_ActionUserWidget::OnInputStarted() { BP_OnActionPressed(); }

// Serves both completed and canceled input, so the progress empties whether the hold succeeded or
// was broken off.
void UQD_ActionUserWidget::OnInputEnded() {
  BP_OnActionReleased();
  SetHoldProgress(0.f);
}

// Finds the controller whose local player is the input owner. The result is null if there is no
// such controller or its input component is not an enhanced one.
UEnhancedInputComponent* UQD_ActionUserWidget::GetOwnerInputComponent() const {
  const ULocalPlayer* Owner = GetInputOwner();
  UWorld* World = Owner ? Owner->GetWorld() : nullptr;
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (IsValid(*It) && It->GetLocalPlayer() == Owner) return Cast<UEnhancedInputComponent>(It->InputComponent.Get());
  }
  return nullptr;
}

void UQD_ActionUserWidget::UpdateEnhancedInputBindings(bool bRebind) {
  UEnhancedInputComponent* Input = GetOwnerInputComponent();
  // Old handles are removed before new ones are made, so repeated calls on one component do not
  // stack handlers. Each handle is forgotten even when no component is found, since it means
  // nothing to another component.
  for (TOptional<uint32>* Binding : {&OnInputStartedBinding, &OnInputCompletedBinding, &OnInputCanceledBinding}) {
    if (*Binding && Input) Input->RemoveBindingByHandle(**Binding);
    Binding->reset();
  }
  if (!bRebind || !Input || !EnhancedInputAction) return;
  OnInputStartedBinding = Input->BindAction(EnhancedInputAction.Get(), ETriggerEvent::Started, this, &UQD_ActionUserWidget::OnInputStarted);
  OnInputCompletedBinding = Input->BindAction(EnhancedInputAction.Get(), ETriggerEvent::Completed, this, &UQD_ActionUserWidget::OnInputEnded);
  OnInputCanceledBinding = Input->BindAction(EnhancedInputAction.Get(), ETriggerEvent::Canceled, this, &UQD_ActionUserWidget::OnInputEnded);
}

void UQD_ActionUserWidget::SetEnhancedInputMappingContext(UInputMappingContext* Context) {
  EnhancedInputMappingContext = Context;
  // The context only affects an action's keys, so a prompt with just a fixed key needs no redraw.
  if (EnhancedInputAction || !InputActions.empty()) Refresh();
}

void UQD_ActionUserWidget::SetInputAction(const FDataTableRowHandle& Row) {
  InputOwnerIndex = -1;
  // ResolveBoundKey prefers an enhanced action over rows, so it has to be cleared for the row to
  // count.
  EnhancedInputAction = nullptr;
  InputActions = {Row};
  RefreshAndAnnounce();
}

void UQD_ActionUserWidget::SetInputActionBinding(const FUIActionBindingHandle& Binding) {
  // An invalid handle leaves the prompt as it was.
  if (!Binding.IsValid()) return;
  InputActions.clear();
  InputActions.push_back(Binding.Action);
  RefreshAndAnnounce();
}

// A material that is already dynamic is returned as it is, so repeated calls give the same
// instance until Refresh replaces Icon. Callers should fetch it again after a refresh.
UMaterialInstanceDynamic* UQD_ActionUserWidget::GetIconDynamicMaterial() {
  auto* Material = Cast<UMaterialInterface>(Icon.ResourceObject.Get());
  if (!Material) return nullptr;
  if (auto* Dynamic = Cast<UMaterialInstanceDynamic>(Material)) return Dynamic;
  UMaterialInstanceDynamic* Dynamic = UMaterialInstanceDynamic::Create(Material, this);
  if (!Dynamic) return nullptr;
  Icon.ResourceObject = Dynamic;
  if (InputIcon) InputIcon->SetBrush(FSlateBrush());
  return Dynamic;
}

void UQD_ActionUserWidget::OnInputControlBindingsChanged() { RefreshAndAnnounce(); }

void UQD_ActionUserWidget::OnInputSettingsChanged() { RefreshAndAnnounce(); }

void UQD_ActionUserWidget::SetInputActions(const TArray<FDataTableRowHandle>& Rows) {
  InputOwnerIndex = -1;
  EnhancedInputAction = nullptr;
  // Order matters: keys are searched from the first row on, and the first row alone supplies the
  // display text and hold state.
  InputActions = Rows;
  RefreshAndAnnounce();
}

void UQD_ActionUserWidget::SetInputActionKeyIndex(int32 Index) {
  // The index counts within GetCandidateKeys, before filtering by device; a negative one lets
  // ResolveBoundKey search for the first fitting key.
  InputKeyIndex = Index;
  if (EnhancedInputAction || !InputActions.empty()) Refresh();
}

void UQD_ActionUserWidget::SetKey(const FKey& Key) {
  InputKey = Key;
  EnhancedInputAction = nullptr;
  InputActions.clear();
  RefreshAndAnnounce();
}

void UQD_ActionUserWidget::SetInputOwnerIndex(int32 Index) {
  if (Index == InputOwnerIndex) return;
  // Must run before the index changes, because GetInputOwner would then return the new player and
  // the old subscription would stay behind. If both indices lead to the same player, one
  // subscription remains.
  if (UCommonInputSubsystem* Old = UCommonInputSubsystem::Get(GetInputOwner())) Old->OnInputMethodChangedNative.RemoveAll(this);
  InputOwnerIndex = Index;
  if (UCommonInputSubsystem* New = UCommonInputSubsystem::Get(GetInputOwner())) {
    New->OnInputMethodChangedNative.AddUObject(this, &UQD_ActionUserWidget::HandleInputMethodChanged);
  }
}

void UQD_ActionUserWidget::HandleInputMethodChanged(ECommonInputType InputType) {
  Refresh();
  // Listeners get true for a gamepad and false for both keyboard and touch.
  OnInputMethodChanged.Broadcast(InputType == ECommonInputType::Gamepad);
  OnInputActionBoundKeyUpdated.Broadcast();
}

void UQD_ActionUserWidget::NativeConstruct() {
  Super::NativeConstruct();
  // The hold progress drives a dynamic instance of the progress brush's material.
  if (auto* Material = Cast<UMaterialInterface>(ProgressMaterialBrush.ResourceObject.Get()); Material && !ProgressDynamicMaterial) {
    // A brush that already holds a dynamic instance is driven directly; otherwise one is created
    // with this widget as its outer.
    ProgressDynamicMaterial = Cast<UMaterialInstanceDynamic>(Material);
    if (!ProgressDynamicMaterial) ProgressDynamicMaterial = UMaterialInstanceDynamic::Create(Material, this);
    if (ProgressImage && ProgressDynamicMaterial) {
      // The material is swapped in a copy, so the configured brush keeps its original resource.
      FSlateBrush Brush = ProgressMaterialBrush;
      Brush.ResourceObject = ProgressDynamicMaterial;
      ProgressImage->SetBrush(Brush);
    }
  }
  UpdateEnhancedInputBindings(true);
  if (UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetInputOwner())) {
    Input->OnInputMethodChangedNative.AddUObject(this, &UQD_ActionUserWidget::HandleInputMethodChanged);
  }
  // A rebound key or rebuilt mappings change the label at once.
  if (auto* Enhanced = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetInputOwner())) {
    if (UEnhancedInputUserSettings* Settings = Enhanced->GetUserSettings()) {
      Settings->OnSettingsApplied.AddUObject(this, &UQD_ActionUserWidget::OnInputSettingsChanged);
    }
    Enhanced->ControlMappingsRebuiltDelegate.AddUObject(this, &UQD_ActionUserWidget::OnInputControlBindingsChanged);
  }
  // Runs last, when the progress brush is set and the subscriptions are made.
  RefreshAndAnnounce();
}

// Undoes the subscriptions of NativeConstruct, which adds them without checking for duplicates; a
// widget constructed again would otherwise be notified twice.
void UQD_ActionUserWidget::NativeDestruct() {
  if (auto* Enhanced = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetInputOwner())) {
    Enhanced->ControlMappingsRebuiltDelegate.RemoveAll(this);
    if (UEnhancedInputUserSettings* Settings = Enhanced->GetUserSettings()) Settings->OnSettingsApplied.RemoveAll(this);
  }
  UpdateEnhancedInputBindings(false);
  if (UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetInputOwner())) Input->OnInputMethodChangedNative.RemoveAll(this);
  Super::NativeDestruct();
}
