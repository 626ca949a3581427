#pragma once
// Achievements: data assets named by a gameplay tag (primary asset type "Achievement") and the
// game-instance subsystem that keeps each player's progress in step with the online service.
// Progress is a percentage; unlocking adds 100. Progress reported before the service has
// answered the player's query waits and is added, clamped to 0..100, once it answers; a failed
// query is asked again at the next report.

#include "Framework/PrimaryDataAsset.h"
#include "Tags/GameplayTag.h"
#include "World/GameInstanceSubsystem.h"
#include "World/OnlineReplStructs.h"

class APlayerController;
class APlayerState;

DECLARE_LOG_CATEGORY_EXTERN(LogQDAchievements, Log, All)

class UQD_AchievementDefinition : public UPrimaryDataAsset {
  QD_CLASS(UQD_AchievementDefinition, UPrimaryDataAsset)
  FPrimaryAssetId GetPrimaryAssetId() const override;
  FGameplayTag AchievementTag;
  FString AchievementID;
};

struct FQD_AchievementEntry {
  QD_STRUCT(FQD_AchievementEntry)
  TObjectPtr<UQD_AchievementDefinition> Definition;
  FString PlatformAchievementId;
  double Progress = 0.0;
};

struct FQD_PlayerAchievementsRecord {
  QD_STRUCT(FQD_PlayerAchievementsRecord)
  FUniqueNetIdRepl UserId;
  TMap<FGameplayTag, FQD_AchievementEntry> Achievements;
  TArray<std::pair<FGameplayTag, float>> PendingProgress;
  bool bQueried = false;
  bool bQueryInFlight = false;
};

class UQD_AchievementSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UQD_AchievementSubsystem, UGameInstanceSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  // Loads the "Achievement" assets, which the asset manager then keeps while the game runs: a
  // query's answer reads the definitions that are loaded.
  void Initialize(FSubsystemCollectionBase& Collection) override;

  void AddProgressToAchievement(const APlayerState* PlayerState, const FGameplayTag& AchievementTag, float AmountToAdd);
  void UnlockAchievement(const APlayerState* PlayerState, const FGameplayTag& AchievementTag);
  float GetAchievementStat(const APlayerState* PlayerState, const FGameplayTag& AchievementTag) const;

  // Pending reports kept for one player at most; older ones are dropped first.
  static constexpr int32 MaxPendingProgress = 256;

 private:
  void RequestQuery(FQD_PlayerAchievementsRecord& Record);
  void OnQueryAchievementsComplete(const FString& UserId, bool bWasSuccessful);
  void WriteProgress(const FQD_PlayerAchievementsRecord& Record, FQD_AchievementEntry& Entry, float NewProgress);

  TMap<FString, FQD_PlayerAchievementsRecord> PlayerAchievements;
};

class UQD_AchievementBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_AchievementBlueprintFunctionLibrary, UObject)
  static void AddProgressToAchievement(const APlayerController* PlayerController, const FGameplayTag& AchievementTag,
                                       float AmountToAdd);
  static void UnlockAchievement(const APlayerController* PlayerController, const FGameplayTag& AchievementTag);
};
