#pragma once
// UQD_ComboBoxKey: a key combo box whose generator delegates scripts bind.

#include "UI/ComboBoxKey.h"

class UQD_ComboBoxKey : public UComboBoxKey {
  QD_CLASS(UQD_ComboBoxKey, UComboBoxKey)

  FGenerateWidgetEvent& GetOnGenerateContentWidget() { return OnGenerateContentWidget; }
  FGenerateWidgetEvent& GetOnGenerateItemWidget() { return OnGenerateItemWidget; }
};
