#pragma once
// UCommonButtonGroupBase: buttons of which one at most is selected; selecting one deselects
// the others. The group keeps weak references, so a button that goes leaves it.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class UCommonButtonBase;

class UCommonButtonGroupBase : public UObject {
  QD_CLASS(UCommonButtonGroupBase, UObject)
  void AddWidget(UCommonButtonBase* Button);
  void RemoveWidget(UCommonButtonBase* Button);
  int32 GetButtonCount() const { return Num(Buttons); }
  UCommonButtonBase* GetButtonBaseAtIndex(int32 Index) const;

 protected:
  TArray<TWeakObjectPtr<UCommonButtonBase>> Buttons;

 private:
  void HandleSelectionChanged(UCommonButtonBase* Button, bool bSelected);
};
