#pragma once
// The script face of the behaviour-tree runtime: builder methods, the bt namespace, argument
// types, the rebuild console tools and the reaction to script reloads.

#include "Core/Logging.h"
#include "Object/ModuleManager.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDBehaviorTree, Log, VeryVerbose)

class FQDBehaviorTreeAngelscriptModule : public IModuleInterface {
 public:
  void StartupModule() override;
  void ShutdownModule() override;
  bool IsSubscribed() const { return ReloadHandle.IsValid(); }

 private:
  FDelegateHandle ReloadHandle;
};

namespace QDBehaviorTreeAngelscript {
// What bt.RebuildTrees does: invalidate every definition when the runtime subsystem exists.
void RebuildTrees();
// The reaction to a finished script reload.
void OnReloadComplete();
}  // namespace QDBehaviorTreeAngelscript
