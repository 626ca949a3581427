/*
 * Listens to the selection event of each button added and, when one becomes selected, deselects
 * the rest. Buttons are held weakly, so the group does not keep them alive.
 */
#include "UI/CommonButtonGroupBase.h"

#include "Object/Reflection.h"
#include "UI/CommonButtonBase.h"

QD_IMPLEMENT_CLASS(UCommonButtonGroupBase, CommonUI) {}

void UCommonButtonGroupBase::AddWidget(UCommonButtonBase* Button) {
  // A duplicate would bind the handler twice.
  if (!IsValid(Button) || Contains(Buttons, TWeakObjectPtr<UCommonButtonBase>(Button))) return;
  Buttons.emplace_back(Button);
  Button->OnSelectedChanged().AddUObject(this, &UCommonButtonGroupBase::HandleSelectionChanged);
}

void UCommonButtonGroupBase::RemoveWidget(UCommonButtonBase* Button) {
  std::erase(Buttons, TWeakObjectPtr<UCommonButtonBase>(Button));
  if (Button) Button->OnSelectedChanged().RemoveAll(this);
}

UCommonButtonBase* UCommonButtonGroupBase::GetButtonBaseAtIndex(int32 Index) const {
  // Null for a bad index or a button that is gone.
  return IsValidIndex(Buttons, Index) ? Buttons[static_cast<std::size_t>(Index)].Get() : nullptr;
}

void UCommonButtonGroupBase::HandleSelectionChanged(UCommonButtonBase* Button, bool bSelected) {
  // Deselections stop here. Selecting B while A is selected deselects A, whose own event returns
  // at this line.
  if (!bSelected || !Contains(Buttons, TWeakObjectPtr<UCommonButtonBase>(Button))) return;
  for (const TWeakObjectPtr<UCommonButtonBase>& Other : Buttons) {
    if (UCommonButtonBase* O = Other.Get(); O && O != Button) O->SetIsSelected(false, false);
  }
}
