/*
 * Keeps a table of initializers by module name and, apart from it, a list of running modules in
 * load order. Loading turns a table entry into a list entry and starts it; unloading drops the
 * list entry and leaves the initializer for a later load.
 */
#include "Object/ModuleManager.h"

#include <algorithm>

#include "Object/Class.h"

FModuleManager& FModuleManager::Get() {
  static FModuleManager Manager;
  return Manager;
}

void FModuleManager::RegisterModule(FName ModuleName, FInitializer Initializer) {
  // Registering a name again replaces its initializer and leaves an instance that is already
  // loaded as it is.
  Registered.insert_or_assign(ModuleName, std::move(Initializer));
}

bool FModuleManager::IsModuleRegistered(FName ModuleName) const { return Registered.contains(ModuleName); }

IModuleInterface* FModuleManager::LoadModule(FName ModuleName) {
  if (IModuleInterface* Existing = GetModule(ModuleName)) return Existing;
  const auto It = Registered.find(ModuleName);
  if (It == Registered.end()) return nullptr;
  ProcessQueuedRegistrations(ModuleName);
  // Listed before start-up, so a module that looks itself (or its peers) up while starting
  // finds itself loaded.
  Loaded.push_back(FLoaded{ModuleName, It->second()});
  // Taken before StartupModule, which may load further modules and make Loaded reallocate. The
  // module itself sits on the heap and does not move.
  IModuleInterface* Module = Loaded.back().Module.get();
  Module->StartupModule();
  ModulesChangedEvent.Broadcast(ModuleName, EModuleChangeReason::ModuleLoaded);
  return Module;
}

bool FModuleManager::UnloadModule(FName ModuleName) {
  const auto It = std::find_if(Loaded.begin(), Loaded.end(), [&](const FLoaded& L) { return L.Name == ModuleName; });
  if (It == Loaded.end()) return false;
  It->Module->ShutdownModule();
  // Looked up again: shutdown may have loaded or unloaded others.
  const auto Again =
      std::find_if(Loaded.begin(), Loaded.end(), [&](const FLoaded& L) { return L.Name == ModuleName; });
  if (Again != Loaded.end()) Loaded.erase(Again);
  ModulesChangedEvent.Broadcast(ModuleName, EModuleChangeReason::ModuleUnloaded);
  return true;
}

// Looks at the end of the list afresh each time, so modules loaded during a shutdown are unloaded
// too.
void FModuleManager::UnloadAllModules() {
  while (!Loaded.empty()) UnloadModule(Loaded.back().Name);
}

bool FModuleManager::IsModuleLoaded(FName ModuleName) const { return GetModule(ModuleName) != nullptr; }

IModuleInterface* FModuleManager::GetModule(FName ModuleName) const {
  for (const FLoaded& L : Loaded) {
    if (L.Name == ModuleName) return L.Module.get();
  }
  return nullptr;
}
