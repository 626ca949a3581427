#pragma once
// Attribute contributions: named influences on one creature attribute (a threat seen, a noise
// that fades, a lasting grudge) that sources apply, that decay and expire, and whose total the
// aggregate component hands to its responders every server tick.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "World/ActorComponent.h"

class AActor;
class UAttributeContributionAggregateComponent;
class UAttributeContributionSource;

DECLARE_LOG_CATEGORY_EXTERN(LogQDAttributeContribution, Display, All)

struct FAttributeContribution {
  QD_STRUCT(FAttributeContribution)
  const UAttributeContributionSource* Source = nullptr;
  // Compared case-insensitively.
  FString Id;
  double Amount = 0.0;
  // Above 0: Amount falls by this per second.
  double AmountDecayPerSecond = -1.0;
  double SecondsRemaining = -1.0;
  // Below 0: untimed.
  double SecondsDurationInitial = -1.0;
};

class UAttributeContributionSource : public UObject {
  QD_CLASS(UAttributeContributionSource, UObject)
 public:
  // Script events.
  virtual void Tick(float DeltaTime) {}
  virtual void OnInitialized() {}

  UAttributeContributionAggregateComponent* GetAggregateComponent() const { return AggregateComponent; }
  AActor* GetOwningActor() const;

  void ApplyContribution(double Amount, double DecayRate) const;
  void ApplyContributionMomentarily(double Amount) const;
  void ApplyContributionWithDuration(double Amount, double Seconds, double DecayRate) const;
  void ApplyContributionRaw(const FAttributeContribution& Contribution) const;
  void ClearContribution() const { ClearContributionId(ContributionId); }
  void ClearContributionId(const FString& Id) const;

  FString ContributionId;
  bool bShouldTick = false;
  UAttributeContributionAggregateComponent* AggregateComponent = nullptr;
};

class UAttributeContributionResponder : public UObject {
  QD_CLASS(UAttributeContributionResponder, UObject)
 public:
  // Script events.
  virtual void Respond(double AttributeValue) {}
  virtual void Initialize(UAttributeContributionAggregateComponent* InAggregateComponent) {}
};

class UAttributeContributionAggregateComponent : public UActorComponent {
  QD_CLASS(UAttributeContributionAggregateComponent, UActorComponent)
 public:
  UAttributeContributionAggregateComponent();

  // A contribution with the id of an active one replaces it unless the active one is larger.
  void AddContribution(const FAttributeContribution& Contribution);
  void AddSource(UAttributeContributionSource* Source);
  void AddResponder(UAttributeContributionResponder* Responder);
  const TArray<FAttributeContribution>& GetActiveContributions() const { return ActiveContributions; }
  bool HasContribution(const FString& Id) const;
  // Removes the contribution of that id (case-insensitive), keeping the others' order.
  void RemoveContribution(const FString& Id);
  // The total the responders get: the sum of the positive amounts.
  double GetTotal() const;

  void BeginPlay() override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  TArray<TObjectPtr<UAttributeContributionSource>> Sources;
  TArray<TObjectPtr<UAttributeContributionResponder>> Responders;

 private:
  void UpdateContributions(float DeltaTime);
  TArray<FAttributeContribution> ActiveContributions;
};

class UAttributeContributionLibrary : public UObject {
  QD_CLASS(UAttributeContributionLibrary, UObject)
 public:
  static FAttributeContribution Make(const UAttributeContributionSource* Source, const FString& Id, double Amount,
                                     double AmountDecayPerSecond, double SecondsDuration);
};
