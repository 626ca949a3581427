#pragma once
// The asset registry: what the content folder holds, read from the documents' headers without
// building any object. "/Game/Tasks/TC_Default" is the package of Content/Tasks/TC_Default.json,
// its asset is named after the file, and its class is the document's "Class". A document may
// list bundles, named groups of further paths that load with it:
//
//   { "Class": "...", "Bundles": { "Visuals": ["/Game/Meshes/M_Rock.M_Rock"] }, "Properties": {...} }

#include "Core/CoreMinimal.h"
#include "Object/SoftObjectPath.h"

class UClass;
class UObject;

struct FAssetData {
  FName PackageName;  // "/Game/Tasks/TC_Default"
  FName PackagePath;  // "/Game/Tasks"
  FName AssetName;    // "TC_Default"
  FString AssetClassPath;  // "/Script/QDTasks.QD_TasksCollection"
  TMap<FName, TArray<FSoftObjectPath>> Bundles;

  bool IsValid() const { return !AssetName.IsNone(); }
  // "/Game/Tasks/TC_Default.TC_Default".
  FSoftObjectPath GetSoftObjectPath() const;
  FString GetObjectPathString() const { return GetSoftObjectPath().ToString(); }
  // The registered class, or none.
  UClass* GetClass() const;
  bool IsAssetLoaded() const;
  // Loads the asset when it is not in memory yet.
  UObject* GetAsset() const;
};

class IAssetRegistry {
 public:
  static IAssetRegistry& Get();
  virtual ~IAssetRegistry() = default;

  // Reads the documents under each content path ("/Game/Tasks"), recursively. Paths outside
  // "/Game" are ignored; a path read before is read again only with bForceRescan.
  virtual void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan = false) = 0;
  virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive = false) const = 0;
  // An invalid asset data when the path names nothing scanned.
  virtual FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath) const = 0;
  // Assets of the class path (or of its registered subclasses).
  virtual bool GetAssetsByClass(const FString& ClassPath, TArray<FAssetData>& OutAssetData,
                                bool bSearchSubClasses = false) const = 0;
  // Forgets everything scanned (the content changed under a test).
  virtual void ClearScannedPaths() = 0;
};
