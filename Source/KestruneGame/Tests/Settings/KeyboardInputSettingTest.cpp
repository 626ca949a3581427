// The controls page's key setting: finding its key profile through the game's local player,
// reading a row's keys, rebinding a slot, and putting the row back.

#include <gtest/gtest.h>

#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedInputUserSettings.h"
#include "Input/InputMappingContext.h"
#include "Core/FileManager.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/QD_GameSettingSettings.h"
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"

namespace {

using ESlot = EPlayerMappableKeySlot;

// Runs the keyboard setting against real user settings: a player is started, a mapping context is
// registered with it, and settings are made from rows of its key profiles. A setting finds its
// profile again through the player by the profile's identifier, so two settings on one row work on
// the same keys. Changes adds up the Change notices of the settings made in a test, so a test sets
// it to zero where earlier rebinds would blur the count. StartPlayer must come before the helpers
// that read a profile.
class KeyboardInputSettingTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // Only the contexts these tests make: the game's own would bind keys of their own.
    SavedMappings = UQD_GameSettingSettings::Get()->InputMappingsToRegister;
    // The list belongs to a shared object that outlives the test, so TearDown puts the saved copy
    // back.
    UQD_GameSettingSettings::Get()->InputMappingsToRegister.clear();
    Context = NewObject<UInputMappingContext>(GetTransientPackage(), FName("IMC_KeyboardSettingTest"));
    Context->AddToRoot();
    auto* Action = NewObject<UInputAction>(Context);
    // Jump has two keyboard keys, which fill slots First and Second, and a gamepad key to show the
    // filter at work. Interact and Use share E so that one key can answer with two names.
    const struct {
      const char* Name;
      const char* DisplayName;
      FKey Key;
    } Mappings[] = {
        {"Jump", "Jump", EKeys::SpaceBar}, {"Jump", "Jump", EKeys::J}, {"Jump", "Jump", EKeys::Gamepad_FaceButton_Bottom},
        {"Interact", "Interact", EKeys::E}, {"Use", "Use", EKeys::E}, {"Crouch", "Crouch", EKeys::C},
    };
    for (const auto& M : Mappings) {
      Context->MapKey(Action, M.Key).PlayerMappableKeySettings = {FName(M.Name), FText::FromString(M.DisplayName),
                                                                   FText::FromString("Movement")};
    }
  }
  TArray<FQD_InputMappingContextAndPriority> SavedMappings;
  void TearDown() override {
    UQD_GameSettingSettings::Get()->InputMappingsToRegister = SavedMappings;
    Context->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }

  // Sets the class first, as CreateLocalPlayer builds what LocalPlayerClass names, then registers
  // the context, because the user settings belong to the player. The null check is an EXPECT
  // because ASSERT can't be used in a function that returns a value.
  ULocalPlayer* StartPlayer(UClass* LocalPlayerClass = UKestruneLocalPlayer::StaticClass()) {
    GameInstance->LocalPlayerClass = LocalPlayerClass;
    FString Error;
    ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
    EXPECT_NE(Player, nullptr) << Error;
    if (UEnhancedInputUserSettings* Settings = UserSettingsOf(Player)) Settings->RegisterInputMappingContext(Context);
    return Player;
  }
  // Null when the player has no input subsystem, as with a player that was never added to the
  // game.
  static UEnhancedInputUserSettings* UserSettingsOf(ULocalPlayer* Player) {
    auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player);
    return Input ? Input->GetUserSettings() : nullptr;
  }
  static UEnhancedPlayerMappableKeyProfile* DefaultProfileOf(ULocalPlayer* Player) {
    return UserSettingsOf(Player)->GetKeyProfileWithIdentifier(UEnhancedInputUserSettings::DefaultProfileIdentifier);
  }
  // The keyboard page's options: keys of W's basic type only.
  static FPlayerMappableKeyQueryOptions KeyboardOptions() {
    FPlayerMappableKeyQueryOptions Options;
    Options.KeyToMatch = EKeys::W;
    Options.bMatchBasicKeyTypes = true;
    return Options;
  }
  // Attaches the counter last, so notices sent during initialisation are not counted. The profile
  // is passed apart from the row, which lets a test pair a row with a profile that does not hold
  // it.
  UQD_SettingKeyboardInput* MakeSetting(ULocalPlayer* Player, const UEnhancedPlayerMappableKeyProfile* Profile,
                                        const FKeyMappingRow& Row,
                                        const FPlayerMappableKeyQueryOptions& Options = KeyboardOptions()) {
    auto* Setting = NewObject<UQD_SettingKeyboardInput>(GameInstance);
    Setting->InitializeFromMappingRow(Profile, Row, Options);
    Setting->Initialize(Player);
    Setting->OnSettingChangedEvent.AddLambda([this](UGameSetting*, EGameSettingChangeReason Reason) {
      if (Reason == EGameSettingChangeReason::Change) ++Changes;
    });
    return Setting;
  }
  // RowName must be a row of the default profile, since the found row is dereferenced.
  UQD_SettingKeyboardInput* MakeSetting(ULocalPlayer* Player, FName RowName) {
    const UEnhancedPlayerMappableKeyProfile* Profile = DefaultProfileOf(Player);
    return MakeSetting(Player, Profile, *Profile->FindKeyMappingRow(RowName));
  }
  // Shows the slots as First|Second, so one comparison also catches a change in the wrong slot.
  static FString Texts(const UQD_SettingKeyboardInput* Setting) {
    return Setting->GetKeyTextForSlot(ESlot::First).ToString() + "|" + Setting->GetKeyTextForSlot(ESlot::Second).ToString();
  }

  UInputMappingContext* Context = nullptr;
  int32 Changes = 0;
};

TEST_F(KeyboardInputSettingTest, FindsTheProfileItCameFromThroughTheGamesLocalPlayer) {
  ULocalPlayer* Player = StartPlayer();
  UEnhancedInputUserSettings* Settings = UserSettingsOf(Player);
  UEnhancedPlayerMappableKeyProfile* Alt = Settings->CreateNewKeyProfile({"Alt", FText::FromString("Alt"), false});
  ASSERT_NE(Alt, nullptr);
  UEnhancedPlayerMappableKeyProfile* Default = DefaultProfileOf(Player);
  // The new profile already holds a Jump row, so the row name fits both profiles and only the
  // identifier tells them apart.
  EXPECT_EQ(MakeSetting(Player, Alt, *Alt->FindKeyMappingRow("Jump"))->FindKeyProfile(), Alt);
  EXPECT_EQ(MakeSetting(Player, Default, *Default->FindKeyMappingRow("Jump"))->FindKeyProfile(), Default);

  // Any missing link gives none.
  auto* Unknown = NewObject<UEnhancedPlayerMappableKeyProfile>(GameInstance);
  Unknown->SetProfileIdentifier("Unknown", FText());
  EXPECT_EQ(MakeSetting(Player, Unknown, *Default->FindKeyMappingRow("Jump"))->FindKeyProfile(), nullptr)
      << "an identifier the user settings do not hold";
  EXPECT_EQ(MakeSetting(nullptr, Default, *Default->FindKeyMappingRow("Jump"))->FindKeyProfile(), nullptr)
      << "no owning player";
  auto* Detached = NewObject<UKestruneLocalPlayer>(GameInstance);  // never added: no subsystems, no user settings
  EXPECT_EQ(MakeSetting(Detached, Default, *Default->FindKeyMappingRow("Jump"))->FindKeyProfile(), nullptr)
      << "no user settings";
}

TEST_F(KeyboardInputSettingTest, APlainLocalPlayerFindsNoProfile) {
  ULocalPlayer* Player = StartPlayer(ULocalPlayer::StaticClass());
  UEnhancedPlayerMappableKeyProfile* Default = DefaultProfileOf(Player);
  // Rules out missing settings as the reason: the profile is there, but the setting does not reach
  // it through a plain ULocalPlayer.
  ASSERT_NE(Default, nullptr) << "the player has user settings of its own";
  EXPECT_EQ(MakeSetting(Player, Default, *Default->FindKeyMappingRow("Jump"))->FindKeyProfile(), nullptr);
}

TEST_F(KeyboardInputSettingTest, InitialisingFromARowTakesItsNameAndKeyboardKeys) {
  ULocalPlayer* Player = StartPlayer();
  UQD_SettingKeyboardInput* Jump = MakeSetting(Player, "Jump");
  EXPECT_EQ(Jump->GetDevName(), FName("KBM_Input_Jump"));
  EXPECT_EQ(Jump->GetDisplayName().ToString(), "Jump");
  EXPECT_EQ(Jump->GetKeyProfileId(), "Default");
  const TMap<ESlot, FKey> Expected = {{ESlot::First, EKeys::SpaceBar}, {ESlot::Second, EKeys::J}};
  EXPECT_EQ(Jump->GetInitialKeysBySlot(), Expected) << "the gamepad key is not of W's type";
  EXPECT_EQ(Texts(Jump), "Space Bar|J");
  EXPECT_EQ(Jump->GetDynamicDetails().ToString(), "Bindings for Jump");
  EXPECT_EQ(Texts(MakeSetting(Player, "Crouch")), "C|None") << "a slot without a mapping";

  // Without the basic-type filter the gamepad key joins the first slot, after the keyboard key.
  const UEnhancedPlayerMappableKeyProfile* Default = DefaultProfileOf(Player);
  UQD_SettingKeyboardInput* Any = MakeSetting(Player, Default, *Default->FindKeyMappingRow("Jump"), {});
  // The map holds one key per slot, so the later gamepad mapping replaces SpaceBar.
  EXPECT_EQ(Any->GetInitialKeysBySlot().at(ESlot::First), EKeys::Gamepad_FaceButton_Bottom);
}

TEST_F(KeyboardInputSettingTest, RebindingASlotMapsThePlayersKeyAndNotifies) {
  ULocalPlayer* Player = StartPlayer();
  UQD_SettingKeyboardInput* Jump = MakeSetting(Player, "Jump");
  EXPECT_TRUE(Jump->RebindSlot(ESlot::Second, EKeys::K));
  EXPECT_EQ(Texts(Jump), "Space Bar|K");
  EXPECT_EQ(Changes, 1);

  // The refusal comes before anything is written or announced: the texts and the count stay as
  // they were.
  EXPECT_FALSE(Jump->RebindSlot(ESlot::First, EKeys::Gamepad_FaceButton_Top)) << "a gamepad key is refused";
  EXPECT_EQ(Texts(Jump), "Space Bar|K");
  EXPECT_EQ(Changes, 1);

  UQD_SettingKeyboardInput* Crouch = MakeSetting(Player, "Crouch");
  // Crouch has no mapping in its second slot, so the rebind has to add one instead of changing a
  // key.
  EXPECT_TRUE(Crouch->RebindSlot(ESlot::Second, EKeys::LeftControl)) << "a slot the game gave no key";
  EXPECT_EQ(Texts(Crouch), "C|Left Ctrl");

  // The keys the player bound are what the profile reports.
  TArray<FName> Names;
  Jump->GetMappingNamesBoundToKey(ESlot::First, EKeys::E, Names);
  EXPECT_EQ(Names, (TArray<FName>{"Interact", "Use"}));
  Names.clear();
  // K sits in Jump's second slot and is found though First is passed, so the slot does not narrow
  // the search. The setting's own row is reported too.
  Jump->GetMappingNamesBoundToKey(ESlot::First, EKeys::K, Names);
  EXPECT_EQ(Names, (TArray<FName>{"Jump"}));
}

TEST_F(KeyboardInputSettingTest, AReboundKeyIsWrittenWithTheSharedSettingsAndReadByTheNextRun) {
  ULocalPlayer* Player = StartPlayer();
  UQD_SettingKeyboardInput* Jump = MakeSetting(Player, "Jump");
  ASSERT_TRUE(Jump->RebindSlot(ESlot::First, EKeys::F));
  UKestruneSettingsShared* Shared = Cast<UKestruneLocalPlayer>(Player)->GetSharedSettings();
  ASSERT_NE(Shared, nullptr);
  Shared->SaveToSlot();  // what the settings screen's save runs
  const FString File = UEnhancedInputUserSettings::GetSaveFilenameForUser(0);
  EXPECT_EQ(UserSettingsOf(Player)->GetSaveFilename(), File);
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, File));
  // A saved entry is the row name, the slot number counted from 0, and the key, so Jump=0:F is F
  // in the first slot.
  EXPECT_NE(Text.find("Jump=0:F"), FString::npos) << Text;

  // The next run: a new player reads the file as its input subsystem starts, and the rows
  // the game registers afterwards take the player's key.
  ASSERT_TRUE(GameInstance->RemoveLocalPlayer(Player));
  ULocalPlayer* Next = StartPlayer();
  ASSERT_NE(Next, Player);
  // F comes from the file, and J is the context's own key, which the player had not touched.
  EXPECT_EQ(Texts(MakeSetting(Next, "Jump")), "F|J");
}

TEST_F(KeyboardInputSettingTest, RebindingEditsTheProfileTheSettingShows) {
  ULocalPlayer* Player = StartPlayer();
  UEnhancedPlayerMappableKeyProfile* Alt = UserSettingsOf(Player)->CreateNewKeyProfile({"Alt", FText(), false});
  UQD_SettingKeyboardInput* AltJump = MakeSetting(Player, Alt, *Alt->FindKeyMappingRow("Jump"));
  // The rebind follows the setting's profile identifier, so F lands in Alt while a setting made
  // from the default profile still reads Space Bar.
  EXPECT_TRUE(AltJump->RebindSlot(ESlot::First, EKeys::F));
  EXPECT_EQ(Texts(AltJump), "F|J");
  EXPECT_EQ(Texts(MakeSetting(Player, "Jump")), "Space Bar|J") << "the current profile keeps its keys";
}

TEST_F(KeyboardInputSettingTest, RestoreAndResetPutTheRowBack) {
  ULocalPlayer* Player = StartPlayer();
  UQD_SettingKeyboardInput* Jump = MakeSetting(Player, "Jump");
  Jump->RebindSlot(ESlot::First, EKeys::F);
  Jump->RebindSlot(ESlot::Second, EKeys::K);
  // Drops the two notices from the rebinds, so that the count below is the restore's own.
  Changes = 0;
  Jump->RestoreToInitial();
  EXPECT_EQ(Texts(Jump), "Space Bar|J");
  EXPECT_EQ(Changes, 2);

  // Stored again after applying: the new keys are the ones to restore.
  Jump->RebindSlot(ESlot::Second, EKeys::K);
  // Takes K as the new starting key of the second slot; the later L is then undone to K, not to J.
  Jump->StoreInitial();
  Jump->RebindSlot(ESlot::Second, EKeys::L);
  Jump->RestoreToInitial();
  EXPECT_EQ(Texts(Jump), "Space Bar|K");

  Jump->RebindSlot(ESlot::First, EKeys::F);
  Changes = 0;
  // Goes back to the context's keys, not to the stored ones: K was stored for the second slot, but
  // J returns. The whole row is reset with a single notice, where the restore above sent one for
  // each slot.
  Jump->ResetToDefault();
  EXPECT_EQ(Texts(Jump), "Space Bar|J");
  EXPECT_EQ(Changes, 1);

  // A slot whose initial key was a gamepad key is not restored.
  const UEnhancedPlayerMappableKeyProfile* Default = DefaultProfileOf(Player);
  // The unfiltered setting starts with the gamepad key in First and J in Second. Jump then binds F
  // and K in the same profile; the restore puts J back, but F stays because the gamepad key is not
  // bound again.
  UQD_SettingKeyboardInput* Any = MakeSetting(Player, Default, *Default->FindKeyMappingRow("Jump"), {});
  Jump->RebindSlot(ESlot::First, EKeys::F);
  Jump->RebindSlot(ESlot::Second, EKeys::K);
  Any->RestoreToInitial();
  EXPECT_EQ(Texts(Jump), "F|J");
}

TEST_F(KeyboardInputSettingTest, WithoutProfileRowOrUserSettingsTextsShowTheInvalidKeyAndRebindingDoesNothing) {
  ULocalPlayer* Player = StartPlayer();
  UEnhancedPlayerMappableKeyProfile* Default = DefaultProfileOf(Player);
  auto* Unknown = NewObject<UEnhancedPlayerMappableKeyProfile>(GameInstance);
  Unknown->SetProfileIdentifier("Unknown", FText());
  // A row built by hand under a name the default profile does not hold, so the setting finds its
  // profile but no row in it.
  FKeyMappingRow Ghost;
  Ghost.Mappings.emplace_back("Ghost", FText::FromString("Ghost"), FText(), ESlot::First, EKeys::G);
  auto* Detached = NewObject<UKestruneLocalPlayer>(GameInstance);
  const struct {
    const char* Name;
    UQD_SettingKeyboardInput* Setting;
    int32 NamesBoundToSpaceBar;  // the profile answers for any key, row or not
  } Cases[] = {
      {"no key profile", MakeSetting(Player, Unknown, *Default->FindKeyMappingRow("Jump")), 0},
      {"no row", MakeSetting(Player, Default, Ghost), 1},
      {"no user settings", MakeSetting(Detached, Default, *Default->FindKeyMappingRow("Jump")), 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Texts(Case.Setting), "None|None");
    EXPECT_TRUE(Case.Setting->GetDynamicDetails().IsEmpty());
    EXPECT_FALSE(Case.Setting->RebindSlot(ESlot::First, EKeys::F));
    Case.Setting->RestoreToInitial();
    Case.Setting->ResetToDefault();
    TArray<FName> Names;
    // The row is not needed for this answer: the default profile knows SpaceBar as Jump's, so the
    // Ghost case gets one name while the cases without a profile get none.
    Case.Setting->GetMappingNamesBoundToKey(ESlot::First, EKeys::SpaceBar, Names);
    EXPECT_EQ(static_cast<int32>(Names.size()), Case.NamesBoundToSpaceBar);
  }
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Texts(MakeSetting(Player, "Jump")), "Space Bar|J") << "nothing reached the player's profile";
}

}  // namespace
