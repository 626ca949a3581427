// The UI-command stand-in: binding contexts, command infos, command lists and chords, and the
// module manager the debug tools load through.

#include <gtest/gtest.h>

#include "Object/ModuleManager.h"
#include "UI/UICommandInfo.h"
#include "UI/UICommandList.h"

namespace {
// Declares one command, Run, on Ctrl+R. Register and Unregister handle the one shared instance
// that Get returns, while an object made directly with make_shared is not that instance until
// Register adopts it, which one of the tests makes use of.
class FTestContext : public TCommands<FTestContext> {
 public:
  FTestContext() : TCommands(FName("TestCommandContext"), FText::FromString("Test Commands"), FName(), FName()) {}
  void RegisterCommands() override {
    FUICommandInfo::MakeCommandInfo(Get() ? Get() : nullptr, Run, FName("Run"), FText::FromString("Run"),
                                    FText::FromString("Runs"), FName(), EUserInterfaceActionType::Button,
                                    FInputChord(EKeys::R, false, true));
  }
  // Null until RegisterCommands has run, so it also tells whether the commands of an instance were
  // ever declared.
  std::shared_ptr<FUICommandInfo> Run;
};

// Adds the context to the application-wide binding manager, where it outlives the returned
// pointer. A test that calls this has to remove the context by name at its end.
std::shared_ptr<FBindingContext> MakeContext(const char* Name, const char* Parent = "") {
  auto Context = std::make_shared<FBindingContext>(FName(Name), FText::FromString(Name), FName(Parent), FName());
  FInputBindingManager::Get().RegisterContext(Context);
  return Context;
}

// The command comes back through an output parameter of MakeCommandInfo. Label and description
// derive from the name: "C" gets "Label C" and "About C".
std::shared_ptr<FUICommandInfo> MakeCommand(const std::shared_ptr<FBindingContext>& Context, const char* Name,
                                            const FInputChord& Chord = FInputChord()) {
  std::shared_ptr<FUICommandInfo> Command;
  FUICommandInfo::MakeCommandInfo(Context, Command, FName(Name), FText::FromString(FString("Label ") + Name),
                                  FText::FromString(FString("About ") + Name), FName(),
                                  EUserInterfaceActionType::Button, Chord);
  return Command;
}
}  // namespace

TEST(UICommands, ChordsKnowTheirValidityAndShortText) {
  struct FCase {
    FInputChord Chord;
    bool bValid;
    const char* Short;
    const char* Long;
  };
  // The flags after the key are Shift, Ctrl, and then Alt and Cmd, but the text has an order of
  // its own: Ctrl comes before Shift and Cmd before Alt. The last rows are invalid: a modifier
  // used as the key still has a text, while an empty chord and an unknown key have none.
  const FCase Cases[] = {
      {FInputChord(EKeys::O, true, true), true, "Ctrl+Shift+O", "Control+Shift+O"},
      {FInputChord(EKeys::F5), true, "F5", "F5"},
      {FInputChord(EKeys::One, false, false, true, true), true, "Cmd+Alt+1", "Command+Alt+1"},
      {FInputChord(EKeys::LeftControl, false, true), false, "Ctrl+Left Ctrl", "Control+Left Ctrl"},
      {FInputChord(), false, "", ""},
      {FInputChord(FKey("NoSuchKey")), false, "", ""},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Short);
    EXPECT_EQ(Case.Chord.IsValidChord(), Case.bValid);
    EXPECT_EQ(Case.Chord.GetInputText(false).ToString(), Case.Short);
    EXPECT_EQ(Case.Chord.GetInputText(true).ToString(), Case.Long);
  }
}

TEST(UICommands, ListsRunMappedActionsOnlyWhenTheyCanExecute) {
  auto Context = MakeContext("ListContext");
  auto Open = MakeCommand(Context, "Open");
  auto Locked = MakeCommand(Context, "Locked");
  auto Hidden = MakeCommand(Context, "Hidden");
  auto Unmapped = MakeCommand(Context, "Unmapped");
  int32 Runs = 0;
  FUICommandList List;
  List.MapAction(Open, FExecuteAction::CreateLambda([&] { ++Runs; }));
  // Would add 100 if it ever ran, so a final count of 1 proves both that Open ran once and that
  // Locked did not run.
  List.MapAction(Locked, FExecuteAction::CreateLambda([&] { Runs += 100; }),
                 FCanExecuteAction::CreateLambda([] { return false; }));
  // The empty can-execute delegate only fills its place, so that the visibility delegate can
  // follow it.
  List.MapAction(Hidden, FExecuteAction::CreateLambda([&] {}), FCanExecuteAction(),
                 FIsActionButtonVisible::CreateLambda([] { return false; }));

  EXPECT_TRUE(List.ExecuteAction(Open));
  EXPECT_FALSE(List.ExecuteAction(Locked));
  // The command exists in its context, but this list has no action for it. It then counts as not
  // executable, and its button is collapsed.
  EXPECT_FALSE(List.ExecuteAction(Unmapped));
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(List.CanExecuteAction(Open));
  EXPECT_FALSE(List.CanExecuteAction(Locked));
  EXPECT_FALSE(List.CanExecuteAction(Unmapped));
  EXPECT_EQ(List.GetVisibility(Open), EVisibility::Visible);
  EXPECT_EQ(List.GetVisibility(Hidden), EVisibility::Collapsed);
  EXPECT_EQ(List.GetVisibility(Unmapped), EVisibility::Collapsed);

  List.UnmapAction(Open);
  EXPECT_FALSE(List.IsActionMapped(Open));
  EXPECT_FALSE(List.ExecuteAction(Open));
  // The binding manager is shared by all tests in the process, so the context must not stay
  // behind.
  FInputBindingManager::Get().RemoveContextByName(FName("ListContext"));
}

TEST(UICommands, ListsGatherTheContextsOfTheirCommandsWithTheirParents) {
  auto Parent = MakeContext("GatherParent");
  auto Child = MakeContext("GatherChild", "GatherParent");
  auto Other = MakeContext("GatherOther");
  FUICommandList List;
  // Empty actions will do, since only the mapping of a command brings its context into the list.
  List.MapAction(MakeCommand(Other, "A"), FExecuteAction());
  List.MapAction(MakeCommand(Child, "B"), FExecuteAction());
  List.MapAction(MakeCommand(Other, "C"), FExecuteAction());
  TSet<FName> Names;
  List.GatherContextsForList(Names);
  // Two commands come from GatherOther, yet it appears once. GatherParent has no command of its
  // own and is there only because GatherChild names it as parent. The comparison covers the order
  // too: contexts as first met, with a parent after its child.
  EXPECT_EQ(TArray<FName>(Names.begin(), Names.end()),
            (TArray<FName>{FName("GatherOther"), FName("GatherChild"), FName("GatherParent")}));

  TArray<std::shared_ptr<FUICommandInfo>> Infos;
  FInputBindingManager::Get().GetCommandInfosFromContext(FName("GatherOther"), Infos);
  // B was made between A and C but belongs to the other context, so only two infos come back, in
  // the order they were made.
  ASSERT_EQ(Infos.size(), 2u);
  EXPECT_EQ(Infos[0]->GetCommandName(), FName("A"));
  EXPECT_EQ(Infos[1]->GetLabel().ToString(), "Label C");
  for (const char* Name : {"GatherParent", "GatherChild", "GatherOther"}) {
    FInputBindingManager::Get().RemoveContextByName(FName(Name));
  }
  EXPECT_EQ(FInputBindingManager::Get().GetContextByName(FName("GatherOther")), nullptr);
}

TEST(UICommands, DeclaredContextsAreAnnouncedOnceOrAdoptTheRegisteredOne) {
  TArray<FName> Announced;
  // The lambda refers to a local array, so the handle is kept to remove it before the test
  // returns.
  const FDelegateHandle Handle = FBindingContext::CommandsChanged.AddLambda(
      [&](const FBindingContext& Context) { Announced.push_back(Context.GetContextName()); });
  FTestContext::Register();
  FTestContext::Register();
  // The second Register finds the context in place and does nothing, so one announcement is
  // recorded.
  EXPECT_EQ(Announced, TArray<FName>{FName("TestCommandContext")});
  EXPECT_EQ(FInputBindingManager::Get().GetContextByName(FName("TestCommandContext")), FTestContext::Get());
  // Without this the shared instance would still be set, and the next Register would return early
  // instead of looking for a context by name.
  FTestContext::Unregister();
  EXPECT_FALSE(FTestContext::IsRegistered());

  // A context of that name registered by someone else (another module's copy of the class) is
  // used as it is, without announcement.
  auto Existing = std::make_shared<FTestContext>();
  // Goes straight to the manager rather than through Register, so neither the announcement nor
  // RegisterCommands takes place.
  FInputBindingManager::Get().RegisterContext(Existing);
  Announced.clear();
  FTestContext::Register();
  EXPECT_TRUE(Announced.empty());
  EXPECT_EQ(FTestContext::Get(), Existing);
  EXPECT_EQ(Existing->Run, nullptr);  // adopted as it is: its commands are not declared again
  FTestContext::Unregister();
  FBindingContext::CommandsChanged.Remove(Handle);
}

namespace {
class FCountingModule : public IModuleInterface {
 public:
  // The counters are static because the manager creates and drops the module object itself, and
  // the counts have to be readable after the unload.
  static inline int32 Startups = 0;
  static inline int32 Shutdowns = 0;
  void StartupModule() override { ++Startups; }
  void ShutdownModule() override { ++Shutdowns; }
};
}  // namespace
// Makes the module known to the manager by name without creating it; the test finds it registered
// but not yet loaded.
IMPLEMENT_MODULE(FCountingModule, UICommandTestModule)

TEST(ModuleManager, ModulesLoadOnceUnloadAndAnnounceBoth) {
  FModuleManager& Manager = FModuleManager::Get();
  const FName Name("UICommandTestModule");
  TArray<std::pair<FName, EModuleChangeReason>> Events;
  const FDelegateHandle Handle = Manager.OnModulesChanged().AddLambda(
      [&](FName Module, EModuleChangeReason Reason) { Events.emplace_back(Module, Reason); });

  EXPECT_TRUE(Manager.IsModuleRegistered(Name));
  EXPECT_FALSE(Manager.IsModuleLoaded(Name));
  EXPECT_EQ(Manager.GetModule(Name), nullptr);  // looking up does not load
  IModuleInterface* Module = Manager.LoadModule(Name);
  ASSERT_NE(Module, nullptr);
  // Loading again hands back the same object and does not run StartupModule a second time.
  EXPECT_EQ(Manager.LoadModule(Name), Module);
  EXPECT_EQ(FCountingModule::Startups, 1);
  EXPECT_TRUE(Manager.UnloadModule(Name));
  // Nothing is loaded any more, so the call reports false and ShutdownModule is not repeated.
  EXPECT_FALSE(Manager.UnloadModule(Name));
  EXPECT_EQ(FCountingModule::Shutdowns, 1);
  EXPECT_EQ(Manager.LoadModule(FName("NoSuchModule")), nullptr);
  // Only real changes are announced: the repeated load, the second unload and the unknown module
  // leave no entry.
  EXPECT_EQ(Events, (TArray<std::pair<FName, EModuleChangeReason>>{{Name, EModuleChangeReason::ModuleLoaded},
                                                                   {Name, EModuleChangeReason::ModuleUnloaded}}));
  // The listener writes to a local array, so it must be gone before that array is.
  Manager.OnModulesChanged().Remove(Handle);
}
