// The controls page's key row: a key chosen on the press-any-key panel, the warning for a key
// other actions use, and a cancelled capture.

#include <gtest/gtest.h>

#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedInputUserSettings.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingListEntry_KBMInput.h"
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Button.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"

// The row as its script shows it: the texts it is given.
class UTestKeyRow : public UQD_GameSettingListEntry_KBMInput {
  QD_CLASS(UTestKeyRow, UQD_GameSettingListEntry_KBMInput)
 public:
  // The last text given for each slot. A rebind that does not happen leaves the old text in place,
  // which the tests rely on.
  FString PrimaryText, SecondaryText;

 protected:
  void SetPrimaryKeyText(const FText& KeyText) override { PrimaryText = KeyText.ToString(); }
  void SetSecondaryKeyText(const FText& KeyText) override { SecondaryText = KeyText.ToString(); }
};
QD_IMPLEMENT_CLASS(UTestKeyRow, KestruneGameTests) {}

namespace {

using ESlot = EPlayerMappableKeySlot;

// Builds the chain a rebind runs through: a mapping context registered with the player's user
// settings, the Interact row of the default profile, a setting made from that row, and a widget
// showing it.
class KeyRebindingEntryTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Context = NewObject<UInputMappingContext>(GetTransientPackage(), FName("IMC_KeyRebindingEntryTest"));
    Context->AddToRoot();
    auto* Action = NewObject<UInputAction>(Context);
    // Jump and Crouch both use K, so binding K to Interact has two names to warn about, while Q
    // and Z are free.
    const std::pair<const char*, FKey> Mappings[] = {
        {"Jump", EKeys::SpaceBar}, {"Jump", EKeys::K}, {"Crouch", EKeys::K}, {"Interact", EKeys::E}};
    // A single action serves these mappings, as the rows are told apart by the mapping name.
    for (const auto& [Name, Key] : Mappings) {
      Context->MapKey(Action, Key).PlayerMappableKeySettings = {FName(Name), FText::FromString(Name),
                                                                FText::FromString("Actions")};
    }
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << Error;
    auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player);
    // Registering the context gives the profile its rows, so it has to come before
    // FindKeyMappingRow, whose result is dereferenced below.
    Input->GetUserSettings()->RegisterInputMappingContext(Context);
    TickFrames(1);  // the player's layout goes on the screen
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
    ASSERT_NE(UPrimaryGameLayout::GetPrimaryGameLayout(Player), nullptr);

    const UEnhancedPlayerMappableKeyProfile* Profile =
        Input->GetUserSettings()->GetKeyProfileWithIdentifier(UEnhancedInputUserSettings::DefaultProfileIdentifier);
    FPlayerMappableKeyQueryOptions Options;
    // W only stands for its kind of key: with basic types matched, keyboard keys pass the query
    // and gamepad keys do not.
    Options.KeyToMatch = EKeys::W;
    Options.bMatchBasicKeyTypes = true;
    Setting = NewObject<UQD_SettingKeyboardInput>(GameInstance);
    Setting->InitializeFromMappingRow(Profile, *Profile->FindKeyMappingRow("Interact"), Options);
    Setting->Initialize(Player);
    Row = CreateWidget<UTestKeyRow>(Player, UTestKeyRow::StaticClass());
    ASSERT_NE(Row, nullptr);
    // Gives the row its first texts, which is why PrimaryText is E before a key is pressed.
    Row->SetSetting(Setting);
  }
  void TearDown() override {
    // Undoes AddToRoot, otherwise the context would outlive the test.
    Context->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  UCommonActivatableWidgetContainerBase* Modal() const {
    return UPrimaryGameLayout::GetPrimaryGameLayout(Player)->GetLayerWidget(QD::UI::GetLayerModalTag());
  }

  UInputMappingContext* Context = nullptr;
  ULocalPlayer* Player = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
  UQD_SettingKeyboardInput* Setting = nullptr;
  UTestKeyRow* Row = nullptr;
};

TEST_F(KeyRebindingEntryTest, AKeyOtherActionsUseAsksFirstAndAnyKeyConfirms) {
  EXPECT_EQ(Row->PrimaryText, "E");
  Row->Button_PrimaryKey->OnClicked.Broadcast();
  ASSERT_EQ(Modal()->GetNumWidgets(), 1);
  Viewport->PressKey(EKeys::K);
  ASSERT_EQ(Modal()->GetNumWidgets(), 1);  // the warning replaced the capture panel
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  ASSERT_NE(List.FindByName(FName("Text_Warning")), nullptr);
  // Each name is followed by a comma and a space, and the sentence brings its own leading space,
  // hence the two spaces after Crouch.
  EXPECT_EQ(List.FindByName(FName("Text_Warning"))->Text,
            "K is already bound to Jump, Crouch,  are you sure you want to rebind it?");
  EXPECT_EQ(List.FindByName(FName("Text_Cancel"))->Text,
            "Press escape to cancel, or press K again to confirm rebinding.");
  // K is held back while the warning is open; the binding is still E until another key comes.
  EXPECT_EQ(Setting->GetKeyTextForSlot(ESlot::First).ToString(), "E");

  Viewport->PressKey(EKeys::X);  // any key confirms; K is what gets bound
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  EXPECT_EQ(Setting->GetKeyTextForSlot(ESlot::First).ToString(), "K");
  EXPECT_EQ(Row->PrimaryText, "K");
}

TEST_F(KeyRebindingEntryTest, AFreeKeyBindsAtOnceAndACancelledCaptureKeepsTheBinding) {
  Row->RequestKeyForSlot(ESlot::Second);
  Viewport->PressKey(EKeys::Escape);
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  // Interact was given one key, so its second slot starts empty and reads None.
  EXPECT_EQ(Setting->GetKeyTextForSlot(ESlot::Second).ToString(), "None");

  Row->RequestKeyForSlot(ESlot::Second);
  Viewport->PressKey(EKeys::Q);
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  EXPECT_EQ(Row->SecondaryText, "Q");

  // Without a warning panel class nothing is rebound at all.
  Row->KeyAlreadyBoundWarningPanelClass = nullptr;
  Row->RequestKeyForSlot(ESlot::Second);
  // Z is free, so no warning would be due, and the missing class still stops the rebind.
  Viewport->PressKey(EKeys::Z);
  EXPECT_EQ(Row->SecondaryText, "Q");

  // A released row lets go of its setting, so a row used again does not start out on the old one.
  Row->NativeOnEntryReleased();
  EXPECT_EQ(Row->GetKeyboardInputSetting(), nullptr);
}

// The modal layer hands the closed capture panel out again for the next capture.
TEST_F(KeyRebindingEntryTest, ACancelledCaptureLeavesNoHandlerOnTheReusedPanel) {
  Row->RequestKeyForSlot(ESlot::First);
  Viewport->PressKey(EKeys::Escape);
  // The panel now serves the second slot. A handler left over from the first request would also
  // put Q in the first slot, so PrimaryText staying E shows that it is gone.
  Row->RequestKeyForSlot(ESlot::Second);
  Viewport->PressKey(EKeys::Q);
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  EXPECT_EQ(Row->PrimaryText, "E");
  EXPECT_EQ(Row->SecondaryText, "Q");
}

}  // namespace
