// Typed names resolved to declared commands, console objects and Exec functions, and run.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Core/Console.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "Testing/EngineTestFixture.h"

namespace {

class ConsoleResolutionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Scope = std::make_unique<FConsoleRegistryScope>(
        TArray<UClass*>{UConsoleTestDefinitions::StaticClass(), UConsoleTestToggleRecording::StaticClass()});
    GetTestDefinitions() = [](UQD_ConsoleRegistry* R) {
      R->ExecByName(UConsoleTestCheatManager::StaticClass(), "Count")->Name("qd.Count")->Local();
      R->DescribeConsole("qd.Test.Resolution.Bool")->AliasBool("qd.Test.BoolOn", true)->Help("Declared help.");
    };
    ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
    Player = Cast<APlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
    ASSERT_NE(Player, nullptr);
    Cheats = Cast<UConsoleTestCheatManager>(
        UCheatManager::CreateCheatManager(Player, UConsoleTestCheatManager::StaticClass()));
    Player->CheatManager = Cheats;
  }
  void TearDown() override {
    Scope.reset();
    FEngineTestFixture::TearDown();
  }

  TAutoConsoleVariable<bool> BoolVariable{"qd.Test.Resolution.Bool", false, "engine help"};
  std::unique_ptr<FConsoleRegistryScope> Scope;
  APlayerController* Player = nullptr;
  UConsoleTestCheatManager* Cheats = nullptr;
};

TEST_F(ConsoleResolutionTest, DeclaredExecCommandRunsOnItsReceiverFromTheEngineConsole) {
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, "QD.COUNT 007");
  ASSERT_TRUE(Parsed.bSuccess) << *Parsed.Message;
  EXPECT_EQ(Parsed.ResolvedLine, "QD.COUNT 7");
  EXPECT_FALSE(Parsed.bRunOnServer);
  EXPECT_EQ(ParseCommandLine(Player, "qd.Count 1 2").Message, "qd.Count accepts 1 arguments.");

  FOutputDeviceCapture Output;
  ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("qd.Count 3", Output, World));
  EXPECT_EQ(Cheats->LastCount, 3) << "the engine command runs for this machine's player";
  EXPECT_EQ(DescribeRoute(Player, "qd.Count 3"), "Local");
}

TEST_F(ConsoleResolutionTest, UndeclaredAuthorityOnlyFunctionRunsOnTheServerAndTakesTheRestOfTheLine) {
  const FQD_ConsoleCommandInfo Info = ResolveCommand(Player, "summon");
  EXPECT_TRUE(Info.bServer);
  EXPECT_TRUE(Info.bReflected);
  EXPECT_EQ(Info.Origin, EQD_ConsoleOrigin::Project);
  ASSERT_EQ(Num(Info.Arguments), 1);
  EXPECT_TRUE(Info.Arguments[0].bRestOfLine);
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, "Summon a \"big rock\" now");
  ASSERT_TRUE(Parsed.bSuccess) << *Parsed.Message;
  EXPECT_EQ(Parsed.ResolvedLine, "Summon \"a \\\"big rock\\\" now\"");
  EXPECT_TRUE(Parsed.bRunOnServer);
  EXPECT_EQ(DescribeRoute(Player, "Summon x"), "Server");
  // This machine has authority here, so the resolved line runs on the cheat manager at once.
  EXPECT_FALSE(RunResolvedLine(Player, Parsed.ResolvedLine)) << "left to the player's console";
  Player->ConsoleCommand(Parsed.ResolvedLine);
  EXPECT_EQ(Cheats->LastSummon, "a \"big rock\" now");
  EXPECT_FALSE(IsProjectClass(UCheatManager::StaticClass()));
}

TEST_F(ConsoleResolutionTest, DeclaredConsoleVariableKeepsItsHelpAndItsFixedAlias) {
  const FQD_ConsoleCommandInfo Info = ResolveCommand(Player, "QD.Test.Resolution.Bool");
  EXPECT_TRUE(Info.bConsoleVariable);
  EXPECT_EQ(Info.Help, "Declared help.");
  EXPECT_EQ(ParseCommandLine(Player, "qd.Test.BoolOn").ResolvedLine, "qd.Test.Resolution.Bool true");
  EXPECT_EQ(ParseCommandLine(Player, "qd.Test.BoolOn 1").Message, "qd.Test.BoolOn accepts no arguments.");
  EXPECT_EQ(MakeCommandIdentity(Player, "qd.test.boolon"), "qd.test.resolution.bool true");
  EXPECT_EQ(MakeCommandIdentity(Player, "QD.Count   5"), MakeCommandIdentity(Player, "qd.count 5"));
}

TEST_F(ConsoleResolutionTest, DeclaredCheatsNeedACheatManager) {
  Player->CheatManager = nullptr;
  EXPECT_EQ(ParseCommandLine(Player, "ToggleVisLoggerRecording 1").Message, "Cheats are disabled for this player.");
  EXPECT_EQ(DescribeRoute(Player, "ToggleVisLoggerRecording 1"), "Unavailable | cheats disabled");
  EXPECT_EQ(DescribeRoute(nullptr, "ToggleVisLoggerRecording 1"), "Unavailable | no player");
}

}  // namespace
