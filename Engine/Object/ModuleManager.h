#pragma once
// Modules with a start-up and a shutdown, found by name. A module library registers its module
// class when it is linked (IMPLEMENT_MODULE); the module is created and started only when
// something loads it, and can be unloaded and loaded again. Loading first registers the
// reflected types the module queued at static initialisation, with everything queued before
// them (the libraries it links; console objects, native tags and script binds, which name no
// module), then runs StartupModule, so start-up code may rely on every type of its module and
// of the modules it depends on.
// Game thread only.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"

class IModuleInterface {
 public:
  virtual ~IModuleInterface() = default;
  virtual void StartupModule() {}
  virtual void ShutdownModule() {}
};

enum class EModuleChangeReason : uint8 { ModuleLoaded, ModuleUnloaded, PluginDirectoryChanged };

DECLARE_MULTICAST_DELEGATE_TwoParams(FModulesChangedEvent, FName, EModuleChangeReason);

class FModuleManager {
 public:
  using FInitializer = std::function<std::unique_ptr<IModuleInterface>()>;

  static FModuleManager& Get();

  // Called by IMPLEMENT_MODULE at static initialisation.
  void RegisterModule(FName ModuleName, FInitializer Initializer);
  bool IsModuleRegistered(FName ModuleName) const;

  // Creates and starts the module (once); null for a module nobody registered.
  IModuleInterface* LoadModule(FName ModuleName);
  // Shuts the module down and destroys it; false when it was not loaded.
  bool UnloadModule(FName ModuleName);
  // Unloads every loaded module, the last loaded first.
  void UnloadAllModules();
  bool IsModuleLoaded(FName ModuleName) const;
  // The loaded module, or null; never loads.
  IModuleInterface* GetModule(FName ModuleName) const;
  template <typename T>
  static T* GetModulePtr(FName ModuleName) {
    return static_cast<T*>(Get().GetModule(ModuleName));
  }
  template <typename T>
  static T& LoadModuleChecked(FName ModuleName) {
    IModuleInterface* Module = Get().LoadModule(ModuleName);
    QD_CHECK(Module);
    return *static_cast<T*>(Module);
  }

  // Broadcast after a module started up and after one was shut down.
  FModulesChangedEvent& OnModulesChanged() { return ModulesChangedEvent; }

 private:
  struct FLoaded {
    FName Name;
    std::unique_ptr<IModuleInterface> Module;
  };
  TMap<FName, FInitializer> Registered;
  TArray<FLoaded> Loaded;
  FModulesChangedEvent ModulesChangedEvent;
};

namespace QD::Private {
struct FModuleRegistrant {
  FModuleRegistrant(const char* ModuleName, FModuleManager::FInitializer Initializer) {
    FModuleManager::Get().RegisterModule(FName(ModuleName), std::move(Initializer));
  }
};
}  // namespace QD::Private

#define IMPLEMENT_MODULE(ModuleClass, ModuleName)                                              \
  static ::QD::Private::FModuleRegistrant QD_CONCAT(GModuleRegistrant_, ModuleName)(            \
      #ModuleName, [] { return std::unique_ptr<IModuleInterface>(new ModuleClass()); });
