/*
 * Drives one row through a rebind that spans several callbacks: a click pushes a capture panel,
 * the chosen key comes back through a delegate, and it is either bound at once or parked in
 * OriginalKeyToBind while a warning panel asks. The steps that touch the setting go through
 * KeyboardInputSetting, which SetSetting fills and the release of the row clears, so a late answer
 * may find it null and must then do nothing. Each panel answers through a pair of delegates, and
 * UnbindPanel removes both before the answer is acted on.
 */
#include "KestruneGame/SettingsScreens/QD_GameSettingListEntry_KBMInput.h"

#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "KestruneGame/SettingsScreens/QD_SettingValueDiscrete.h"
#include "Object/Reflection.h"
#include "UI/Button.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UI/PrimaryGameLayout.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UQD_GameSettingListEntry_KBMInput, KestruneGame) {
  QD_PROPERTY(R, OriginalKeyToBind, CPF_Transient);
  QD_PROPERTY(R, KeyboardInputSetting);
}

// The buttons and key texts are kept in members that NativeOnInitialized and the text setters test
// for null, so a subclass that builds another tree may leave some of them out.
void UQD_GameSettingListEntry_KBMInput::BuildWidgetTree() {
  auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Box_Keys"));
  Text_SettingName = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_SettingName"));
  // Fill gives the name the width that the two buttons leave over, which keeps the buttons at the
  // end of the row.
  Row->AddChildToHorizontalBox(Text_SettingName)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.f));
  Button_PrimaryKey = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Button_PrimaryKey"));
  Button_SecondaryKey = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Button_SecondaryKey"));
  Text_PrimaryKey = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_PrimaryKey"));
  Text_SecondaryKey = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_SecondaryKey"));
  Button_PrimaryKey->SetContent(Text_PrimaryKey);
  Button_SecondaryKey->SetContent(Text_SecondaryKey);
  Row->AddChild(Button_PrimaryKey);
  Row->AddChild(Button_SecondaryKey);
  WidgetTree->RootWidget = Row;
}

void UQD_GameSettingListEntry_KBMInput::SetPrimaryKeyText(const FText& KeyText) {
  if (Text_PrimaryKey) Text_PrimaryKey->SetText(KeyText);
}

void UQD_GameSettingListEntry_KBMInput::SetSecondaryKeyText(const FText& KeyText) {
  if (Text_SecondaryKey) Text_SecondaryKey->SetText(KeyText);
}

void UQD_GameSettingListEntry_KBMInput::NativeOnInitialized() {
  Super::NativeOnInitialized();
  // The weak binding ties the handler to this row's lifetime. The slot is fixed in the lambda
  // because both buttons share RequestKeyForSlot.
  if (Button_PrimaryKey) {
    Button_PrimaryKey->OnClicked.AddWeakLambda(this, [this] { RequestKeyForSlot(EPlayerMappableKeySlot::First); });
  }
  if (Button_SecondaryKey) {
    Button_SecondaryKey->OnClicked.AddWeakLambda(this, [this] { RequestKeyForSlot(EPlayerMappableKeySlot::Second); });
  }
}

void UQD_GameSettingListEntry_KBMInput::SetSetting(UGameSetting* InSetting) {
  // Cast before the base call, so that a refresh raised from inside it already sees the new
  // setting. A setting of another type leaves the pointer null, and RefreshKeyTexts then leaves
  // the shown texts alone.
  KeyboardInputSetting = Cast<UQD_SettingKeyboardInput>(InSetting);
  Super::SetSetting(InSetting);
  RefreshKeyTexts();
}

void UQD_GameSettingListEntry_KBMInput::NativeOnEntryReleased() {
  Super::NativeOnEntryReleased();
  // While the row has no setting, a key that still arrives from an open panel reaches
  // TryRebindWithWarning, finds null and is ignored.
  KeyboardInputSetting = nullptr;
}

// Null means no layout, no class, or a widget that is not a press-any-key panel. Both callers take
// it as the end of the rebind.
UGameSettingPressAnyKey* UQD_GameSettingListEntry_KBMInput::PushPanel(UClass* PanelClass) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(GetOwningLocalPlayer());
  if (!Layout || !PanelClass) return nullptr;
  return Cast<UGameSettingPressAnyKey>(Layout->PushWidgetToLayerStack(QD::UI::GetLayerModalTag(), PanelClass));
}

void UQD_GameSettingListEntry_KBMInput::RequestKeyForSlot(EPlayerMappableKeySlot Slot) {
  UGameSettingPressAnyKey* Panel = PushPanel(PressAnyKeyPanelClass);
  if (!Panel) return;
  // The slot travels in the closure, since the panel reports only the key and itself.
  Panel->OnKeySelected.AddWeakLambda(this, [this, Slot](FKey Key, UGameSettingPressAnyKey* From) {
    HandleKeyChosen(Slot, Key, From);
  });
  Panel->OnKeySelectionCanceled.AddWeakLambda(this, [this](UGameSettingPressAnyKey* From) {
    HandleKeyCaptureCanceled(From);
  });
}

void UQD_GameSettingListEntry_KBMInput::HandleKeyChosen(EPlayerMappableKeySlot Slot, FKey Key,
                                                        UGameSettingPressAnyKey* Panel) {
  // Unbound first, so that this panel is finished with before a warning may be pushed on the same
  // layer.
  UnbindPanel(Panel);
  TryRebindWithWarning(Slot, Key);
}

void UQD_GameSettingListEntry_KBMInput::TryRebindWithWarning(EPlayerMappableKeySlot Slot, FKey Key) {
  // Without a warning panel there is no safe way to rebind at all.
  if (!KeyAlreadyBoundWarningPanelClass || !KeyAlreadyBoundWarningPanelClass->IsChildOf(UKeyAlreadyBoundWarning::StaticClass())) {
    return;
  }
  UQD_SettingKeyboardInput* Setting = KeyboardInputSetting.Get();
  if (!Setting) return;
  // Stored in a member because the warning answers after this call and its Key have ended.
  OriginalKeyToBind = Key;
  TArray<FName> Names;
  Setting->GetMappingNamesBoundToKey(Slot, Key, Names);
  // With no names in the list the key is bound without a question. Otherwise nothing is bound
  // until the warning answers, so a cancel leaves the old binding in place.
  if (Names.empty()) {
    Setting->RebindSlot(Slot, Key);
    return;
  }
  auto* Warning = Cast<UKeyAlreadyBoundWarning>(PushPanel(KeyAlreadyBoundWarningPanelClass));
  if (!Warning) return;
  FString ActionNames;
  // Each name is followed by a comma and a space, the last one too: Jump and Crouch give "Jump,
  // Crouch, ".
  for (const FName Name : Names) ActionNames += Name.ToString() + ", ";
  const FString KeyName = Key.GetDisplayName();
  const FText WarningPattern = NSLOCTEXT("LyraSettings", "WarningText",
                                         "{InKey} is already bound to {ActionNames} are you sure you want to rebind it?");
  const FText CancelPattern = NSLOCTEXT("LyraSettings", "CancelText",
                                        "Press escape to cancel, or press {InKey} again to confirm rebinding.");
  Warning->SetWarningText(FormatNamedSettingsText(WarningPattern, {{"InKey", KeyName}, {"ActionNames", ActionNames}}));
  Warning->SetCancelText(FormatNamedSettingsText(CancelPattern, {{"InKey", KeyName}}));
  Warning->OnKeySelected.AddWeakLambda(this, [this, Slot](FKey Pressed, UGameSettingPressAnyKey* From) {
    ConfirmDuplicateRebind(Slot, Pressed, From);
  });
  Warning->OnKeySelectionCanceled.AddWeakLambda(this, [this](UGameSettingPressAnyKey* From) {
    HandleKeyCaptureCanceled(From);
  });
}

// The slot is the one captured when the warning was pushed. The setting is fetched again because
// the row may have been released while the warning was open.
void UQD_GameSettingListEntry_KBMInput::ConfirmDuplicateRebind(EPlayerMappableKeySlot Slot, FKey /*Key*/,
                                                               UGameSettingPressAnyKey* Panel) {
  UnbindPanel(Panel);
  // Whatever key confirms, the key chosen before is the one bound.
  if (UQD_SettingKeyboardInput* Setting = KeyboardInputSetting.Get()) Setting->RebindSlot(Slot, OriginalKeyToBind);
}

// Serves the capture panel and the warning alike: a cancel only detaches the handlers.
// OriginalKeyToBind may keep an old key, but TryRebindWithWarning overwrites it before the next
// warning is pushed.
void UQD_GameSettingListEntry_KBMInput::HandleKeyCaptureCanceled(UGameSettingPressAnyKey* Panel) {
  UnbindPanel(Panel);
}

// Layers hand a closed panel out again, so both of this row's handlers leave it together: a
// handler left behind would answer the next capture for its old slot.
void UQD_GameSettingListEntry_KBMInput::UnbindPanel(UGameSettingPressAnyKey* Panel) {
  if (!Panel) return;
  Panel->OnKeySelected.RemoveAll(this);
  Panel->OnKeySelectionCanceled.RemoveAll(this);
}

// Runs from SetSetting and OnSettingChanged. The rebind steps do not call it, so a new key shows
// up here once the setting reports its change.
void UQD_GameSettingListEntry_KBMInput::RefreshKeyTexts() {
  const UQD_SettingKeyboardInput* Setting = KeyboardInputSetting.Get();
  if (!Setting) return;
  SetPrimaryKeyText(Setting->GetKeyTextForSlot(EPlayerMappableKeySlot::First));
  if (Button_SecondaryKey) SetSecondaryKeyText(Setting->GetKeyTextForSlot(EPlayerMappableKeySlot::Second));
}
