#pragma once
// UQD_CampsiteSubsystem: decides on the server which anchor hosts which campsite. An anchor near
// a player claims a campsite of one of its tags (one per tag in the world at a time), chosen at
// random by the data's selection weight; its assets load first when the occupants ask for it.
// When no player is within the release radius, the campsite is released and its tag may go
// dormant for a while.

#include <memory>

#include "Core/Console.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

class AHUD;
class AQD_CampsiteAnchorActor;
class UCanvas;
class UQD_CampsiteData;
class UQD_CampsiteStreamingSettings;
class FDebugDisplayInfo;
struct FStreamableHandle;

DECLARE_LOG_CATEGORY_EXTERN(LogQDCampsites, Log, All)

extern TAutoConsoleVariable<bool> CVarCampsiteForceStreaming;
extern TAutoConsoleVariable<float> CVarCampsiteStreamingUpdateInterval;

DECLARE_DELEGATE_OneParam(FQD_PlayerLocationsProvider, TArray<FVector>&);

struct FPendingCampsiteClaim {
  QD_STRUCT(FPendingCampsiteClaim)

  TWeakObjectPtr<AQD_CampsiteAnchorActor> AnchorActor;
  TWeakObjectPtr<UQD_CampsiteData> CampsiteData;
  FGameplayTag Tag;
  std::shared_ptr<FStreamableHandle> LoadHandle;
};

struct FQD_CampsiteDataList {
  QD_STRUCT(FQD_CampsiteDataList)

  TArray<TObjectPtr<UQD_CampsiteData>> Datas;
};

class UQD_CampsiteSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_CampsiteSubsystem, UWorldSubsystem)

  static UQD_CampsiteSubsystem* Get(const UWorld* World);

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void OnWorldBeginPlay(UWorld& InWorld) override;
  void Deinitialize() override;

  // From an anchor beginning play on the server; an anchor is registered once.
  void RegisterAnchor(AQD_CampsiteAnchorActor* Anchor);
  void UnregisterAnchor(AQD_CampsiteAnchorActor* Anchor);
  void UpdateClaims();
  void UpdateStreaming();
  void OnAnchorCampsiteChanged(AQD_CampsiteAnchorActor* Anchor);
  void OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo);

  void GatherPlayerLocations(TArray<FVector>& OutLocations) const;
  void BuildCampsiteDataIndex();

  // ---- Queries ------------------------------------------------------------------------------
  const TArray<TObjectPtr<AQD_CampsiteAnchorActor>>& GetRegisteredAnchors() const { return RegisteredAnchorActors; }
  const TArray<FPendingCampsiteClaim>& GetPendingClaims() const { return PendingClaims; }
  const FGameplayTagContainer& GetClaimedTags() const { return ClaimedTags; }
  bool IsTagDormant(const FGameplayTag& Tag) const;

  // When bound, it alone says where the players are.
  FQD_PlayerLocationsProvider PlayerLocationsProvider;

 private:
  struct FCandidate {
    AQD_CampsiteAnchorActor* Anchor = nullptr;
    UQD_CampsiteData* Data = nullptr;
  };

  void StartStreamingTimer();
  void PruneExpiredDormancy();
  const FCandidate* PickWeightedCandidate(const TArray<FCandidate>& Candidates,
                                          const TArray<AQD_CampsiteAnchorActor*>& UsedAnchors) const;
  void ClaimCampsite(AQD_CampsiteAnchorActor* Anchor, UQD_CampsiteData* Data);
  void ReleaseCampsite(AQD_CampsiteAnchorActor* Anchor);
  void MarkTagDormant(const FGameplayTag& Tag, const UQD_CampsiteStreamingSettings* Settings);
  void OnCampsiteAssetsLoaded(TWeakObjectPtr<AQD_CampsiteAnchorActor> Anchor);
  float NowSeconds() const;

  TArray<TObjectPtr<AQD_CampsiteAnchorActor>> RegisteredAnchorActors;
  TArray<FPendingCampsiteClaim> PendingClaims;
  TMap<FGameplayTag, FQD_CampsiteDataList> CampsiteDatasByTag;
  FGameplayTagContainer ClaimedTags;
  // Kept as float seconds, as the claim and prune passes compare them.
  TMap<FGameplayTag, float> DormantUntil;
  FTimerHandle UpdateTimerHandle;
};
