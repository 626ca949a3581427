#pragma once
// UQD_TimeOfDaySubsystem: loads the clock's data asset on every machine, then finds or spawns the
// clock actor. Segment subscriptions made before the actor exists wait here and are replayed
// once the asset has loaded.

#include <memory>

#include "QD_SubsystemBackedByRepActor.h"
#include "QD_TimeOfDayTypes.h"
#include "Tags/GameplayTagContainer.h"

class UQD_TimeOfDayDataAsset;
struct FStreamableHandle;

class UQD_TimeOfDaySubsystem : public UQD_SubsystemBackedByRepActor {
  QD_CLASS(UQD_TimeOfDaySubsystem, UQD_SubsystemBackedByRepActor)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  // No actor is spawned before the data asset is loaded.
  UClass* GetSubsystemActorClass() const override;
  // An actor of the class already placed in the world is adopted.
  bool ShouldReuseExistingActor() const override { return true; }

  void PauseTime();
  void ResumeTime();
  UQD_TimeOfDayDataAsset* GetTimeOfDaySettings() const;
  // Finishes a pending load of the data asset now (its completion runs), for a caller that
  // restores a save into the world before the load would have completed on its own.
  void FlushPendingSettingsLoad();

  void RegisterOnSegmentStartEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegment_Signature& InEvent);
  void RegisterOnSegmentEndEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegment_Signature& InEvent);
  void RegisterOnSegmentUpdateEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegmentUpdated_Signature& InEvent);
  void UnregisterOnSegmentStartEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegment_Signature& InEvent);
  void UnregisterOnSegmentEndEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegment_Signature& InEvent);
  void UnregisterOnSegmentUpdateEvent(const FGameplayTag& InSegmentTag, const FOnTimeSegmentUpdated_Signature& InEvent);
  // The segments holding the tracker's last hour, in segment order.
  FGameplayTagContainer GetActiveTimeSegments() const;

  // Subscriptions waiting for the clock actor.
  TMap<FGameplayTag, TArray<FOnTimeSegment_Signature>> PendingSegmentStartEvents;
  TMap<FGameplayTag, TArray<FOnTimeSegment_Signature>> PendingSegmentEndEvents;
  TMap<FGameplayTag, TArray<FOnTimeSegmentUpdated_Signature>> PendingSegmentUpdateEvents;

 private:
  void LoadTimeOfDaySettings();
  void OnTimeOfDaySettingsLoaded();
  void ReplayPendingSegmentRegistrations();

  TObjectPtr<UQD_TimeOfDayDataAsset> TimeOfDaySettingsInstance;
  std::shared_ptr<FStreamableHandle> SettingsLoadHandle;
};
