#pragma once
// UQD_GammaCalibrationScreen: the screen the settings' gamma calibration opens on the modal
// layer. Three dark symbols on black, drawn with the display gamma in force, tell the player
// when the gamma is right (the left one barely visible); below them the settings screen's own
// gamma slider moves it. Back (or the button) closes it and marks the calibration done; the new
// gamma stays a pending change of the settings screen until the player applies or cancels.

#include "Object/WeakObjectPtr.h"
#include "UI/CommonActivatableWidget.h"

class UBorder;
class UGameSettingListEntrySetting_Scalar;
class UGameSettingValueScalarDynamic;
class UKestruneButtonBase;
class UQD_GameSettingRegistry;
class UTextBlock;

class UQD_GammaCalibrationScreen : public UCommonActivatableWidget {
  QD_CLASS(UQD_GammaCalibrationScreen, UCommonActivatableWidget)
  UQD_GammaCalibrationScreen();

  static constexpr int32 NumSymbols = 3;
  // Linear brightness of each symbol, from the one that should be barely visible up.
  static constexpr float SymbolLevels[NumSymbols] = {0.002f, 0.01f, 0.04f};
  // The brightness a symbol of linear brightness shows with at the display gamma.
  static float ShownBrightness(float Linear, float Gamma);

  // Texts come from the registry's string table and the slider is its "DisplayGamma" setting;
  // without a registry the screen shows the picture alone.
  void SetRegistry(UQD_GameSettingRegistry* InRegistry);

  UBorder* GetSymbol(int32 Index) const;
  UGameSettingListEntrySetting_Scalar* GetGammaEntry() const { return GammaEntry; }
  UKestruneButtonBase* GetDoneButton() const { return Button_Done; }

 protected:
  void BuildWidgetTree() override;
  void NativeOnDeactivated() override;
  UWidget* NativeGetDesiredFocusTarget() const override;

 private:
  void RefreshTexts();
  // Redraws the symbols with the gamma in force.
  void RefreshPicture();

  TWeakObjectPtr<UQD_GameSettingRegistry> Registry;
  TWeakObjectPtr<UGameSettingValueScalarDynamic> GammaSetting;
  FDelegateHandle GammaChangedHandle;
  UTextBlock* Text_Title = nullptr;
  UTextBlock* Text_Body = nullptr;
  UBorder* Symbols[NumSymbols] = {};
  UTextBlock* SymbolLabels[NumSymbols] = {};
  UGameSettingListEntrySetting_Scalar* GammaEntry = nullptr;
  class UVerticalBox* Box_Gamma = nullptr;
  UKestruneButtonBase* Button_Done = nullptr;
};
