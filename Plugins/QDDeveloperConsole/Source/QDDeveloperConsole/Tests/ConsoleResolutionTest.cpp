// Typed names resolved to declared commands, console objects and Exec functions, and run.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Core/Console.h"
#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleTransport.h"
#include "Testing/EngineTestFixture.h"

// Enum with one entry whose label differs from its name, so the tests can tell the text a user
// types from the text shown beside it.
enum class EConsoleTestStance : uint8 { Stand, Crouch, Prone };
QD_DECLARE_ENUM(EConsoleTestStance)
QD_IMPLEMENT_ENUM(EConsoleTestStance, QDDeveloperConsoleTests) {
  E.Value("Stand", 0);
  // The third argument is the label. The option described from this entry has the value "Crouch"
  // and the label "Crouching"; the other two entries give none.
  E.Value("Crouch", 1, "Crouching");
  E.Value("Prone", 2);
}

namespace {
// Exists to give DescribeParameter an enum property to look up on the class. The tests read the
// property from StaticClass and create no instance.
class UConsoleTestStanceHolder : public UObject {
  QD_CLASS(UConsoleTestStanceHolder, UObject)
 public:
  EConsoleTestStance Stance = EConsoleTestStance::Stand;
};
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestStanceHolder, QDDeveloperConsoleTests) {
  QD_PROPERTY(R, Stance);
}

namespace {
// Stands in for the player input, HUD and camera manager an engine controller keeps.
class UConsoleTestReceiver : public UObject {
  QD_CLASS(UConsoleTestReceiver, UObject)
 public:
  void Ping() { ++Pings; }
  int32 Pings = 0;
};

// Adds the three object slots that GetReceivers looks at besides the controller itself. They are
// registered as properties below, under these same names.
class AConsoleTestFullController : public AConsoleTestPlayerController {
  QD_CLASS(AConsoleTestFullController, AConsoleTestPlayerController)
 public:
  TObjectPtr<UObject> PlayerInput;
  TObjectPtr<UObject> MyHUD;
  TObjectPtr<UObject> PlayerCameraManager;
};

// Points back to the controller it stands in for. UConsoleTestDebugCheats holds the opposite link,
// and the camera counts as active when both are set.
class AConsoleTestDebugCamera : public AConsoleTestPlayerController {
  QD_CLASS(AConsoleTestDebugCamera, AConsoleTestPlayerController)
 public:
  TObjectPtr<APlayerController> OriginalControllerRef;
};

class UConsoleTestDebugCheats : public UConsoleTestCheatManager {
  QD_CLASS(UConsoleTestDebugCheats, UConsoleTestCheatManager)
 public:
  TObjectPtr<AConsoleTestDebugCamera> DebugCameraControllerRef;
};
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestReceiver, QDDeveloperConsoleTests) {
  // FUNC_Exec marks Ping as callable from a console line, which is how FindExecFunction can find
  // it by its typed name.
  QD_FUNCTION(R, Ping, FUNC_Native | FUNC_Exec);
}
QD_IMPLEMENT_CLASS(AConsoleTestFullController, QDDeveloperConsoleTests) {
  QD_PROPERTY(R, PlayerInput);
  QD_PROPERTY(R, MyHUD);
  QD_PROPERTY(R, PlayerCameraManager);
}
QD_IMPLEMENT_CLASS(AConsoleTestDebugCamera, QDDeveloperConsoleTests) {
  QD_PROPERTY(R, OriginalControllerRef);
}
QD_IMPLEMENT_CLASS(UConsoleTestDebugCheats, QDDeveloperConsoleTests) {
  QD_PROPERTY(R, DebugCameraControllerRef);
}

namespace {

// Reduces an argument's options to their values in the order offered, so one comparison checks
// content, count and order together.
TArray<FString> OptionValues(const FQD_ConsoleArgumentInfo& Argument) {
  TArray<FString> Values;
  for (const FQD_ConsoleOption& Option : Argument.Options) Values.push_back(Option.Value);
  return Values;
}

TEST(ConsoleDescriptions, EnumParametersOfferTheirEnumeratorsButNotTheCountEntry) {
  const FQD_ConsoleArgumentInfo Stance =
      DescribeParameter(UConsoleTestStanceHolder::StaticClass()->FindPropertyByName("Stance"));
  EXPECT_EQ(OptionValues(Stance), (TArray<FString>{"Stand", "Crouch", "Prone"}));
  // Asserted rather than expected, because the next check indexes the second option.
  ASSERT_EQ(Num(Stance.Options), 3);
  EXPECT_EQ(Stance.Options[1].Label, "Crouching");
  EXPECT_FALSE(Stance.bNumeric);

  const FQD_ConsoleArgumentInfo Mode =
      DescribeParameter(UCharacterMovementComponent::StaticClass()->FindPropertyByName("MovementMode"));
  ASSERT_EQ(Num(Mode.Options), 7) << "MOVE_MAX counts the modes and is no mode";
  EXPECT_EQ(Mode.Options.back().Value, "MOVE_Custom");
}

TEST(ConsoleDescriptions, ProjectClassesAreThoseOfTheGameAndItsPlugins) {
  // Each row pairs a class with the expected answer; the null row requires IsProjectClass to
  // return false for a missing class.
  const struct {
    UClass* Class;
    bool bProject;
  } Cases[] = {
      {UCheatManager::StaticClass(), false},              // engine framework
      {UCharacterMovementComponent::StaticClass(), false},  // engine
      {UObject::StaticClass(), false},
      {UQD_ConsoleRegistry::StaticClass(), true},         // a "QD" plug-in of the project
      {UConsoleTestCheatManager::StaticClass(), true},    // that plug-in's tests
      {nullptr, false},
  };
  for (const auto& Case : Cases) {
    // The failure text has to guard against the null row as well, since it asks the class for its
    // path name.
    EXPECT_EQ(IsProjectClass(Case.Class), Case.bProject) << (Case.Class ? *Case.Class->GetPathName() : "null");
  }
  const TSet<FString>& Modules = GetProjectModuleNames();
  // The set is searched in lower case, so a module name has to be lowered before it is looked up
  // here.
  EXPECT_TRUE(Modules.count("kestrunegame")) << "the game module";
  EXPECT_TRUE(Modules.count("qddeveloperconsole"));
  EXPECT_FALSE(Modules.count("qdframework")) << "engine modules are no project modules";
  EXPECT_FALSE(Modules.count("gameplaymessageruntime")) << "plug-ins outside the QD and Vexley families";
}

// Gives each test a world, a rebuilt registry with three extra declarations, and a player whose
// cheat manager records the calls it receives.
class ConsoleResolutionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // Held by pointer so that it can be made after the base set-up and released before the base
    // tear-down.
    Scope = std::make_unique<FConsoleRegistryScope>(
        TArray<UClass*>{UConsoleTestDefinitions::StaticClass(), UConsoleTestToggleRecording::StaticClass()});
    // Assigned before Rebuild, which has to see these declarations for the tests to resolve the
    // names in them.
    GetTestDefinitions() = [](UQD_ConsoleRegistry* R) {
      // Gives the Exec function Count a second, dotted name. Local keeps it on this machine, so
      // its route reads "Local" and parsing does not ask for the server.
      R->ExecByName(UConsoleTestCheatManager::StaticClass(), "Count")->Name("qd.Count")->Local();
      // The alias carries a fixed value: typing qd.Test.BoolOn resolves to
      // "qd.Test.Resolution.Bool true", and any argument after it is refused.
      R->DescribeConsole("qd.Test.Resolution.Bool")->AliasBool("qd.Test.BoolOn", true)->Help("Declared help.");
      R->AbilitySystemAlias("qd.Test.Ability", UConsoleTestCheatManager::StaticClass(), "Count");
    };
    // Stops here if a declaration is rejected; otherwise the tests would fail later with
    // misleading lookup errors.
    ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
    Player = Cast<APlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
    ASSERT_NE(Player, nullptr);
    Cheats = Cast<UConsoleTestCheatManager>(
        UCheatManager::CreateCheatManager(Player, UConsoleTestCheatManager::StaticClass()));
    // The new cheat manager is attached to the player by hand. Commands look for their receiver
    // through this field, and one test clears it to disable cheats.
    Player->CheatManager = Cheats;
  }
  void TearDown() override {
    // Undoes the set-up in reverse: the registry scope goes first, while the base fixture is still
    // intact.
    Scope.reset();
    FEngineTestFixture::TearDown();
  }

  // A fixture's members are built before SetUp runs, and this type registers its variable on
  // construction, so the variable exists when the registry describes it.
  TAutoConsoleVariable<bool> BoolVariable{"qd.Test.Resolution.Bool", false, "engine help"};
  std::unique_ptr<FConsoleRegistryScope> Scope;
  APlayerController* Player = nullptr;
  UConsoleTestCheatManager* Cheats = nullptr;
};

TEST_F(ConsoleResolutionTest, DeclaredExecCommandRunsOnItsReceiverFromTheEngineConsole) {
  // The number is normalised, from 007 to 7, while the command name keeps the case it was typed
  // in.
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, "QD.COUNT 007");
  ASSERT_TRUE(Parsed.bSuccess) << *Parsed.Message;
  EXPECT_EQ(Parsed.ResolvedLine, "QD.COUNT 7");
  EXPECT_FALSE(Parsed.bRunOnServer);
  EXPECT_EQ(ParseCommandLine(Player, "qd.Count 1 2").Message, "qd.Count accepts 1 arguments.");

  FOutputDeviceCapture Output;
  // Goes through the engine's console manager, which is handed the world and no player, so the
  // command has to find the receiving cheat manager itself.
  ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("qd.Count 3", Output, World));
  EXPECT_EQ(Cheats->LastCount, 3) << "the engine command runs for this machine's player";
  EXPECT_EQ(DescribeRoute(Player, "qd.Count 3"), "Local");
}

TEST_F(ConsoleResolutionTest, UndeclaredAuthorityOnlyFunctionRunsOnTheServerAndTakesTheRestOfTheLine) {
  // Summon is not among the declarations above; it is found by reflection, and being
  // authority-only is what marks it for the server.
  const FQD_ConsoleCommandInfo Info = ResolveCommand(Player, "summon");
  EXPECT_TRUE(Info.bServer);
  EXPECT_TRUE(Info.bReflected);
  EXPECT_EQ(Info.Origin, EQD_ConsoleOrigin::Project);
  ASSERT_EQ(Num(Info.Arguments), 1);
  EXPECT_TRUE(Info.Arguments[0].bRestOfLine);
  // The single parameter takes all text after the name. It is resolved into one quoted argument
  // with the inner quotes escaped, so that running the line parses it back as one string.
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, "Summon a \"big rock\" now");
  ASSERT_TRUE(Parsed.bSuccess) << *Parsed.Message;
  EXPECT_EQ(Parsed.ResolvedLine, "Summon \"a \\\"big rock\\\" now\"");
  EXPECT_TRUE(Parsed.bRunOnServer);
  EXPECT_EQ(DescribeRoute(Player, "Summon x"), "Server");
  // This machine has authority here, so the resolved line runs on the cheat manager at once.
  EXPECT_FALSE(RunResolvedLine(Player, Parsed.ResolvedLine)) << "left to the player's console";
  // RunResolvedLine declined the line, so the test passes it on to the player. The recorded text
  // has its plain quotes again, which shows the escaping survives the round trip.
  Player->ConsoleCommand(Parsed.ResolvedLine);
  EXPECT_EQ(Cheats->LastSummon, "a \"big rock\" now");
  // The engine's own cheat manager is no project class, so the Project origin seen above has to
  // come from the test subclass.
  EXPECT_FALSE(IsProjectClass(UCheatManager::StaticClass()));
}

TEST_F(ConsoleResolutionTest, DeclaredConsoleVariableKeepsItsHelpAndItsFixedAlias) {
  const FQD_ConsoleCommandInfo Info = ResolveCommand(Player, "QD.Test.Resolution.Bool");
  EXPECT_TRUE(Info.bConsoleVariable);
  EXPECT_EQ(Info.Help, "Declared help.");
  EXPECT_EQ(ParseCommandLine(Player, "qd.Test.BoolOn").ResolvedLine, "qd.Test.Resolution.Bool true");
  EXPECT_EQ(ParseCommandLine(Player, "qd.Test.BoolOn 1").Message, "qd.Test.BoolOn accepts no arguments.");
  // An alias and the line it stands for share one identity, in lower case. The next check shows
  // that extra spaces do not matter either.
  EXPECT_EQ(MakeCommandIdentity(Player, "qd.test.boolon"), "qd.test.resolution.bool true");
  EXPECT_EQ(MakeCommandIdentity(Player, "QD.Count   5"), MakeCommandIdentity(Player, "qd.count 5"));
}

TEST_F(ConsoleResolutionTest, DeclaredCheatsNeedACheatManager) {
  // Removes what SetUp attached but keeps the controller, so a player without cheats and no player
  // at all can be told apart by their messages.
  Player->CheatManager = nullptr;
  EXPECT_EQ(ParseCommandLine(Player, "ToggleVisLoggerRecording 1").Message, "Cheats are disabled for this player.");
  EXPECT_EQ(DescribeRoute(Player, "ToggleVisLoggerRecording 1"), "Unavailable | cheats disabled");
  EXPECT_EQ(DescribeRoute(nullptr, "ToggleVisLoggerRecording 1"), "Unavailable | no player");
}

TEST_F(ConsoleResolutionTest, ReceiversRunFromTheInputToTheCameraAndTheEarlierOneWins) {
  auto* Full = Cast<AConsoleTestFullController>(World->SpawnActor(AConsoleTestFullController::StaticClass()));
  ASSERT_NE(Full, nullptr);
  auto* Input = NewObject<UConsoleTestReceiver>(Full);
  auto* Hud = NewObject<UConsoleTestReceiver>(Full);
  auto* Camera = NewObject<UConsoleTestReceiver>(Full);
  Full->PlayerInput = Input;
  Full->MyHUD = Hud;
  Full->PlayerCameraManager = Camera;
  Full->CheatManager = UCheatManager::CreateCheatManager(Full, UConsoleTestCheatManager::StaticClass());
  // The order is the rule under test. The null sits where the pawn belongs, since this controller
  // possesses none; code that walks the list must expect empty entries.
  const TArray<UObject*> Expected{Input, Full, nullptr, Hud, World->AuthorityGameMode.Get(),
                                  Full->CheatManager.Get(), World->GameState.Get(), Camera};
  EXPECT_EQ(GetReceivers(Full), Expected);

  // Starts as true so that the later check proves FindExecFunction wrote the result.
  bool bAuthorityOnly = true;
  UFunction* Ping = FindExecFunction(Full, "ping", bAuthorityOnly);
  ASSERT_NE(Ping, nullptr);
  EXPECT_FALSE(bAuthorityOnly);
  EXPECT_EQ(FindReceiver(Full, Ping, nullptr), Input) << "the input object comes first";
  // Input, HUD and camera share one class, so all three could run Ping. With the input gone the
  // HUD wins, as it stands before the camera in the list.
  Full->PlayerInput = nullptr;
  EXPECT_EQ(FindReceiver(Full, Ping, nullptr), Hud);
}

TEST_F(ConsoleResolutionTest, DebugCameraRunsLocalCommandsAndFallsBackToItsOriginalController) {
  // The camera is the local player's controller while it flies.
  Player->Destroy();
  auto* Camera = Cast<AConsoleTestDebugCamera>(World->SpawnActor(AConsoleTestDebugCamera::StaticClass()));
  ASSERT_NE(Camera, nullptr);
  auto* Original = Cast<AConsoleTestPlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
  ASSERT_NE(Original, nullptr);
  // Hides the fixture's member of the same name, which served the player destroyed above.
  auto* Cheats = Cast<UConsoleTestDebugCheats>(
      UCheatManager::CreateCheatManager(Original, UConsoleTestDebugCheats::StaticClass()));
  Original->CheatManager = Cheats;
  // Sets one of the two links first, to show that the cheat manager's reference alone does not
  // make the camera active.
  Cheats->DebugCameraControllerRef = Camera;
  EXPECT_EQ(GetActiveController(Original), Original) << "a camera that stands in for nobody is not active";

  Camera->OriginalControllerRef = Original;
  // The two lookups run in opposite directions: from the original controller to the camera that is
  // flying, and from the camera back to the controller that owns the commands.
  EXPECT_EQ(GetActiveController(Original), Camera);
  EXPECT_EQ(GetCommandController(Camera), Original);
  EXPECT_EQ(FindTransport(Camera), Original->FindComponentByClass<UQD_ConsoleTransport>());
  const TArray<UObject*> Receivers = GetReceivers(Camera);
  EXPECT_NE(std::find(Receivers.begin(), Receivers.end(), Cheats), Receivers.end())
      << "the original controller's cheat manager serves the camera";
  bool bAuthorityOnly = false;
  EXPECT_NE(FindExecFunction(Camera, "Count", bAuthorityOnly), nullptr);
  ASSERT_TRUE(ParseCommandLine(Camera, "qd.Count 4").bSuccess);
  // Returns true for this local command, where the server-bound Summon line was declined, and the
  // call lands on the original controller's cheat manager.
  ASSERT_TRUE(RunResolvedLine(Camera, "qd.Count 4"));
  EXPECT_EQ(Cheats->LastCount, 4);

  Camera->OriginalControllerRef = nullptr;
  EXPECT_EQ(GetCommandController(Camera), nullptr) << "a camera without its controller commands nothing";
}

TEST_F(ConsoleResolutionTest, AbilityAliasesOfferTheServerFlagWhereItIsTyped) {
  const FQD_ConsoleCommandInfo Info = ResolveCommand(Player, "qd.test.ability");
  ASSERT_EQ(Num(Info.Arguments), 1) << "the arguments come from the suggestion function";
  EXPECT_EQ(MakeUsageText(Info), " [-server] <N>");

  // While the flag is not typed, no argument is added; the flag is offered as the last option of
  // the first argument instead.
  const FQD_ConsoleCommandInfo Untyped = AddServerFlagArgument(Info, TokenizeCommandLine("qd.Test.Ability 3"));
  ASSERT_EQ(Num(Untyped.Arguments), 1);
  ASSERT_FALSE(Untyped.Arguments[0].Options.empty());
  EXPECT_EQ(Untyped.Arguments[0].Options.back().Value, "-server");
  EXPECT_EQ(Untyped.Arguments[0].Options.back().Detail, "Forward to server");

  // The first flag matches whatever its case and becomes argument 0, which moves N to index 1. The
  // repeated flag at the end adds nothing.
  const FQD_ConsoleCommandInfo Typed =
      AddServerFlagArgument(Info, TokenizeCommandLine("qd.Test.Ability -SERVER 3 -server"));
  ASSERT_EQ(Num(Typed.Arguments), 2) << "only the first flag becomes an argument";
  EXPECT_EQ(Typed.Arguments[0].Name, "-server");
  EXPECT_TRUE(Typed.Arguments[0].bServerFlag);
  EXPECT_EQ(Typed.Arguments[1].Name, "N");
  EXPECT_EQ(MakeUsageText(Typed), " [-server] <N>") << "the inserted flag is not listed twice";

  // A command that is no ability alias comes back with its arguments unchanged, even when the flag
  // is typed.
  const FQD_ConsoleCommandInfo Other = ResolveCommand(Player, "qd.Count");
  EXPECT_EQ(Num(AddServerFlagArgument(Other, TokenizeCommandLine("qd.Count -server")).Arguments),
            Num(Other.Arguments));
}

}  // namespace
