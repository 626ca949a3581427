/*
 * Rebuilds behaviour trees after a script reload, or on demand through a console command. The
 * module subscribes OnReloadComplete at startup; depending on a console variable, that handler
 * either calls the same RebuildTrees as the command or only logs that the trees were kept.
 */
#include "QDBehaviorTreeAngelscript.h"

#include "BtRuntimeSubsystem.h"
#include "Core/Console.h"
#include "Script/ScriptBindRegistry.h"

DEFINE_LOG_CATEGORY(LogQDBehaviorTree)

namespace {
TAutoConsoleVariable<bool> CVarRebuildOnScriptReload(
    "bt.RebuildOnScriptReload", true,
    "Rebuild every behavior tree definition and restart the running trees after an accepted script reload. 0 keeps the "
    "cached definitions and running trees until bt.RebuildTrees.");

FAutoConsoleCommand CmdRebuildTrees(
    "bt.RebuildTrees", "Rebuild every behavior tree definition and restart the running trees on the new build.",
    FConsoleCommandDelegate(&QDBehaviorTreeAngelscript::RebuildTrees));
}  // namespace

namespace QDBehaviorTreeAngelscript {
void RebuildTrees() {
  // Without a runtime subsystem there is nothing to rebuild, and the call does nothing.
  if (UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get()) Subsystem->InvalidateDefinitions();
}

void OnReloadComplete() {
  // Read at every reload, so a changed setting applies from the next one.
  if (CVarRebuildOnScriptReload.GetValueOnGameThread()) {
    RebuildTrees();
  } else if (!LogQDBehaviorTree.IsSuppressed(ELogVerbosity::Display)) {
    UE_LOG(LogQDBehaviorTree, Display,
           "Script reload: behavior trees kept (bt.RebuildOnScriptReload 0); run bt.RebuildTrees.");
  }
}
}  // namespace QDBehaviorTreeAngelscript

void FQDBehaviorTreeAngelscriptModule::StartupModule() {
  ReloadHandle = FScriptBindRegistry::Get().OnReloadComplete().AddStatic(&QDBehaviorTreeAngelscript::OnReloadComplete);
}

void FQDBehaviorTreeAngelscriptModule::ShutdownModule() {
  // Must undo the subscription made in StartupModule; otherwise the registry would keep a pointer
  // to a function in an unloaded module.
  FScriptBindRegistry::Get().OnReloadComplete().Remove(ReloadHandle);
  ReloadHandle.Reset();
}

IMPLEMENT_MODULE(FQDBehaviorTreeAngelscriptModule, QDBehaviorTreeAngelscript)
