/*
 * Keeps two stores per user: Platform, which writes change at once, and Cache, which reads use.
 * Only a successful query copies a user's progress from the first to the second, one tick later,
 * so a written value stays hidden from GetCachedAchievement until the user is queried again.
 */
#include "Online/OnlineAchievements.h"

#include "World/Ticker.h"

void FOnlineAchievementsService::QueryAchievements(const FString& UserId, FOnQueryAchievementsComplete Delegate) {
  ++NumQueries;
  // The failure is taken when the query is made, so it hits this query and not one started before
  // the tick.
  const bool bSuccess = !bFailNextQuery;
  bFailNextQuery = false;
  FTSTicker::GetCoreTicker().AddTicker("OnlineAchievements.Query", 0.f,
                                       [this, UserId, bSuccess, Delegate = std::move(Delegate)](float) {
                                         // Platform is read when the ticker runs, so writes made
                                         // since the request are included. A failed query leaves
                                         // the older cache in place.
                                         if (bSuccess) Cache.insert_or_assign(UserId, Platform[UserId]);
                                         if (Delegate) Delegate(UserId, bSuccess);
                                         return false;
                                       });
}

bool FOnlineAchievementsService::GetCachedAchievement(const FString& UserId, const FString& AchievementId,
                                                      FOnlineAchievement& OutAchievement) const {
  OutAchievement = FOnlineAchievement();
  auto User = Cache.find(UserId);
  if (User == Cache.end()) return false;
  auto Found = User->second.find(AchievementId);
  if (Found == User->second.end()) return false;
  OutAchievement.Id = AchievementId;
  OutAchievement.Progress = Found->second;
  return true;
}

void FOnlineAchievementsService::WriteAchievements(const FString& UserId, const FOnlineAchievementsWrite& WriteObject) {
  for (const auto& [Id, Value] : WriteObject.Properties) {
    // Widened to double here, while Writes keeps the float: 0.1f reads back as about 0.100000001.
    Platform[UserId].insert_or_assign(Id, static_cast<double>(Value));
    Writes.push_back({UserId, Id, Value});
  }
}

void FOnlineAchievementsService::SetPlatformProgress(const FString& UserId, const FString& AchievementId, double Progress) {
  Platform[UserId].insert_or_assign(AchievementId, Progress);
}

double FOnlineAchievementsService::GetPlatformProgress(const FString& UserId, const FString& AchievementId) const {
  auto User = Platform.find(UserId);
  if (User == Platform.end()) return 0.0;
  auto Found = User->second.find(AchievementId);
  return Found == User->second.end() ? 0.0 : Found->second;
}

void FOnlineAchievementsService::Reset() {
  Platform.clear();
  Cache.clear();
  Writes.clear();
  bFailNextQuery = false;
  NumQueries = 0;
}

namespace QD::Online {
namespace {
bool GAchievementsEnabled = true;
}
FOnlineAchievementsService* GetAchievementsInterface() {
  static FOnlineAchievementsService Service;
  // Switching off only hides the service; its data is still there when switched on again.
  return GAchievementsEnabled ? &Service : nullptr;
}
void SetAchievementsEnabled(bool bEnabled) { GAchievementsEnabled = bEnabled; }
}  // namespace QD::Online
