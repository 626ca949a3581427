#pragma once
// Grades its owner Low, Medium or High by its distance to the viewer through the world's
// significance manager, and announces each change so scripts can do less for far actors.

#include "Framework/SignificanceManager.h"
#include "Object/Delegates.h"
#include "World/ActorComponent.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FKestruneSignificanceEvent);

enum class ESignificanceLevel : uint8 { LowSignificance = 0, MediumSignificance = 1, HighSignificance = 2 };
QD_DECLARE_ENUM(ESignificanceLevel)
enum class EWasRecentlyRenderedBehaviour : uint8 { None = 0, ForceHighest = 1, PreventLowest = 2 };
QD_DECLARE_ENUM(EWasRecentlyRenderedBehaviour)

class UKestruneSignificanceComponent : public UActorComponent {
  QD_CLASS(UKestruneSignificanceComponent, UActorComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The grade for a viewpoint (the manager's significance function).
  float CalculateSignificance(USignificanceManager::FManagedObjectInfo* ObjectInfo, const FTransform& Viewpoint) const;
  // The manager's post-significance function.
  void PostSignificance(USignificanceManager::FManagedObjectInfo* ObjectInfo, float OldSignificance,
                        float NewSignificance, bool bFinal);

  ESignificanceLevel GetSignificanceLevel() const { return SignificanceLevel; }

  FKestruneSignificanceEvent OnEnterLowTreshold;
  FKestruneSignificanceEvent OnEnterMediumTreshold;
  FKestruneSignificanceEvent OnEnterHighTreshold;
  ESignificanceLevel SignificanceLevel = ESignificanceLevel::LowSignificance;
  float LowSignificanceThreshold = 8000.f;
  float MediumSignificanceThreshold = 5000.f;
  float HighSignificanceThreshold = 2500.f;
  EWasRecentlyRenderedBehaviour ShouldRecentlyRenderedAlterSignificance = EWasRecentlyRenderedBehaviour::None;
  float RenderThreshold = 10000.f;

 private:
  // The shape of an actor's destroyed-event handler; it only clears that event's bindings.
  void UnregisterSignificanceComponent(AActor* Actor);

  float LastSignificance = -1.f;
  // (significance, distance) from the highest grade down.
  TArray<std::pair<float, float>> Thresholds;
};
