#pragma once
// UGameSettingScreen: the settings screen, an activatable widget that makes its registry when
// first asked, tracks which settings changed, shows one page at a time (nested pages on a
// navigation stack), and applies or cancels the changes.

#include "GameSettings/GameSettingRegistry.h"
#include "GameSettings/GameSettingRegistryChangeTracker.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/CommonBoundActionButton.h"

class UGameSettingPanel;
class UVerticalBox;

class UGameSettingScreen : public UCommonActivatableWidget {
  QD_CLASS(UGameSettingScreen, UCommonActivatableWidget)
  UGameSettingScreen();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The registry, made (and watched) on the first call.
  UGameSettingRegistry* GetOrCreateRegistry();
  UGameSettingRegistry* GetRegistry() const { return Registry.Get(); }
  UGameSettingPanel* GetSettingsPanel() const { return Settings_Panel; }

  // Shows a top-level page by developer name; false when there is none.
  bool NavigateToSettings(FName SettingDevName);
  // Opens a nested page above the current one.
  void PushSettingCollection(UGameSettingCollection* Collection);
  // Closes the nested page on top; false when only the top-level page is left.
  bool AttemptToPopNavigation();
  UGameSettingCollection* GetCurrentCollection() const;
  int32 GetNavigationDepth() const { return Num(NavigationStack); }

  // ---- UI actions ------------------------------------------------------------------------
  // Binds an input action's row to a callback; the binding acts once it is active.
  FUIActionBindingHandle RegisterUIActionBinding(const FDataTableRowHandle& Action, std::function<void()> Callback);
  void AddActionBinding(const FUIActionBindingHandle& Handle);
  void RemoveActionBinding(const FUIActionBindingHandle& Handle);
  const TArray<FUIActionBindingHandle>& GetActionBindings() const { return ActiveBindings; }
  // An active binding whose keyboard or gamepad key this is runs.
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

  bool HaveSettingsBeenChanged() const { return ChangeTracker.HaveSettingsBeenChanged(); }
  virtual void ApplyChanges();
  // Every changed setting returns to its initial value.
  virtual void CancelChanges();

 protected:
  void BuildWidgetTree() override;
  virtual UGameSettingRegistry* CreateRegistry() { return nullptr; }
  virtual void OnSettingsDirtyStateChanged(bool bSettingsDirty) {}
  // Widgets above the list (tabs), added to the screen's box before the list.
  virtual void AddScreenHeader(UVerticalBox& Box) {}
  UVerticalBox* Box_Screen = nullptr;
  UGameSettingPanel* Settings_Panel = nullptr;

 private:
  void HandleSettingChanged(UGameSetting* Setting, EGameSettingChangeReason Reason);
  void HandleEditConditionChanged(UGameSetting* Setting);
  void ShowCurrentCollection();

  struct FRegisteredBinding {
    FUIActionBindingHandle Handle;
    std::function<void()> Callback;
  };
  TArray<FRegisteredBinding> RegisteredBindings;
  TArray<FUIActionBindingHandle> ActiveBindings;
  TObjectPtr<UGameSettingRegistry> Registry;
  FGameSettingRegistryChangeTracker ChangeTracker;
  TArray<TObjectPtr<UGameSettingCollection>> NavigationStack;
  bool bWasDirty = false;
};
