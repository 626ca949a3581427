/*
 * Lists the plug-in folders once, when the first Get call constructs the static manager, and
 * answers later queries from that list.
 */
#include "Core/PluginManager.h"

#include <algorithm>

#include "Core/FileManager.h"
#include "Core/Paths.h"

IPluginManager& IPluginManager::Get() {
  static IPluginManager Manager;
  return Manager;
}

IPluginManager::IPluginManager() {
  const FString Root = FPaths::ProjectPluginsDir();
  TArray<FString> Folders;
  IFileManager::Get().FindFiles(Folders, Root + "*", /*bFiles=*/false, /*bDirectories=*/true);
  // The sort fixes the order callers see and, where two names differ only in case, which one
  // FindPlugin returns: the first.
  std::sort(Folders.begin(), Folders.end());
  for (const FString& Folder : Folders) {
    if (Folder.empty() || Folder[0] == '.') continue;
    Plugins.push_back(std::make_shared<IPlugin>(Folder, Root + Folder));
  }
}

std::shared_ptr<IPlugin> IPluginManager::FindPlugin(const FString& Name) const {
  for (const std::shared_ptr<IPlugin>& Plugin : Plugins) {
    if (QD::Ascii::Equals(Plugin->GetName(), Name)) return Plugin;
  }
  return nullptr;
}

TArray<std::shared_ptr<IPlugin>> IPluginManager::GetEnabledPlugins() const { return Plugins; }
