/*
 * Checks how player input is configured: which modifiers change an action's value, which mapping
 * contexts a new local player registers, and how a gameplay tag is resolved to an input action.
 * The modifier tests send raw key values through a real player input for one frame and read the
 * action's value back. The configuration tests work on the game setting object and on an input
 * config built in memory. The setting object is shared, so each test that fills its list also
 * empties it.
 */
#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputAction.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Data/KestruneInputConfig.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Input/QD_InputModifiers.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/Settings/QD_GameSettingSettings.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"

namespace {

// The player's shared settings reach the values of actions through the mapping's modifiers.
class InputModifiersTest : public FEngineTestFixture {
 protected:
  void StartPlayer(UClass* LocalPlayerClass) {
    // The class must be set before CreateLocalPlayer, which instantiates it. This choice is what
    // separates the two modifier tests.
    GameInstance->LocalPlayerClass = LocalPlayerClass;
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Context = NewObject<UInputMappingContext>();
    // The order fixes the indexes used by ValueAfterFrame: action 0 is the two-axis mouse, action
    // 1 the one-axis wheel.
    for (EInputActionValueType Type : {EInputActionValueType::Axis2D, EInputActionValueType::Axis1D}) {
      auto* Action = NewObject<UInputAction>(Context);
      Action->ValueType = Type;
      FEnhancedActionKeyMapping& Mapping = Context->MapKey(Action, Type == EInputActionValueType::Axis2D ? "Mouse2D" : "MouseWheelAxis");
      // The modifiers run in list order, inversion before sensitivity. A Y of 3 with inversion and
      // a sensitivity of 2 goes to -3 and then to -6.
      Mapping.Modifiers = {NewObject<UQD_InputModifierAimInversion>(Context), NewObject<UQD_InputModifierSensitivity>(Context)};
      Actions.push_back(Action);
    }
    Controller->GetPlayerInput()->AddMappingContext(Context, 0);
  }
  FVector ValueAfterFrame(int32 ActionIndex, FKey Key, const FVector& Raw) {
    Controller->GetPlayerInput()->InjectInputForKey(Key, Raw);
    // The injected value reaches the action when the frame evaluates the mappings, so reading it
    // before the tick would miss it. GetAxis3D gives one-axis and two-axis values the same form,
    // with unused axes at 0.
    TickFrames(1);
    return Controller->GetPlayerInput()->GetActionValue(Actions[ActionIndex]).GetAxis3D();
  }

  ULocalPlayer* Player = nullptr;
  APlayerController* Controller = nullptr;
  UInputMappingContext* Context = nullptr;
  TArray<UInputAction*> Actions;
};

TEST_F(InputModifiersTest, SharedSettingsInvertAndScaleTheMouseAxes) {
  StartPlayer(UKestruneLocalPlayer::StaticClass());
  UKestruneSettingsShared* Settings = Cast<UKestruneLocalPlayer>(Player)->GetSharedSettings();
  ASSERT_NE(Settings, nullptr);
  // The test changes settings through this pointer, so the modifiers must be reading the same
  // object and not one made per call.
  EXPECT_EQ(Cast<UKestruneLocalPlayer>(Player)->GetSharedSettings(), Settings) << "made once";
  struct FCase {
    bool bInvert;
    double X, Y;
    FVector Expected;
  } Cases[] = {
      {false, 1.0, 1.0, FVector(2, 3, 0)},
      {true, 1.0, 1.0, FVector(2, -3, 0)},
      {true, 0.5, 2.0, FVector(1, -6, 0)},
      {false, 0.0, 1.0, FVector(0, 3, 0)},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Expected.ToString());
    // The settings change between frames while the mapping stays as it is, so the modifiers have
    // to read them at evaluation. In the third case (2, 3) becomes (2 * 0.5, -3 * 2) = (1, -6).
    Settings->InvertVerticalAxis = Case.bInvert;
    Settings->MouseSensitivityX = Case.X;
    Settings->MouseSensitivityY = Case.Y;
    EXPECT_EQ(ValueAfterFrame(0, "Mouse2D", FVector(2, 3, 0)), Case.Expected);
  }
  // A one-axis value goes through the same three-axis sum.
  Settings->MouseSensitivityX = 4.0;
  // 0.5 * 4 = 2 on X. The Y settings left by the last case have no effect, as Y is 0.
  EXPECT_EQ(ValueAfterFrame(1, "MouseWheelAxis", FVector(0.5, 0, 0)), FVector(2, 0, 0));
}

TEST_F(InputModifiersTest, OutsideAGameLocalPlayerValuesPassUnchanged) {
  // The plain engine class has no shared settings to offer, so both modifiers must hand the raw
  // value on.
  StartPlayer(ULocalPlayer::StaticClass());
  EXPECT_EQ(ValueAfterFrame(0, "Mouse2D", FVector(2, 3, 0)), FVector(2, 3, 0));
}

class InputConfigTest : public FEngineTestFixture {};

TEST_F(InputConfigTest, ALocalPlayerRegistersTheGamesMappingContextsWithItsUserSettings) {
  auto* Context = NewObject<UInputMappingContext>(GetTransientPackage(), FName("IMC_Test"));
  UQD_GameSettingSettings* GameSettings = UQD_GameSettingSettings::Get();
  // One context that exists, one path that leads to no asset and one null reference: the last two
  // must be passed over without stopping the registration.
  GameSettings->InputMappingsToRegister = {TSoftObjectPtr<UInputMappingContext>(Context),
                                           TSoftObjectPtr<UInputMappingContext>(FSoftObjectPath("/Game/Input/IMC_Missing.IMC_Missing")),
                                           TSoftObjectPtr<UInputMappingContext>()};
  FString Error;
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  // Emptied right after the player has used it and before the assertion that could leave the test,
  // so the shared list never carries over.
  GameSettings->InputMappingsToRegister.clear();
  ASSERT_NE(Player, nullptr) << *Error;
  auto* Input = Player->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>();
  ASSERT_NE(Input, nullptr);
  const TArray<TObjectPtr<UInputMappingContext>> Expected = {Context};
  EXPECT_EQ(Input->GetUserSettings()->GetRegisteredInputMappingContexts(), Expected) << "what cannot be loaded is skipped";
  // One rebuild serves the whole list, not one for each context.
  EXPECT_EQ(Input->GetRebuildRequestCount(), 1);
  EXPECT_TRUE(Input->GetLastRebuildOptions().bIgnoreAllPressedKeysUntilRelease);

  // Settings initialised again: registered again (once) and rebuilt.
  GameSettings->InputMappingsToRegister = {TSoftObjectPtr<UInputMappingContext>(Context)};
  // Sends the event by hand. The list of registered contexts must still hold one entry, while the
  // rebuild count goes from 1 to 2.
  Input->OnUserSettingsInitialized.Broadcast(Input->GetUserSettings());
  GameSettings->InputMappingsToRegister.clear();
  EXPECT_EQ(Input->GetUserSettings()->GetRegisteredInputMappingContexts(), Expected);
  EXPECT_EQ(Input->GetRebuildRequestCount(), 2);
}

TEST_F(InputConfigTest, ATagFindsTheFirstEntryWithAnActionAndExactlyThatTag) {
  const FGameplayTag Parent = UGameplayTagsManager::Get().AddNativeGameplayTag("InputConfigTest.Jump");
  const FGameplayTag Child = UGameplayTagsManager::Get().AddNativeGameplayTag("InputConfigTest.Jump.High");
  auto* Config = NewObject<UKestruneInputConfig>(GetTransientPackage(), FName("TestInputConfig"));
  auto* First = NewObject<UInputAction>(Config);
  auto* Second = NewObject<UInputAction>(Config);
  // For Child the entry without an action is passed over and First wins over Second by position.
  // Parent is met only in the last entry, although the Child entries before it lie beneath it in
  // the tag tree.
  Config->AbilityInputActions = {{nullptr, Child}, {First, Child}, {Second, Child}, {Second, Parent}};
  EXPECT_EQ(Config->FindAbilityInputActionForTag(Child), First) << "an entry without an action is never returned";
  EXPECT_EQ(Config->FindAbilityInputActionForTag(Parent), Second);
  // Native actions are a separate list, empty here, so the Child entries among the ability actions
  // do not count.
  EXPECT_EQ(Config->FindNativeInputActionForTag(Child, /*bLogNotFound=*/false), nullptr);
  EXPECT_FALSE(Log.ContainsSubstring("Can't find")) << "a silent miss";

  Config->AbilityInputActions = {{First, Child}};
  // A miss is logged when the second argument is left out, unlike the silent lookup above.
  EXPECT_EQ(Config->FindAbilityInputActionForTag(Parent), nullptr) << "no parent matching";
  EXPECT_TRUE(Log.Contains("Can't find AbilityInputAction for InputTag [InputConfigTest.Jump] on InputConfig [TestInputConfig]."));
  EXPECT_EQ(Config->FindNativeInputActionForTag(Parent), nullptr);
  EXPECT_TRUE(Log.Contains("Can't find NativeInputAction for InputTag [InputConfigTest.Jump] on InputConfig [TestInputConfig]."));
}

}  // namespace
