#pragma once
// UQD_ActionUserWidget: the key prompt. It follows an enhanced-input action (optionally within
// a mapping context), rows of the common UI's action table, or a fixed key; resolves the key
// for the player's input method; and shows the platform's icon for it or, without one, a text
// label on a key background sized for one or more characters.

#include "Input/InputCoreTypes.h"
#include "Object/Delegates.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/CommonBoundActionButton.h"
#include "UI/CommonInput.h"

class UCommonBorder;
class UImage;
class UInputAction;
class UInputMappingContext;
class UMaterialInstanceDynamic;
class UOverlay;
class UTextBlock;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnActionWidgetInputMethodChanged, bool /*bUsingGamepad*/);
DECLARE_MULTICAST_DELEGATE(FOnActionWidgetUpdated);

class UQD_ActionUserWidget : public UCommonUserWidget {
  QD_CLASS(UQD_ActionUserWidget, UCommonUserWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void SetEnhancedInputAction(UInputAction* Action);
  void SetEnhancedInputMappingContext(UInputMappingContext* Context);
  void SetInputAction(const FDataTableRowHandle& Row);
  void SetInputActions(const TArray<FDataTableRowHandle>& Rows);
  void SetInputActionKeyIndex(int32 Index);
  void SetKey(const FKey& Key);
  void SetInputOwnerIndex(int32 Index);
  // The action of a bound-action handle (its legacy row; handles carry no enhanced action).
  void SetInputActionBinding(const FUIActionBindingHandle& Binding);

  FText GetDisplayText() const;
  virtual FSlateBrush GetIcon() const;
  bool IsBoundToAnyKey() const { return ResolveBoundKey().IsValid(); }
  virtual bool IsHeldAction() const;
  // The label the widget shows for the resolved key (empty without one).
  FText GetKeyLabel() const;
  // A dynamic instance of the icon's material, made and put into the icon on first need; none
  // when the icon is not drawn with a material.
  UMaterialInstanceDynamic* GetIconDynamicMaterial();
  // A headless game has no designer.
  bool GetIsDesignTime() const { return false; }
  // Bound to the input subsystem's rebuilt mappings and the user settings' applied keys.
  void OnInputControlBindingsChanged();
  void OnInputSettingsChanged();
  bool IsShowingText() const { return bShowingText; }

  FOnActionWidgetInputMethodChanged OnInputMethodChanged;
  FOnActionWidgetUpdated OnInputIconUpdated;
  FOnActionWidgetUpdated OnInputActionBoundKeyUpdated;

  // The hold progress (0..1) of a held action, as the progress material's scalar.
  void SetHoldProgress(float Progress);
  // Bound to the enhanced input component of the input owner's controller.
  void OnInputStarted();
  void OnInputEnded();

  FSlateBrush ProgressMaterialBrush;
  FName ProgressMaterialParam;
  UMaterialInstanceDynamic* ProgressDynamicMaterial = nullptr;
  TOptional<uint32> OnInputStartedBinding;
  TOptional<uint32> OnInputCompletedBinding;
  TOptional<uint32> OnInputCanceledBinding;
  FSlateBrush SingleCharKeyBackgroundBrush;
  FSlateBrush MultiCharKeyBackgroundBrush;
  FSlateBrush IconRimBrush;
  TArray<FDataTableRowHandle> InputActions;
  TObjectPtr<UInputAction> EnhancedInputAction;
  TObjectPtr<UInputMappingContext> EnhancedInputMappingContext;
  int32 InputKeyIndex = -1;
  FKey InputKey;
  bool bUseLongKeyNames = true;
  int32 InputOwnerIndex = -1;

  UOverlay* RootContainer = nullptr;
  UImage* InputIcon = nullptr;
  UImage* ProgressImage = nullptr;
  UCommonBorder* KeyboardKeyBackground = nullptr;
  UTextBlock* KeyboardKeyLabel = nullptr;
  FSlateBrush Icon;

  virtual void Refresh();

 protected:
  void BuildWidgetTree() override;
  void NativeConstruct() override;
  void NativeDestruct() override;
  // Script events.
  virtual void BP_OnActionUpdated() {}
  virtual void BP_OnActionPressed() {}
  virtual void BP_OnActionReleased() {}

 private:
  ULocalPlayer* GetInputOwner() const;
  ECommonInputType GetInputType() const;
  TArray<FKey> GetCandidateKeys() const;
  FKey ResolveBoundKey() const;
  void HandleInputMethodChanged(ECommonInputType InputType);
  void RefreshAndAnnounce();
  // Removes the three bindings; with bRebind and an action, binds them again.
  void UpdateEnhancedInputBindings(bool bRebind);
  class UEnhancedInputComponent* GetOwnerInputComponent() const;
  bool bShowingText = false;
};
