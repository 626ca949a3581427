/*
 * Indexes the JSON documents of the content folder by package name and answers queries from that
 * index. A scan trims and checks each path, finds the documents below it and stores an entry for
 * each one that parses as an object. Queries see just what earlier scans stored and hand out
 * copies. One mutex guards the index and the list of scanned paths; the private helpers don't take
 * it, so their callers must hold it.
 */
#include "Framework/AssetRegistry.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Object/Class.h"
#include "Object/DataAssetLoader.h"

DEFINE_LOG_CATEGORY_STATIC(LogAssetRegistry, Log, All)

FSoftObjectPath FAssetData::GetSoftObjectPath() const {
  if (!IsValid()) return FSoftObjectPath();
  return FSoftObjectPath(PackageName.ToString() + "." + AssetName.ToString());
}

UClass* FAssetData::GetClass() const { return FindClassByPath(AssetClassPath); }

// Only looks the object up in memory, while GetAsset may load it.
bool FAssetData::IsAssetLoaded() const { return GetSoftObjectPath().ResolveObject() != nullptr; }

UObject* FAssetData::GetAsset() const { return GetSoftObjectPath().TryLoad(); }

namespace {
using FJson = nlohmann::json;

// Content paths are "/Game" and below, without parent steps or other roots.
bool IsContentPath(const FString& Path) {
  // The slash in the prefix matters: "/Game/Tasks" passes, "/GameOld" does not.
  if (!Path.Equals("/Game") && !Path.StartsWith("/Game/", ESearchCase::CaseSensitive)) return false;
  return !Path.Contains("..") && !Path.Contains("\\") && !Path.Contains(":") && !Path.Contains("//");
}

FString TrimTrailingSlash(FString Path) {
  while (Path.size() > 1 && Path.EndsWith("/")) Path.pop_back();
  return Path;
}

class FAssetRegistryImpl final : public IAssetRegistry {
 public:
  void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan) override {
    std::lock_guard Guard(Lock);
    for (const FString& RawPath : InPaths) {
      const FString Path = TrimTrailingSlash(RawPath);
      if (!IsContentPath(Path)) {
        UE_LOG(LogAssetRegistry, Warning, "ScanPathsSynchronous: '%s' is not a content path", *RawPath);
        continue;
      }
      // The path must be trimmed by now, because the prefix test appends its own slash.
      if (!bForceRescan && ContainsPrefixScan(Path)) continue;
      ScanLocked(Path);
      // Recorded even when no document was found, so a later scan of the same path is skipped
      // unless forced.
      if (!Contains(ScannedPaths, Path)) ScannedPaths.push_back(Path);
    }
  }

  bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& Out, bool bRecursive) const override {
    std::lock_guard Guard(Lock);
    const FString Path = TrimTrailingSlash(PackagePath.ToString());
    for (const auto& [Name, Data] : Assets) {
      const FString Own = Data.PackagePath.ToString();
      // With "/Game/Tasks", a recursive query takes "/Game/Tasks/Sub" but not "/Game/Tasks2",
      // thanks to the added slash.
      if (Own.Equals(Path) || (bRecursive && Own.StartsWith(Path + "/"))) Out.push_back(Data);
    }
    return true;
  }

  FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath) const override {
    std::lock_guard Guard(Lock);
    auto It = Assets.find(FName(ObjectPath.GetLongPackageName()));
    // The index knows packages only, so the asset name is compared separately:
    // "/Game/Tasks/TC_Default.Other" finds the package but yields invalid data.
    if (It == Assets.end() || !It->second.AssetName.ToString().Equals(ObjectPath.GetAssetName())) return FAssetData();
    return It->second;
  }

  bool GetAssetsByClass(const FString& ClassPath, TArray<FAssetData>& Out, bool bSearchSubClasses) const override {
    std::lock_guard Guard(Lock);
    const UClass* Base = bSearchSubClasses ? FindClassByPath(ClassPath) : nullptr;
    for (const auto& [Name, Data] : Assets) {
      // Comparing path text first lets assets match even when their class is not registered; the
      // subclass test needs both classes registered.
      if (Data.AssetClassPath.Equals(ClassPath)) {
        Out.push_back(Data);
      } else if (Base) {
        const UClass* Class = Data.GetClass();
        if (Class && Class->IsChildOf(Base)) Out.push_back(Data);
      }
    }
    return true;
  }

  void ClearScannedPaths() override {
    std::lock_guard Guard(Lock);
    ScannedPaths.clear();
    Assets.clear();
  }

 private:
  // A scan covers everything below it: once "/Game" is done, "/Game/Tasks" counts as scanned too.
  bool ContainsPrefixScan(const FString& Path) const {
    for (const FString& Done : ScannedPaths) {
      if (Path.Equals(Done) || Path.StartsWith(Done + "/")) return true;
    }
    return false;
  }

  void ScanLocked(const FString& Path) {
    // Drops "/Game/" (6 characters), so "/Game/Tasks" becomes "Tasks" under the content folder.
    // Plain "/Game" has 5 characters and leaves an empty remainder, meaning the content folder
    // itself.
    const FString Folder = FPaths::ProjectContentDir() / Path.Mid(Path.size() > 5 ? 6 : 5);
    if (!FPaths::IsUnderDirectory(Folder, FPaths::ProjectContentDir())) return;
    TArray<FString> Files;
    IFileManager::Get().FindFilesRecursive(Files, Folder, "*.json", true, false);
    for (const FString& File : Files) {
      FString Relative = File;
      if (!FPaths::MakePathRelativeTo(Relative, FPaths::ProjectContentDir())) continue;
      FString PackageName = "/Game/" + FPaths::ChangeExtension(Relative, "");
      FPaths::NormalizeFilename(PackageName);
      if (!IsContentPath(PackageName)) continue;
      ReadHeader(File, PackageName);
    }
  }

  void ReadHeader(const FString& File, const FString& PackageName) {
    FString Text;
    if (!FFileHelper::LoadFileToString(Text, File)) return;
    // With exceptions off, malformed text gives a discarded value, which the next check turns into
    // a warning; the scan goes on with the other files.
    const FJson Doc = FJson::parse(Text, nullptr, /*allow_exceptions=*/false);
    if (Doc.is_discarded() || !Doc.is_object()) {
      UE_LOG(LogAssetRegistry, Warning, "Skipped '%s': not a JSON object", *File);
      return;
    }
    FAssetData Data;
    Data.PackageName = FName(PackageName);
    Data.PackagePath = FName(FPaths::GetPath(PackageName));
    Data.AssetName = FName(FPaths::GetCleanFilename(PackageName));
    for (auto It = Doc.begin(); It != Doc.end(); ++It) {
      if (QD::Ascii::Equals(It.key(), "Class") && It.value().is_string()) {
        Data.AssetClassPath = It.value().get<std::string>();
      } else if (QD::Ascii::Equals(It.key(), "Bundles") && It.value().is_object()) {
        for (auto B = It.value().begin(); B != It.value().end(); ++B) {
          if (!B.value().is_array()) continue;
          TArray<FSoftObjectPath>& Paths = Data.Bundles[FName(B.key())];
          for (const FJson& Entry : B.value()) {
            // Entries that are not strings are skipped, since get<std::string> would throw on
            // them.
            if (Entry.is_string()) Paths.push_back(FSoftObjectPath(Entry.get<std::string>()));
          }
        }
      }
    }
    // Scanning a document again replaces its entry. A document without "Class" is stored too, with
    // an empty class path.
    Assets.insert_or_assign(Data.PackageName, std::move(Data));
  }

  mutable std::mutex Lock;
  TArray<FString> ScannedPaths;
  TMap<FName, FAssetData> Assets;
};
}  // namespace

IAssetRegistry& IAssetRegistry::Get() {
  static FAssetRegistryImpl Registry;
  return Registry;
}
