#pragma once
// The online service's achievements, in memory: a query of a user's achievements answers on
// the next engine frame (or fails when a failure was injected), reads come from what the last
// successful query cached, and writes set float progress by the platform's achievement id.
// The platform's store is kept per user id so that tests can give a user progress first.

#include <functional>

#include "Core/CoreMinimal.h"

struct FOnlineAchievement {
  FString Id;
  double Progress = 0.0;
};

// Float values keyed by platform achievement id.
struct FOnlineAchievementsWrite {
  TMap<FString, float> Properties;
  void SetFloatStat(const FString& AchievementId, float Value) { Properties.insert_or_assign(AchievementId, Value); }
};

class FOnlineAchievementsService {
 public:
  using FOnQueryAchievementsComplete = std::function<void(const FString& UserId, bool bWasSuccessful)>;

  void QueryAchievements(const FString& UserId, FOnQueryAchievementsComplete Delegate);
  // False, with an empty id and progress 0, for an achievement the platform does not know or a
  // user it was not queried for.
  bool GetCachedAchievement(const FString& UserId, const FString& AchievementId, FOnlineAchievement& OutAchievement) const;
  void WriteAchievements(const FString& UserId, const FOnlineAchievementsWrite& WriteObject);

  // ---- The platform side (tests) ------------------------------------------------------------
  void SetPlatformProgress(const FString& UserId, const FString& AchievementId, double Progress);
  double GetPlatformProgress(const FString& UserId, const FString& AchievementId) const;
  // Every write in order, as (user, achievement, value).
  struct FWrite {
    FString UserId;
    FString AchievementId;
    float Value = 0.f;
  };
  const TArray<FWrite>& GetWrites() const { return Writes; }
  void InjectQueryFailure() { bFailNextQuery = true; }
  int32 GetNumQueries() const { return NumQueries; }
  void Reset();

 private:
  TMap<FString, TMap<FString, double>> Platform;
  TMap<FString, TMap<FString, double>> Cache;
  TArray<FWrite> Writes;
  bool bFailNextQuery = false;
  int32 NumQueries = 0;
};

namespace QD::Online {
// The default online service's achievements; none when achievements are switched off.
FOnlineAchievementsService* GetAchievementsInterface();
void SetAchievementsEnabled(bool bEnabled);
}  // namespace QD::Online
