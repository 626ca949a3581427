// The game's console cheats on a standalone world: the listing, teleporting to a player, item
// grants by name, the attribute cheats and the god state.
#include <gtest/gtest.h>

#include "../Inventory/InventoryTestTypes.h"
#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/AttributeSet.h"
#include "Framework/AssetManager.h"
#include "Framework/CheatManager.h"
#include "Framework/DefaultPawn.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Cheats/Console/QD_ConsoleCheats.h"
#include "KestruneGame/Cheats/GASCheatManagerExtension.h"
#include "KestruneGame/Cheats/KestruneCheatManager.h"
#include "KestruneGame/Debug/QD_ConsoleAuthoredDataProviders.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/ModuleManager.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QDDeveloperConsole.h"
#include "QD_CallbackObjectTriggerBase.h"
#include "QD_CallbackSubsystemTypes.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleState.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

// A wooden stick as a script item class names it.
class UItem_Stick_C : public UQD_InventoryItemDefinition {
  QD_CLASS(UItem_Stick_C, UQD_InventoryItemDefinition)
 public:
  // The display name and the class name differ on purpose, as grants are matched against both. The
  // stack size of 5 is the limit that the oversized grant runs into.
  UItem_Stick_C() {
    DisplayName = FText::FromString("Wooden Stick");
    auto* Data = CreateDefaultSubobject<UQD_ItemFragment_InventoryData>(FName("InventoryData"));
    Data->MaxStackSize = 5;
    Data->ItemSize = FIntPoint(1, 1);
    Fragments.push_back(Data);
  }
};
QD_IMPLEMENT_CLASS(UItem_Stick_C, KestruneGameTests) {}

class ACheatTestPawn : public APawn {
  QD_CLASS(ACheatTestPawn, APawn)
 public:
  // The inventory is a default subobject, so a freshly spawned pawn can receive grants without
  // further set-up.
  ACheatTestPawn() { Inventory = CreateDefaultSubobject<UQD_InventoryComponent>("Inventory"); }
  TObjectPtr<UQD_InventoryComponent> Inventory;
};
QD_IMPLEMENT_CLASS(ACheatTestPawn, KestruneGameTests) { QD_PROPERTY(R, Inventory); }

// Has a Health property like the vitals set, but as a bare float. The attribute cheats must pass
// over it even though the name matches.
class UCheatTestPlainSet : public UAttributeSet {
  QD_CLASS(UCheatTestPlainSet, UAttributeSet)
 public:
  float Health = 7.f;  // a plain number, not attribute data
};
QD_IMPLEMENT_CLASS(UCheatTestPlainSet, KestruneGameTests) { QD_PROPERTY(R, Health); }

class UCheatTestVitals : public UAttributeSet {
  QD_CLASS(UCheatTestVitals, UAttributeSet)
 public:
  // Starts at 100, the value that the checks on lowered and untouched sets are worked out from.
  FGameplayAttributeData Health{100.f};
};
QD_IMPLEMENT_CLASS(UCheatTestVitals, KestruneGameTests) { QD_PROPERTY(R, Health); }

class ACheatTestAbilityPawn : public APawn {
  QD_CLASS(ACheatTestAbilityPawn, APawn)
 public:
  ACheatTestAbilityPawn() { Abilities = CreateDefaultSubobject<UAbilitySystemComponent>("Abilities"); }
  TObjectPtr<UAbilitySystemComponent> Abilities;
};
QD_IMPLEMENT_CLASS(ACheatTestAbilityPawn, KestruneGameTests) { QD_PROPERTY(R, Abilities); }

namespace {

// What one console line produced: the printed lines without their category, and the states
// reported along the way, oldest first. Has and Count compare whole lines, so a partial text does
// not match.
struct FRun {
  TArray<FString> Lines;
  TArray<FString> States;
  bool Has(const FString& Line) const { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }
  int32 Count(const FString& Line) const { return static_cast<int32>(std::count(Lines.begin(), Lines.end(), Line)); }
};

// Loads the console module with a registry limited to the listed cheats and providers, and joins
// one player named Aster. Run types a line for that player and gathers the answer.
class ConsoleCheatsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
    const TArray<UClass*> Classes = {
        UQD_DisplayAllCheatsCheat::StaticClass(), UQD_TeleportToCheat::StaticClass(), UQD_GodCheat::StaticClass(),
        UQD_GiveItemCheat::StaticClass(),         UQD_SaveGameCheat::StaticClass(),   UQD_LoadGameCheat::StaticClass(),
        UQD_ConsoleSaveProvider::StaticClass(),   UQD_ConsolePlayerProvider::StaticClass(),
        UQD_CheatDebugTriggerCheat::StaticClass()};
    // The filter has to be in place before the registry is rebuilt, or the rebuild would take in
    // other classes too. The lambda holds its own copy of the list because it is still used after
    // SetUp returns.
    UQD_ConsoleRegistry::SetClassFilter([Classes](const UClass* Class) {
      return std::find(Classes.begin(), Classes.end(), Class) != Classes.end();
    });
    FQDDeveloperConsoleModule::RebuildConsoleRegistry("Startup");
    ASSERT_NE(UQD_ConsoleRegistry::GetIfExists(), nullptr);
    EXPECT_TRUE(UQD_ConsoleRegistry::GetIfExists()->Errors.empty());
    Player = AddPlayer("Aster");
  }
  void TearDown() override {
    // The registry goes first, then the filter and the module, and the world last. Clearing the
    // filter matters because it is static and would otherwise narrow the registry of later tests.
    UQD_ConsoleRegistry::Release();
    UQD_ConsoleRegistry::SetClassFilter(nullptr);
    FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
    FEngineTestFixture::TearDown();
  }
  // Builds a player by hand from a controller, a named state and the game's cheat manager. No pawn
  // is possessed, so a test that needs one must spawn it and call Possess.
  AKestrunePlayerController* AddPlayer(const FString& Name) {
    auto* Controller = World->SpawnActor<AKestrunePlayerController>();
    auto* State = World->SpawnActor<APlayerState>();
    State->SetPlayerName(Name);
    Controller->PlayerState = State;
    Controller->CheatManager = UCheatManager::CreateCheatManager(Controller, UKestruneCheatManager::StaticClass());
    return Controller;
  }
  // Returns a copy of what has arrived by the time the call ends. Output that comes in later
  // frames is added to the shared result, which Last still points to, so a test of a delayed
  // command ticks first and then reads Last.
  FRun Run(const FString& Line, APlayerController* By = nullptr) {
    // Shared ownership keeps the result alive for the callback, which can run after this function
    // has returned.
    auto Result = std::make_shared<FRun>();
    RunWithContext(By ? By : Player, "Test", Line, [Result](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
      // Captured lines read "[Category] text" and end their line.
      for (const FQD_ConsoleOutputMessage& Message : Messages) {
        TArray<FString> Pieces;
        Message.Text.ParseIntoArray(Pieces, "\n");
        for (FString Text : Pieces) {
          // For "[LogTemp] God" the "] " is found at index 8, so the text from index 10 is kept,
          // which is "God". A line that does not open with a bracket is kept whole.
          if (Text.StartsWith("[") && Text.Contains("] ")) Text = Text.Mid(static_cast<int32>(Text.find("] ")) + 2);
          Result->Lines.push_back(Text);
        }
      }
      if (!State.IsEmpty()) Result->States.push_back(State);
    });
    Last = Result;
    return *Result;
  }
  AKestrunePlayerController* Player = nullptr;
  std::shared_ptr<FRun> Last;
};

TEST_F(ConsoleCheatsTest, ListCheatsNamesEveryCommandOnceThenTheExecFunctions) {
  const FRun Listed = Run("ks.Debug.ListCheats");
  // God exists both as a console command and as an exec function. Counting the described line and
  // ruling out the bare name shows that the listing merges the two.
  EXPECT_EQ(Listed.Count("God: Toggle all God features for your player: any off enables all; all on disables all."), 1);
  EXPECT_FALSE(Listed.Has("God")) << "the exec function of the same name is the listed command";
  EXPECT_TRUE(Listed.Has("ks.Teleport.TeleportTo: Teleport to the named player."));
  EXPECT_EQ(Listed.Count("AddAttribute"), 1);
  EXPECT_EQ(Listed.Count("SetAttribute"), 1);
  EXPECT_EQ(Listed.Count("Fly"), 1) << "inherited exec functions count too";
}

TEST_F(ConsoleCheatsTest, AServerTerminalWithNobodyJoinedListsTheCommandsButActsForNoOne) {
  // Destroying the only player leaves the world in the state of a server that nobody has joined.
  Player->Destroy();
  TArray<FString> Printed;
  const auto Print = [&Printed](const FString& Text) { Printed.push_back(Text); };
  // The two lines are the full and the short name of one command, and both must print the same
  // listing.
  for (const char* Line : {"ks.Debug.ListCheats", "DisplayAllCheats"}) {
    FString All;
    ExecuteTerminalLine(World, Line, [&All](const FString& Text) { All += Text; });
    EXPECT_TRUE(All.Contains("[LogTemp] ks.Teleport.TeleportTo: Teleport to the named player.\n")) << All;
    EXPECT_TRUE(All.Contains("[LogTemp] God: Toggle all God features for your player: any off enables all; all on disables all.\n"));
    EXPECT_FALSE(All.Contains("AddAttribute")) << "no cheat manager, so no exec functions";
  }
  // Every other declared command still needs a player.
  struct FCase {
    const char* Line;
    const char* Answer;
  } Cases[] = {
      {"ks.Teleport.TeleportTo Birch", "ks.Teleport.TeleportTo acts for a player; no player has joined this server.\n"},
      {"ks.Debug.Trigger Hello", "ks.Debug.Trigger acts for a player; no player has joined this server.\n"},
  };
  for (const FCase& Case : Cases) {
    // Cleared for each case, so that the single expected line can only come from the command just
    // run.
    Printed.clear();
    ExecuteTerminalLine(World, Case.Line, Print);
    ASSERT_EQ(Num(Printed), 1) << Case.Line;
    EXPECT_EQ(Printed[0], Case.Answer);
  }
}

TEST_F(ConsoleCheatsTest, TeleportToFindsPlayersByNameInAnyCase) {
  AKestrunePlayerController* Other = AddPlayer("Birch");
  auto* Mine = World->SpawnActor<ADefaultPawn>(FVector(0, 0, 0), FRotator(0, 45, 0));
  Player->Possess(Mine);

  // The order of the set-up matters here: Birch has joined but has no pawn yet, so the name is
  // found in lower case and the command stops at the missing pawn. ASTER finds the typing player,
  // who already has one.
  struct FCase {
    const char* Name;
    const char* Expected;
  } Cases[] = {
      {"nobody", "No player named nobody."},
      {"\"\"", "No player named ."},
      {"birch", "The target player has no pawn."},
      {"ASTER", "Teleporting to Aster"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_TRUE(Run(FString("ks.Teleport.TeleportTo ") + Case.Name).Has(Case.Expected));
  }
  // Spawned only after the table has run, since the "birch" case needs a player without a pawn.
  auto* Theirs = World->SpawnActor<ADefaultPawn>(FVector(500, 600, 700), FRotator::ZeroRotator);
  Other->Possess(Theirs);
  EXPECT_TRUE(Run("TeleportTo Birch").Has("Teleporting to Birch"));
  EXPECT_EQ(Mine->GetActorLocation(), FVector(500, 600, 700));
  // The pawn started with a yaw of 45 and the target has a yaw of 0, so a teleport that also
  // copied the rotation would be caught here.
  EXPECT_NEAR(Mine->GetActorRotation().Yaw, 45.0, 1e-3) << "the own rotation is kept";

  // The target still has its pawn, so the message must come from the check on the typing player's
  // own pawn.
  Player->UnPossess();
  EXPECT_TRUE(Run("ks.Teleport.TeleportTo Birch").Has("No controlled pawn to teleport."));
}

TEST_F(ConsoleCheatsTest, ItemGrantsMatchDisplayAndClassNamesAndHoldTheRecordUntilLoaded) {
  ASSERT_TRUE(UAssetManager::IsInitialized());
  const auto* Defaults = UItem_Stick_C::StaticClass()->GetDefaultObject<UQD_InventoryItemDefinition>();
  // Registers the stick under the asset id of its default object, which gives the name search
  // something to find. The path points at the class, and the grant then loads it from there.
  UAssetManager::Get().AddDynamicAsset(Defaults->GetPrimaryAssetId(), FSoftObjectPath(UItem_Stick_C::StaticClass()));
  auto* Pawn = World->SpawnActor<ACheatTestPawn>();
  Player->Possess(Pawn);

  // "stick" is only part of the display name, while "item_stick_c" is the class name.
  // "WoodenStick" fails because the display name has a space and the class name does not contain
  // that text.
  struct FCase {
    const char* Typed;
    bool bMatches;
  } Cases[] = {{"stick", true}, {"Stick", true}, {"item_stick_c", true}, {"\"wooden stick\"", true}, {"WoodenStick", false}};
  // Running total over all cases, as the pawn keeps its items: 2, 4, 6 and 8 after the four
  // matches, and still 8 after the miss.
  int32 Expected = 0;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Typed);
    Log.Clear();
    const FRun Started = Run(FString("ks.Inventory.GiveItem ") + Case.Typed + " 2");
    // The grant does not finish within the call. Started is a copy taken at that point, so its
    // last state stays at pending even after the frames below have run.
    EXPECT_EQ(Started.States.back(), "Pending output");
    TickFrames(3);
    Expected += Case.bMatches ? 2 : 0;
    EXPECT_EQ(Pawn->Inventory->GetItemCountByDefinition(UItem_Stick_C::StaticClass()), Expected);
    // Read through Last and not Started, because the final state and the "Added item" line arrive
    // during the ticks.
    EXPECT_EQ(Last->States.back(), "Dispatched");
    if (Case.bMatches) {
      EXPECT_TRUE(std::find(Last->Lines.begin(), Last->Lines.end(), "Added item Wooden Stick to inventory.") != Last->Lines.end());
    } else {
      EXPECT_TRUE(Log.Contains("No matching item found for name: WoodenStick"));
    }
  }
  // A grant gives at most one stack.
  Run("GiveItem stick 99");
  TickFrames(3);
  // Of the 99 asked for, only a full stack of 5 is added, which takes the total from 8 to 13.
  EXPECT_EQ(Pawn->Inventory->GetItemCountByDefinition(UItem_Stick_C::StaticClass()), Expected + 5);

  auto* Cheats = Cast<UKestruneCheatManager>(Player->CheatManager.Get());
  // These two calls skip the console to reach the argument checks: first an amount of zero with a
  // valid inventory, then a valid amount with no inventory. Both only log.
  Cheats->GiveItem_Internal("stick", 0, {Pawn->Inventory.Get()});
  Cheats->GiveItem_Internal("stick", 1, {});
  EXPECT_TRUE(Log.Contains("Invalid item name or amount."));
  EXPECT_TRUE(Log.Contains("No inventory components specified. Can't give item."));
}

TEST_F(ConsoleCheatsTest, AttributeCheatsChangeTheFirstAttributeDataOfThatName) {
  UCheatManager* Cheats = Player->CheatManager.Get();
  UGASCheatManagerExtension* Extension = nullptr;
  // The extension is found by type among those attached to the manager, and stays null if none
  // matches, which the assertion below catches.
  for (const auto& Each : Cheats->GetCheatManagerExtensions()) {
    if (auto* Found = Cast<UGASCheatManagerExtension>(Each.Get())) Extension = Found;
  }
  ASSERT_NE(Extension, nullptr) << "every cheat manager gets the extension";
  // No pawn is possessed yet, so the cheat gets no further than the first of its two lookups. The
  // next block possesses a pawn without an ability system to reach the second.
  Player->ConsoleCommand("AddAttribute Health 5");
  EXPECT_TRUE(Log.Contains("No Pawn found for PlayerController " + Player->GetName()));

  auto* Plain = World->SpawnActor<APawn>();
  Player->Possess(Plain);
  Extension->AddAttribute("Health", 5.f);
  EXPECT_TRUE(Log.Contains("No AbilitySystemComponent found on Pawn " + Plain->GetName()));

  auto* Pawn = World->SpawnActor<ACheatTestAbilityPawn>();
  auto* PlainSet = NewObject<UCheatTestPlainSet>(Pawn->Abilities.Get());
  auto* First = NewObject<UCheatTestVitals>(Pawn->Abilities.Get());
  auto* Second = NewObject<UCheatTestVitals>(Pawn->Abilities.Get());
  // The order of adding is what the test is about. The plain set comes first, so its float must be
  // skipped, and the second vitals set comes last, so the search must stop at the first match.
  Pawn->Abilities->AddAttributeSetSubobject(PlainSet);
  Pawn->Abilities->AddAttributeSetSubobject(First);
  Pawn->Abilities->AddAttributeSetSubobject(Second);
  Player->Possess(Pawn);
  Player->ConsoleCommand("AddAttribute health -30");
  // Adding -30 to the starting 100 gives 70. The other two sets must keep 100 and 7.
  EXPECT_FLOAT_EQ(First->Health.GetCurrentValue(), 70.f) << "a negative value lowers it; the name's case does not matter";
  EXPECT_FLOAT_EQ(Second->Health.GetCurrentValue(), 100.f);
  EXPECT_FLOAT_EQ(PlainSet->Health, 7.f);
  Extension->SetAttribute("Health", 12.f);
  // Setting replaces the current 70 instead of adding to it; adding would have given 82.
  EXPECT_FLOAT_EQ(First->Health.GetCurrentValue(), 12.f);
  // Earlier steps logged messages of their own, so the log is emptied before counting warnings for
  // the unknown name.
  Log.Clear();
  Extension->SetAttribute("NoSuchAttribute", 1.f);
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 0) << "an unknown name is silent";
}

TEST_F(ConsoleCheatsTest, TheGodStateReadsAllFeaturesOrUnavailable) {
  auto* Context = NewObject<UQD_ConsoleStateContext>(GetTransientPackage());
  Context->Player = Player;
  // The default object is enough for this, since ReadGod writes its answer into the context and
  // not into the cheat.
  const auto* God = Cast<UQD_GodCheat>(UQD_GodCheat::StaticClass()->GetDefaultObject());
  God->ReadGod(Context);
  EXPECT_EQ(Context->Value, "false");
  Run("God");
  God->ReadGod(Context);
  EXPECT_EQ(Context->Value, "true");
  EXPECT_TRUE(Log.Contains("All God features ON for your player."));
  // Switching off a single feature out of five must be enough to turn the state back to false.
  UQD_PlayerCheatComponent::ForPlayer(Player)->SetGodFeatureEnabled(EQD_GodFeature::AllRecipes, false);
  God->ReadGod(Context);
  EXPECT_EQ(Context->Value, "false") << "true only while all five are on";

  // Without a manager the value carries the reason as text, so a reader has to look at bAvailable
  // before treating it as true or false.
  Player->CheatManager = nullptr;
  God->ReadGod(Context);
  EXPECT_FALSE(Context->bAvailable);
  EXPECT_EQ(Context->Value, "No cheat manager for this player.");
}

TEST_F(ConsoleCheatsTest, SaveAndLoadRefuseSlotNamesThatLeaveTheSaveFolder) {
  // Both names climb out of the folder with "..", one for saving and one for loading. They must
  // end in the same refusal and in a failed state.
  for (const char* Line : {"ks.Game.Save ../escape", "ks.Game.Load ../../etc"}) {
    SCOPED_TRACE(Line);
    const FRun Refused = Run(Line);
    EXPECT_TRUE(Refused.Has("Could not create the save object."));
    EXPECT_EQ(Refused.States.back(), "Failed");
  }
}

TEST_F(ConsoleCheatsTest, TheDebugTriggerReachesALoreTriggerWaitingForItsMessage) {
  auto* Trigger = NewObject<UQD_LoreDebugTrigger>(GetTransientPackage());
  Trigger->DebugMessageStringToExpect = "lore";
  int32 Fired = 0;
  // The callback counts into a local variable by reference, so it has to be unregistered before
  // the test ends.
  const TOptional<FDelegateHandle> Handle =
      Trigger->RegisterTriggerCallback(World, FQD_OnCallbackTriggered::CreateLambda([&Fired](const FInstancedStruct&) { ++Fired; }));
  ASSERT_TRUE(Handle.has_value());
  // The first message must not fire the trigger and the second must, despite its capitals. The
  // single count of 1 below covers both, and also shows that the short command name works.
  Run("ks.Debug.Trigger other");
  Run("CheatDebugTrigger LORE");
  EXPECT_EQ(Fired, 1);
  UQD_CallbackObjectTriggerBase::UnregisterTriggerCallback(World, Trigger->GetPayloadCategory(), *Handle);
  Trigger->MarkAsGarbage();
}

// Needs no world or fixture: the trigger is handed a payload directly, with null in place of the
// world.
TEST(LoreDebugTriggerTest, FiresForTheExpectedMessageInAnyCase) {
  auto* Trigger = NewObject<UQD_LoreDebugTrigger>(GetTransientPackage());
  FQD_CallbackSubsystemDebugPayloadType Payload;
  struct FCase {
    const char* Expected;
    const char* Message;
    // The "lor" case shows that the whole message has to match, not just its beginning.
    bool bFires;
  } Cases[] = {{"lore", "LORE", true}, {"lore", "lor", false}, {"", "", true}, {"", "x", false}};
  for (const FCase& Case : Cases) {
    Trigger->DebugMessageStringToExpect = Case.Expected;
    Payload.Message = Case.Message;
    EXPECT_EQ(Trigger->ProcessTrigger(nullptr, FInstancedStruct::Make(Payload)), Case.bFires) << Case.Expected << "/" << Case.Message;
  }
  EXPECT_EQ(Trigger->GetPayloadCategory(), TAG_QD_Callback_DebugCallback);
  Trigger->MarkAsGarbage();
}

}  // namespace
