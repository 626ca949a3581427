/*
 * Ties a registry, a change tracker and a list panel into one settings screen. The registry is
 * made on first need and watched by the tracker, whose reports become dirty-state notifications.
 * Navigation keeps a stack of collections whose top is the one the panel shows. Separately, key
 * presses are matched against the active action bindings and run the callback registered for the
 * action.
 */
#include "GameSettings/GameSettingScreen.h"

#include "GameSettings/GameSettingPanel.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonInput.h"
#include "UI/PanelWidget.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingScreen, QDGameSettings) { R.ClassFlags(CLASS_Abstract); }

UGameSettingScreen::UGameSettingScreen() {
  bIsBackHandler = true;
  bIsFocusable = true;
}

// Keeps the collections on the stack alive; the panel itself refers to its collection only weakly.
void UGameSettingScreen::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Registry);
  Collector.AddReferencedObjects(NavigationStack);
}

void UGameSettingScreen::BuildWidgetTree() {
  Box_Screen = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Screen"));
  AddScreenHeader(*Box_Screen);
  Settings_Panel = WidgetTree->ConstructWidget<UGameSettingPanel>(UGameSettingPanel::StaticClass(), FName("Settings_Panel"));
  Box_Screen->AddChildToVerticalBox(Settings_Panel)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.f));
  WidgetTree->RootWidget = Box_Screen;
}

// If CreateRegistry returns null, nothing is kept and the next call tries again. The new registry
// must already have its settings registered, since WatchRegistry stores initial values only for
// those it finds.
UGameSettingRegistry* UGameSettingScreen::GetOrCreateRegistry() {
  if (Registry) return Registry.Get();
  Registry = CreateRegistry();
  if (!Registry) return nullptr;
  ChangeTracker.WatchRegistry(Registry.Get());
  TWeakObjectPtr<UGameSettingScreen> WeakThis(this);
  // Told by the tracker itself, so the dirty state is read after the change is recorded.
  ChangeTracker.OnChangeRecorded = [WeakThis] {
    if (UGameSettingScreen* Self = WeakThis.Get()) Self->HandleSettingChanged(nullptr, EGameSettingChangeReason::Change);
  };
  Registry->OnSettingEditConditionChangedEvent.AddLambda([WeakThis](UGameSetting* Setting) {
    if (UGameSettingScreen* Self = WeakThis.Get()) Self->HandleEditConditionChanged(Setting);
  });
  return Registry.Get();
}

// Ignores its arguments and reports only transitions: three edits in a row give one notification,
// at the first.
void UGameSettingScreen::HandleSettingChanged(UGameSetting*, EGameSettingChangeReason) {
  const bool bDirty = ChangeTracker.HaveSettingsBeenChanged();
  if (bDirty == bWasDirty) return;
  bWasDirty = bDirty;
  OnSettingsDirtyStateChanged(bDirty);
}

void UGameSettingScreen::HandleEditConditionChanged(UGameSetting* Setting) {
  // A setting that appears or goes changes the rows; one that greys out redraws its own.
  if (Settings_Panel && (Setting->GetEditState().IsVisible() != (Settings_Panel->FindEntryForSetting(Setting) != nullptr))) {
    ShowCurrentCollection();
  }
}

// Looks only at top-level collections. A match replaces the whole stack; without one the stack and
// the panel stay as they were.
bool UGameSettingScreen::NavigateToSettings(FName SettingDevName) {
  UGameSettingRegistry* Current = GetOrCreateRegistry();
  if (!Current) return false;
  for (const TObjectPtr<UGameSetting>& Top : Current->GetTopLevelSettings()) {
    auto* Collection = Cast<UGameSettingCollection>(Top.Get());
    if (!Collection || Collection->GetDevName() != SettingDevName) continue;
    NavigationStack = {Collection};
    ShowCurrentCollection();
    return true;
  }
  return false;
}

void UGameSettingScreen::PushSettingCollection(UGameSettingCollection* Collection) {
  if (!Collection) return;
  NavigationStack.emplace_back(Collection);
  ShowCurrentCollection();
}

// The bottom collection is never popped: from a depth of two the first call returns true, the next
// false, which tells the caller there is nowhere left to go back to.
bool UGameSettingScreen::AttemptToPopNavigation() {
  if (NavigationStack.size() <= 1) return false;
  NavigationStack.pop_back();
  ShowCurrentCollection();
  return true;
}

UGameSettingCollection* UGameSettingScreen::GetCurrentCollection() const {
  return NavigationStack.empty() ? nullptr : NavigationStack.back().Get();
}

void UGameSettingScreen::ShowCurrentCollection() {
  // Comes before the panel is used, because the panel exists only once BuildWidgetTree has run.
  Initialize();
  if (Settings_Panel) {
    Settings_Panel->SetOwningLocalPlayer(GetOwningLocalPlayer());
    Settings_Panel->SetSettingCollection(GetCurrentCollection());
  }
}

// Saves and reports a clean state even when nothing was changed. The new baselines are stored
// before SaveChanges runs, so a later cancel returns to the applied values.
void UGameSettingScreen::ApplyChanges() {
  if (!Registry) return;
  if (ChangeTracker.HaveSettingsBeenChanged()) {
    ChangeTracker.ApplyChanges();
    ChangeTracker.ClearDirtyState();
  }
  bWasDirty = false;
  OnSettingsDirtyStateChanged(false);
  Registry->SaveChanges();
}

// The tracker reports nothing while restoring, so the dirty flag is reset and announced here, and
// only if it was set.
void UGameSettingScreen::CancelChanges() {
  ChangeTracker.RestoreToInitial();
  ChangeTracker.ClearDirtyState();
  if (bWasDirty) {
    bWasDirty = false;
    OnSettingsDirtyStateChanged(false);
  }
}

// ---- UI actions ------------------------------------------------------------------------------------

namespace {
// Bindings are compared by action alone; the bound player plays no part.
bool SameAction(const FUIActionBindingHandle& A, const FUIActionBindingHandle& B) { return A.Action == B.Action; }
}  // namespace

// Only stores the callback. Keys reach it once the handle has also been passed to
// AddActionBinding.
FUIActionBindingHandle UGameSettingScreen::RegisterUIActionBinding(const FDataTableRowHandle& Action,
                                                                   std::function<void()> Callback) {
  FUIActionBindingHandle Handle;
  Handle.Action = Action;
  Handle.BoundPlayer = GetOwningLocalPlayer();
  RegisteredBindings.push_back({Handle, std::move(Callback)});
  return Handle;
}

void UGameSettingScreen::AddActionBinding(const FUIActionBindingHandle& Handle) {
  for (const FUIActionBindingHandle& Active : ActiveBindings) {
    if (SameAction(Active, Handle)) return;
  }
  ActiveBindings.push_back(Handle);
}

// Leaves the registered callback in place, so the same handle can be made active again later.
void UGameSettingScreen::RemoveActionBinding(const FUIActionBindingHandle& Handle) {
  std::erase_if(ActiveBindings, [&](const FUIActionBindingHandle& Active) { return SameAction(Active, Handle); });
}

// Active bindings are tried in the order they were added, and the first with a matching key and a
// callback takes the event. An active binding without a callback does not swallow the key: the
// search goes on and ends in the base class.
FReply UGameSettingScreen::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  for (const FUIActionBindingHandle& Active : TArray<FUIActionBindingHandle>(ActiveBindings)) {
    if (!Active.Action.DataTable.IsValid()) continue;
    const FCommonInputActionDataBase* Row = Active.Action.GetRow("UGameSettingScreen");
    // A gamepad's button reaches the screen as a key as well.
    if (!Row || (Row->GetKey(ECommonInputType::MouseAndKeyboard) != Event.Key &&
                 Row->GetKey(ECommonInputType::Gamepad) != Event.Key)) {
      continue;
    }
    for (const FRegisteredBinding& Binding : RegisteredBindings) {
      if (SameAction(Binding.Handle, Active) && Binding.Callback) {
        Binding.Callback();
        return FReply::Handled();
      }
    }
  }
  return Super::NativeOnKeyDown(Geometry, Event);
}
