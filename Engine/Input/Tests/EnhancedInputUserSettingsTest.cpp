// A player's input user settings: registered contexts become rows of every key profile, and
// the player's keys are mapped and reset per slot and device.

#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Input/EnhancedInputUserSettings.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"

namespace {

using ESlot = EPlayerMappableKeySlot;

// Sets up settings with a current profile "Default" and an unregistered context. Tests register
// the context themselves, because several of them depend on whether that happens before or after a
// profile is made or a file is loaded.
class EnhancedInputUserSettingsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Settings = NewObject<UEnhancedInputUserSettings>();
    Settings->AddToRoot();
    Current = Settings->CreateNewKeyProfile({"Default", FText::FromString("Default")});
    Context = NewObject<UInputMappingContext>(Settings);
    auto* Action = NewObject<UInputAction>(Context);
    // All three keys share the name "Jump" and so form one row. Slots are counted per device:
    // SpaceBar and J take 0 and 1 of the keyboard, and the gamepad button takes 0 of its own.
    for (FKey Key : {EKeys::SpaceBar, EKeys::Gamepad_FaceButton_Bottom, EKeys::J}) {
      Context->MapKey(Action, Key).PlayerMappableKeySettings = {"Jump", FText::FromString("Jump"), FText()};
    }
    // Enter has no mappable name, so it must not add a second row; the first test checks that the
    // row count is 1.
    Context->MapKey(Action, EKeys::Enter);  // not player-mappable
  }
  void TearDown() override {
    Settings->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  // "slot:key" for each mapping of the row, in order.
  static FString RowText(const UEnhancedPlayerMappableKeyProfile* Profile, FName Name) {
    // A missing row gives its own text, which keeps it distinct from a row without mappings.
    const FKeyMappingRow* Row = Profile->FindKeyMappingRow(Name);
    if (!Row) return "no row";
    FString Text;
    for (const FPlayerKeyMapping& M : Row->Mappings) {
      // Slots print as numbers from 0, so ESlot::Third shows as 2. Each entry ends in a space,
      // which the expected strings include.
      Text += std::to_string(static_cast<int>(M.GetSlot()));
      Text += ":" + M.GetCurrentKey().GetFName().ToString() + " ";
    }
    return Text;
  }

  UEnhancedInputUserSettings* Settings = nullptr;
  UEnhancedPlayerMappableKeyProfile* Current = nullptr;
  UInputMappingContext* Context = nullptr;
};

TEST_F(EnhancedInputUserSettingsTest, ARegisteredContextBecomesRowsOfEveryProfile) {
  ASSERT_TRUE(Settings->RegisterInputMappingContext(Context));
  EXPECT_EQ(RowText(Current, "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:J ") << "slots count per device";
  EXPECT_EQ(Current->GetPlayerMappingRows().size(), 1u);

  // The false keeps "Later" from becoming the current profile, as the check on
  // GetCurrentKeyProfile below confirms.
  UEnhancedPlayerMappableKeyProfile* Later = Settings->CreateNewKeyProfile({"Later", FText(), false});
  ASSERT_NE(Later, nullptr);
  EXPECT_EQ(RowText(Later, "Jump"), RowText(Current, "Jump")) << "a new profile holds the rows registered before";
  EXPECT_EQ(Settings->GetCurrentKeyProfile(), Current);
  EXPECT_EQ(Settings->CreateNewKeyProfile({"Later"}), nullptr) << "a taken identifier";
  EXPECT_EQ(Settings->CreateNewKeyProfile({""}), nullptr);

  // Registering another context of the same name keeps what the player chose.
  Settings->MapPlayerKey({"Jump", ESlot::First, EKeys::F});
  auto* Other = NewObject<UInputMappingContext>(Settings);
  // Up would go to the keyboard's first slot, which the player has already set to F. The row text
  // shows current keys, so F must still stand there and Up must not appear.
  Other->MapKey(NewObject<UInputAction>(Other), EKeys::Up).PlayerMappableKeySettings = {"Jump", FText(), FText()};
  EXPECT_TRUE(Settings->RegisterInputMappingContext(Other));
  EXPECT_EQ(RowText(Current, "Jump"), "0:F 0:Gamepad_FaceButton_Bottom 1:J ");
}

// Two actions of one context under one mappable name would merge into one row (rebinding one
// rebinds both): the later one is left out, by name.
TEST_F(EnhancedInputUserSettingsTest, AMappableNameTwoActionsShareKeepsTheFirstActionsKeys) {
  // The action has a fixed name because the expected log message quotes it. Its mapping comes
  // after the fixture's, which makes it the one left out.
  auto* Crouch = NewObject<UInputAction>(Context, FName("IA_Crouch"));
  Context->MapKey(Crouch, EKeys::C).PlayerMappableKeySettings = {"Jump", FText(), FText()};
  ASSERT_TRUE(Settings->RegisterInputMappingContext(Context));
  EXPECT_EQ(RowText(Current, "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:J ");
  EXPECT_TRUE(Log.ContainsSubstring("the mappable name 'Jump' is used by two actions; the mapping of 'IA_Crouch' is left out"));
}

TEST_F(EnhancedInputUserSettingsTest, KeysAreMappedIntoTheSlotOfTheirDeviceAndResetToTheGamesKeys) {
  Settings->RegisterInputMappingContext(Context);
  EXPECT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::First, EKeys::F}));
  // The same slot as the call before, but on another device: the gamepad key replaces the gamepad
  // entry and leaves F alone.
  EXPECT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::First, EKeys::Gamepad_FaceButton_Top}));
  // The row has no third keyboard slot yet, so this call makes one. The last refused case asks for
  // a fourth with slot creation turned off.
  EXPECT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::Third, EKeys::K}));
  EXPECT_EQ(RowText(Current, "Jump"), "0:F 0:Gamepad_FaceButton_Top 1:J 2:K ");

  const struct {
    const char* Why;
    FMapPlayerKeyArgs Args;
  } Refused[] = {
      {"unspecified slot", {"Jump", ESlot::Unspecified, EKeys::G}},
      {"invalid key", {"Jump", ESlot::First, EKeys::Invalid}},
      {"unknown row", {"Crouch", ESlot::First, EKeys::G}},
      {"unknown profile", {"Jump", ESlot::First, EKeys::G, "Nobody"}},
      {"no slot to make", {"Jump", ESlot::Fourth, EKeys::G, "", false}},
  };
  for (const auto& Case : Refused) {
    SCOPED_TRACE(Case.Why);
    EXPECT_FALSE(Settings->MapPlayerKey(Case.Args));
  }
  // The refused calls must leave no trace, so the row is compared with its text from before them.
  EXPECT_EQ(RowText(Current, "Jump"), "0:F 0:Gamepad_FaceButton_Top 1:J 2:K ");

  TArray<FName> Names;
  EXPECT_EQ(Current->GetMappingNamesForKey(EKeys::K, Names), 1);
  // The search goes by current keys: SpaceBar is still the game's key for the row, but F has
  // replaced it.
  EXPECT_EQ(Current->GetMappingNamesForKey(EKeys::SpaceBar, Names), 0);

  // Reset puts back the game's keys without shrinking the row, so the slot made for K remains with
  // the key None.
  EXPECT_TRUE(Settings->ResetAllPlayerKeysInRow({"Jump"}));
  EXPECT_EQ(RowText(Current, "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:J 2:None ")
      << "a slot the game gave no key has none again";
  EXPECT_FALSE(Settings->ResetAllPlayerKeysInRow({"Crouch"}));
}

// Follows the player's keys through a save and two later loads: one where the file is read before
// the context registers, and one where it is read after. Both orders have to work.
TEST_F(EnhancedInputUserSettingsTest, ThePlayersKeysSurviveASaveAndComeBackWhenTheirContextRegisters) {
  Settings->RegisterInputMappingContext(Context);
  Settings->CreateNewKeyProfile({"Left", FText(), false});
  ASSERT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::First, EKeys::F}));
  ASSERT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::Third, EKeys::K}));
  ASSERT_TRUE(Settings->MapPlayerKey({"Jump", ESlot::Second, EKeys::L, "Left"}));
  const FString File = UEnhancedInputUserSettings::GetSaveFilenameForUser(0);
  // Saving needs a file name, which LoadSettings supplies. The same call therefore fails before
  // the load and succeeds after it.
  EXPECT_FALSE(Settings->AsyncSaveSettings()) << "no save file yet";
  Settings->LoadSettings(File);
  ASSERT_TRUE(Settings->AsyncSaveSettings());

  // The next run: the file is read before the game registers its context.
  auto* Next = NewObject<UEnhancedInputUserSettings>();
  Next->AddToRoot();
  Next->CreateNewKeyProfile({"Default", FText()});
  // The file brings back the "Left" profile, which this run never created, while "Default" stays
  // current.
  EXPECT_TRUE(Next->LoadSettings(File));
  ASSERT_NE(Next->GetKeyProfileWithIdentifier("Left"), nullptr);
  EXPECT_EQ(Next->GetCurrentKeyProfile()->GetProfileIdentifierString(), "Default");
  // Loaded keys alone make no row. They wait until a context that has the name is registered.
  EXPECT_EQ(RowText(Next->GetCurrentKeyProfile(), "Jump"), "no row");
  Next->RegisterInputMappingContext(Context);
  // F and K come from the file, and the slots the player left alone are filled from the context.
  EXPECT_EQ(RowText(Next->GetCurrentKeyProfile(), "Jump"), "0:F 0:Gamepad_FaceButton_Bottom 1:J 2:K ");
  // Each profile keeps its own choices: "Left" has just L in the second slot.
  EXPECT_EQ(RowText(Next->GetKeyProfileWithIdentifier("Left"), "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:L ");

  // A key reset to the game's is not kept as the player's.
  Next->ResetAllPlayerKeysInRow({"Jump"});
  ASSERT_TRUE(Next->AsyncSaveSettings());
  auto* Third = NewObject<UEnhancedInputUserSettings>(Next);
  Third->CreateNewKeyProfile({"Default", FText()});
  // Here the context registers before the load, the reverse of the run above.
  Third->RegisterInputMappingContext(Context);
  Third->LoadSettings(File);
  // After the reset the file holds nothing for slot 2, so this row ends at J and has no "2:None"
  // entry.
  EXPECT_EQ(RowText(Third->GetCurrentKeyProfile(), "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:J ");
  Next->RemoveFromRoot();
}

// Feeds in a file full of bad entries and checks that each is skipped by itself. Of the seven key
// entries just the last, "1:H", takes effect and replaces J, so the bad ones before it must not
// end the reading.
TEST_F(EnhancedInputUserSettingsTest, AHostileKeyFileChangesOnlyWhatItMayName) {
  Settings->RegisterInputMappingContext(Context);
  const FString File = UEnhancedInputUserSettings::GetSaveFilenameForUser(3);
  const char* Text =
      "[KeyProfiles]\nCurrent=Nobody\nProfile=Default\nProfile=Bad[Id]\nProfile=Default\n"
      "[KeyProfile.Default]\n"
      "Jump=9:G\nJump=0:NotAKey\nJump=x:G\nJump=7:G\nJump=1\nNeverHeardOfThisMappingName=0:G\nJump=1:H\n";
  ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, File));
  EXPECT_TRUE(Settings->LoadSettings(File));
  EXPECT_EQ(RowText(Current, "Jump"), "0:SpaceBar 0:Gamepad_FaceButton_Bottom 1:H ");
  // "Default" is listed twice and still counts once.
  EXPECT_EQ(Settings->GetAllSavedKeyProfiles().size(), 1u) << "an unsafe identifier makes no profile";
  EXPECT_EQ(Settings->GetCurrentKeyProfile(), Current) << "an unknown current profile is not taken";
  // FNAME_Find looks a name up without adding it; a plain FName here would create the very name
  // being tested for.
  EXPECT_EQ(FName("NeverHeardOfThisMappingName", FNAME_Find), FName()) << "names from the file are not interned";

  // One byte more than 1 MiB.
  ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(1024 * 1024 + 1, 'x'), File));
  EXPECT_FALSE(Settings->LoadSettings(File)) << "an oversized file is not read";
}

}  // namespace
