#pragma once
// The instance grid of a world: one hierarchical grid per gameplay tag (six levels, ratio 4,
// finest cell 1000), filled through managers. Queries append the candidates of the cells a box
// can reach and then cut the list down with a distance filter; filters remove entries in place
// and keep the order of the rest.

#include <memory>

#include "QD_GridQueryManager.h"
#include "Tags/GameplayTagContainer.h"
#include "World/WorldSubsystem.h"

class AActor;
class UStaticMeshComponent;
struct FQD_InstanceGrid;

class UQD_GridQuerySubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_GridQuerySubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  UQD_GridQuerySubsystem();
  ~UQD_GridQuerySubsystem() override;

  // Null for an invalid tag or a null owner (adding instances reads the owner's class).
  UQD_GridQueryManager* AddNewManager(UObject* Owner, TSubclassOf<UQD_GridQueryManager> ManagerClass, FGameplayTag GridTag);
  // The manager's items stay in the grid: owners remove their instances first.
  void RemoveManager(UQD_GridQueryManager* Manager);
  UQD_GridQueryManager* GetManager(int32 ManagerID) const;

  void QueryAll(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults, float OptionalFilterDistance,
                const FGameplayTagContainer& IgnoredGrids, bool UseAABBFiltering);
  void QueryByTag(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults, FGameplayTag GridTag,
                  float OptionalFilterDistance, bool UseAABBFiltering);
  void QueryByTags(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults, const FGameplayTagContainer& GridTags,
                   float OptionalFilterDistance, bool UseAABBFiltering);
  void QueryByTagGetActors(const FBox& QueryBox, TArray<AActor*>& OutResults, FGameplayTag GridTag,
                           float OptionalFilterDistance, bool UseAABBFiltering);
  void QueryByTagGetStaticMeshComponent(const FBox& QueryBox, TArray<UStaticMeshComponent*>& OutResults,
                                        FGameplayTag GridTag, float OptionalFilterDistance, bool UseAABBFiltering);
  void QueryAllGetActors(const FBox& QueryBox, TArray<AActor*>& OutResults, float OptionalFilterDistance,
                         const FGameplayTagContainer& IgnoredGrids);
  void QueryByClassGetActors(const FBox& QueryBox, TArray<AActor*>& OutActors,
                             const TArray<TSubclassOf<AActor>>& ClassesFilter, FGameplayTag GridTag,
                             float OptionalFilterDistance, bool UseAABBFiltering);

  // The owners of the items that are actors, in result order, duplicates kept.
  static TArray<AActor*> ConvertResultsToActors(const UObject* WorldContextObject,
                                                const TArray<FQD_GridQueryItem>& InQueryItems);

  static void FilterByDistance(const UWorld* World, TArray<FQD_GridQueryItem>& OutResults, const FVector& FromLocation,
                               float FilterDistance);
  static void FilterByAABBDistance(TArray<FQD_GridQueryItem>& OutResults, const FBox& QueryBox, float FilterDistance);
  static void FilterByClassType(TArray<FQD_GridQueryItem>& OutResults, const UClass* InParentType);
  // Keeps the boxes that reach into an elliptical view cone (its own half angle each way).
  static void FilterByAnisotropicAngle(TArray<FQD_GridQueryItem>& OutResults, const FVector& CameraLocation,
                                       const FRotator& CameraRotation, float PitchHalfDeg, float YawHalfDeg);

  // The grid of a tag, made on first use.
  FQD_InstanceGrid& FindOrAddGrid(const FGameplayTag& GridTag);
  const FQD_InstanceGrid* FindGrid(const FGameplayTag& GridTag) const;
  int32 GetResultSizeHint(const FGameplayTag& GridTag) const;

  TMap<int32, TObjectPtr<UQD_GridQueryManager>> Managers;

 private:
  void QueryGrid(const FGameplayTag& GridTag, const FQD_InstanceGrid& Grid, const FBox& QueryBox,
                 TArray<FQD_GridQueryItem>& OutResults);
  void FilterQueryResults(TArray<FQD_GridQueryItem>& OutResults, const FBox& QueryBox, float OptionalFilterDistance,
                          bool UseAABBFiltering) const;

  TMap<FGameplayTag, std::unique_ptr<FQD_InstanceGrid>> Grids;
  TMap<FGameplayTag, int32> ResultSizeHints;
};

class UQD_GridQueryFunctionLibrary : public UObject {
  QD_CLASS(UQD_GridQueryFunctionLibrary, UObject)
 public:
  static TArray<AActor*> ConvertToActorArray(const UObject* WorldObjectContext, const TArray<FQD_GridQueryItem>& InQueryItems);
};
