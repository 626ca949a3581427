#pragma once
// UCommonBoundActionButton: a button of the action bar that stands for an action bound through
// the action router: the action's row and the local player whose binding it is.

#include "UI/CommonButtonBase.h"

class UHorizontalBox;
class UTextBlock;

struct FUIActionBindingHandle {
  FDataTableRowHandle Action;
  TWeakObjectPtr<ULocalPlayer> BoundPlayer;
  bool IsValid() const { return Action.GetRow("FUIActionBindingHandle") != nullptr; }
  FText GetDisplayName() const;
};

class UCommonBoundActionButton : public UCommonButtonBase {
  QD_CLASS(UCommonBoundActionButton, UCommonButtonBase)

  void SetRepresentedAction(const FUIActionBindingHandle& InBindingHandle);
  const FUIActionBindingHandle& GetRepresentedAction() const { return BindingHandle; }
  FText GetActionNameText() const;

 protected:
  UWidget* BuildButtonContent() override;
  // The action's name on the button's text block.
  void UpdateInputActionWidget() override;

  UHorizontalBox* ContentBox = nullptr;
  UTextBlock* Text_ActionName = nullptr;
  FUIActionBindingHandle BindingHandle;
};
