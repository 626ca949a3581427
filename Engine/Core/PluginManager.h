#pragma once
// The project's plug-ins: each folder under the project's "Plugins" folder is one plug-in,
// enabled while the folder is there (this tree has no project descriptor that switches plug-ins
// off). Found once, on first use.

#include <memory>

#include "Core/Containers.h"
#include "Core/String.h"

class IPlugin {
 public:
  IPlugin(FString InName, FString InBaseDir) : Name(std::move(InName)), BaseDir(std::move(InBaseDir)) {}
  const FString& GetName() const { return Name; }
  // The plug-in's folder, without a trailing "/".
  const FString& GetBaseDir() const { return BaseDir; }
  bool IsEnabled() const { return true; }

 private:
  FString Name;
  FString BaseDir;
};

class IPluginManager {
 public:
  static IPluginManager& Get();
  // The enabled plug-in of that name (ASCII case-insensitive), or none.
  std::shared_ptr<IPlugin> FindPlugin(const FString& Name) const;
  // In name order.
  TArray<std::shared_ptr<IPlugin>> GetEnabledPlugins() const;

 private:
  IPluginManager();
  TArray<std::shared_ptr<IPlugin>> Plugins;
};
