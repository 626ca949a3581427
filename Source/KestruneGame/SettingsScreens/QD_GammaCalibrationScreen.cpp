/*
 * Builds and drives a screen of three grey squares whose brightness follows the current display
 * gamma, with a slider for that gamma below them. SetRegistry finds the gamma setting, initializes
 * the screen, adds a slider row for the setting and subscribes to its changes. A change of the
 * setting calls RefreshPicture, which reads the gamma back from the local settings and recolours
 * the squares. The texts come from the registry as well, so RefreshTexts runs both when the tree
 * is built and when a registry is set. Registry and setting are held weakly and checked before
 * use.
 */
#include "KestruneGame/SettingsScreens/QD_GammaCalibrationScreen.h"

#include <algorithm>
#include <cmath>

#include "GameSettings/GameSettingListEntry.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingRegistry.h"
#include "KestruneGame/UI/KestruneButtonBase.h"
#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/Slider.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UQD_GammaCalibrationScreen, KestruneGame) {}

namespace {
// Indexed like SymbolLevels, darkest first; the two lists must keep the same order or a label
// describes the wrong square.
const char* const SymbolLabelKeys[UQD_GammaCalibrationScreen::NumSymbols] = {
    "MENU_Settings_GammaCalibration_BarelyVisible", "MENU_Settings_GammaCalibration_Visible",
    "MENU_Settings_GammaCalibration_ClearlyVisible"};
}  // namespace

UQD_GammaCalibrationScreen::UQD_GammaCalibrationScreen() {
  // Back closes the screen just as the Done button does, so both ways out pass through
  // NativeOnDeactivated.
  bIsBackHandler = true;
  bIsModal = true;
  bIsFocusable = true;
}

float UQD_GammaCalibrationScreen::ShownBrightness(float Linear, float Gamma) {
  // A gamma outside any sensible range (or not a number) draws as the usual 2.2.
  const float SafeGamma = std::isfinite(Gamma) && Gamma >= 0.5f && Gamma <= 5.f ? Gamma : 2.2f;
  // The clamp keeps a negative level from turning into a NaN in pow. At gamma 2.2 the levels
  // 0.002, 0.01 and 0.04 come out at about 0.06, 0.12 and 0.23; a higher gamma lifts all three.
  return std::pow(std::clamp(Linear, 0.f, 1.f), 1.f / SafeGamma);
}

UBorder* UQD_GammaCalibrationScreen::GetSymbol(int32 Index) const {
  // Also null for a valid index as long as the widget tree has not been built.
  return Index >= 0 && Index < NumSymbols ? Symbols[Index] : nullptr;
}

void UQD_GammaCalibrationScreen::BuildWidgetTree() {
  auto* Background = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("Background"));
  // Opaque black, so the dark squares are judged against black and not against the screen
  // underneath.
  Background->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 1.f));
  Background->SetPadding(FMargin(48.f, 32.f));
  WidgetTree->RootWidget = Background;
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Column"));
  Background->SetContent(Column);

  Text_Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Title"));
  Text_Title->SetFont(FSlateFontInfo(FName("Bold"), 24));
  Column->AddChildToVerticalBox(Text_Title)->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));
  Text_Body = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Body"));
  Text_Body->SetAutoWrapText(true);
  Column->AddChildToVerticalBox(Text_Body)->SetPadding(FMargin(0.f, 0.f, 0.f, 24.f));

  auto* Picture = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Box_Picture"));
  Column->AddChildToVerticalBox(Picture)->SetHorizontalAlignment(HAlign_Center);
  for (int32 I = 0; I < NumSymbols; ++I) {
    auto* Cell = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName(FString::Printf("Box_Symbol%d", I)));
    Picture->AddChildToHorizontalBox(Cell)->SetPadding(FMargin(24.f, 0.f));
    auto* Size = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), FName(FString::Printf("Size_Symbol%d", I)));
    // The border has no content to give it a size, so the size box fixes it at 160 by 160.
    Size->SetWidthOverride(160.f);
    Size->SetHeightOverride(160.f);
    Cell->AddChildToVerticalBox(Size)->SetHorizontalAlignment(HAlign_Center);
    Symbols[I] = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName(FString::Printf("Symbol%d", I)));
    Size->SetContent(Symbols[I]);
    SymbolLabels[I] = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(FString::Printf("Text_Symbol%d", I)));
    SymbolLabels[I]->SetJustification(ETextJustify::Center);
    SymbolLabels[I]->SetColorAndOpacity(FLinearColor(0.7f, 0.7f, 0.7f, 1.f));
    Cell->AddChildToVerticalBox(SymbolLabels[I])->SetPadding(FMargin(0.f, 8.f, 0.f, 0.f));
  }

  // Left empty here; SetRegistry puts the slider row in, because the setting is not known to this
  // method.
  Box_Gamma = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Gamma"));
  Column->AddChildToVerticalBox(Box_Gamma)->SetPadding(FMargin(0.f, 32.f, 0.f, 16.f));
  Button_Done = WidgetTree->ConstructWidget<UKestruneButtonBase>(UKestruneButtonBase::StaticClass(), FName("Button_Done"));
  Column->AddChildToVerticalBox(Button_Done)->SetHorizontalAlignment(HAlign_Right);
  Button_Done->OnClicked().AddWeakLambda(this, [this](UCommonButtonBase*) { DeactivateWidget(); });

  RefreshTexts();
  RefreshPicture();
}

void UQD_GammaCalibrationScreen::SetRegistry(UQD_GameSettingRegistry* InRegistry) {
  // The old subscription has to go before GammaSetting is overwritten, since the handle belongs to
  // the old setting's event.
  if (UGameSettingValueScalarDynamic* Old = GammaSetting.Get()) Old->OnSettingChangedEvent.Remove(GammaChangedHandle);
  // Stored before Initialize so that a tree built by that call already finds its texts in
  // RefreshTexts.
  Registry = InRegistry;
  GammaSetting = InRegistry ? Cast<UGameSettingValueScalarDynamic>(InRegistry->FindSettingByDevName(FName("DisplayGamma"))) : nullptr;
  Initialize();
  if (UGameSettingValueScalarDynamic* Gamma = GammaSetting.Get()) {
    GammaChangedHandle = Gamma->OnSettingChangedEvent.AddWeakLambda(
        this, [this](UGameSetting*, EGameSettingChangeReason) { RefreshPicture(); });
  }
  if (Box_Gamma) {
    // A second call replaces the old row instead of adding another; with no gamma setting the box
    // stays empty and GammaEntry null.
    Box_Gamma->ClearChildren();
    GammaEntry = nullptr;
    if (UGameSettingValueScalarDynamic* Gamma = GammaSetting.Get()) {
      GammaEntry = CreateWidget<UGameSettingListEntrySetting_Scalar>(this);
      GammaEntry->SetOwningLocalPlayer(GetOwningLocalPlayer());
      GammaEntry->Initialize();
      GammaEntry->SetSetting(Gamma);
      Box_Gamma->AddChildToVerticalBox(GammaEntry);
    }
  }
  // Repeated here because the tree may have been built earlier with another registry or none.
  RefreshTexts();
  RefreshPicture();
}

void UQD_GammaCalibrationScreen::RefreshTexts() {
  UQD_GameSettingRegistry* Texts = Registry.Get();
  // Without a registry the key itself is shown, so a missing table is visible on screen.
  auto Text = [Texts](const char* Key) { return Texts ? Texts->GetSettingsText(Key) : FText::FromString(Key); };
  if (Text_Title) Text_Title->SetText(Text("MENU_Settings_GammaCalibration_Title"));
  if (Text_Body) Text_Body->SetText(Text("MENU_Settings_GammaCalibration_Body"));
  for (int32 I = 0; I < NumSymbols; ++I) {
    if (SymbolLabels[I]) SymbolLabels[I]->SetText(Text(SymbolLabelKeys[I]));
  }
  if (Button_Done) Button_Done->SetButtonText(Text("MENU_Settings_GammaCalibration_Done"));
}

void UQD_GammaCalibrationScreen::RefreshPicture() {
  const UKestruneSettingsLocal* Local = UKestruneSettingsLocal::Get();
  // Read from the local settings, not from the setting object, so the picture also works without a
  // registry; 2.2 stands in when there are no settings.
  const float Gamma = Local ? Local->GetDisplayGamma() : 2.2f;
  for (int32 I = 0; I < NumSymbols; ++I) {
    const float Shown = ShownBrightness(SymbolLevels[I], Gamma);
    if (Symbols[I]) Symbols[I]->SetBrushColor(FLinearColor(Shown, Shown, Shown, 1.f));
  }
}

void UQD_GammaCalibrationScreen::NativeOnDeactivated() {
  // Leaving the calibration counts as having calibrated; the flag is saved with the settings.
  if (UKestruneSettingsLocal* Local = UKestruneSettingsLocal::Get()) Local->bHasCompletedGammaCalibration = true;
  Super::NativeOnDeactivated();
}

UWidget* UQD_GammaCalibrationScreen::NativeGetDesiredFocusTarget() const {
  // The slider comes first so that the gamma can be moved at once by keyboard or gamepad; without
  // a slider row the Done button takes the focus.
  if (GammaEntry && GammaEntry->GetSlider()) return GammaEntry->GetSlider();
  return Button_Done;
}
