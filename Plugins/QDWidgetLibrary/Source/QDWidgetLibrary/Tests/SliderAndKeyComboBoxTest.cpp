// The settings screen's slider (clicks and arrow keys, in steps when asked) and the key combo
// box with its generator delegates.
#include <gtest/gtest.h>

#include "KestruneSlider.h"
#include "Object/Class.h"
#include "Object/UObjectGlobals.h"
#include "QD_ComboBoxKey.h"
#include "Testing/EngineTestFixture.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"

namespace {

class SliderAndKeyComboBoxTest : public FEngineTestFixture {};

// Each broadcast lands in Heard, so the final list checks both the values and the calls that must
// stay silent.
TEST_F(SliderAndKeyComboBoxTest, TheSliderFollowsClicksAndStepsAndTellsOnlyRealChanges) {
  auto* Slider = NewWidget<UKestruneSlider>(GameInstance);
  TArray<float> Heard;
  Slider->OnValueChanged.AddLambda([&](float Value) { Heard.push_back(Value); });
  Slider->SetStepSize(0.25f);
  // The bar starts at x 100 and is 200 wide, so a click at x 160 gives (160 - 100) / 200 = 0.3,
  // which the 0.25 step leaves alone for now.
  const FGeometry Bar{FVector2D(100.0, 0.0), FVector2D(200.0, 20.0)};
  FPointerEvent Click;
  Click.EffectingButton = FKey("LeftMouseButton");
  Click.ScreenPosition = FVector2D(160.0, 10.0);
  Slider->NativeOnMouseButtonDown(Bar, Click);
  EXPECT_FLOAT_EQ(Slider->GetValue(), 0.3f) << "the mouse moves freely";
  // Switched by a script, as the settings screen's content does.
  UFunction* UsesStep = Slider->FindFunction("SetMouseUsesStep");
  ASSERT_TRUE(UsesStep && UsesStep->HasAnyFunctionFlags(FUNC_BlueprintCallable));
  TArray<uint8> Parms(static_cast<std::size_t>(UsesStep->GetParmsSize()) + 8);
  // The buffer must be initialised before the parameter is written into it, and destroyed only
  // after ProcessEvent has read it.
  UsesStep->InitializeParms(Parms.data());
  *UsesStep->FindPropertyByName("InUsesStep")->ContainerPtrToValuePtr<bool>(Parms.data()) = true;
  Slider->ProcessEvent(UsesStep, Parms.data());
  UsesStep->DestroyParms(Parms.data());
  // The same click now snaps from 0.3 to the nearest step, 0.25.
  Slider->NativeOnMouseButtonDown(Bar, Click);
  EXPECT_FLOAT_EQ(Slider->GetValue(), 0.25f);
  Slider->NativeOnKeyDown(Bar, {EKeys::Right});
  Slider->NativeOnKeyDown(Bar, {EKeys::Right});
  Slider->NativeOnKeyDown(Bar, {EKeys::Right});
  // Three presses already reach 1.0; this fourth one is held there and adds no entry to Heard.
  Slider->NativeOnKeyDown(Bar, {EKeys::Right});
  EXPECT_FLOAT_EQ(Slider->GetValue(), 1.0f) << "never past the end";
  EXPECT_EQ(Heard, (TArray<float>{0.3f, 0.25f, 0.5f, 0.75f, 1.0f}));
  // A click this far left would pull the value to 0 if it were handled, so staying at 1.0 shows it
  // was ignored.
  Click.ScreenPosition = FVector2D(-1e30, 10.0);
  Slider->SetIsEnabled(false);
  Slider->NativeOnMouseButtonDown(Bar, Click);
  EXPECT_FLOAT_EQ(Slider->GetValue(), 1.0f) << "a disabled slider stays";
  // Not-a-number falls back to 0 instead of keeping the previous 1.0.
  Slider->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Slider->GetValue(), 0.0f);
}

TEST_F(SliderAndKeyComboBoxTest, TheKeyComboBoxHandsOutItsGeneratorsAndSelectsOnlyHeldKeys) {
  auto* Box = NewWidget<UQD_ComboBoxKey>(GameInstance);
  Box->AddOption("Low");
  Box->AddOption("High");
  TArray<FName> Selected;
  Box->OnSelectionChanged.AddLambda([&](FName Key, uint8) { Selected.push_back(Key); });
  Box->SetSelectedOption("High");
  Box->SetSelectedOption("High");
  // Selecting the held key again is silent, but a key the box does not hold clears the selection
  // and reports an empty name.
  Box->SetSelectedOption("Missing");
  EXPECT_EQ(Selected, (TArray<FName>{FName("High"), FName()}));

  UTextBlock* Made = nullptr;
  // Bound through the getter and executed through the member below, which shows that both reach
  // the same delegate.
  Box->GetOnGenerateItemWidget().BindLambda([&](FName Key) -> UWidget* {
    Made = NewWidget<UTextBlock>(Box);
    Made->SetText(FText::FromString(Key.ToString()));
    return Made;
  });
  EXPECT_EQ(Box->OnGenerateItemWidget.Execute("Low"), Made);
  EXPECT_EQ(Made->GetText().ToString(), "Low");
  EXPECT_FALSE(Box->GetOnGenerateContentWidget().IsBound());
}

}  // namespace
