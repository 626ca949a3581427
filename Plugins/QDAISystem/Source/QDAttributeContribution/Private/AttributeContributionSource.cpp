/*
 * Adds up named contributions on an actor and reports the total to responders. Sources build a
 * contribution and pass it to their aggregate component, which keeps a list with one entry per id.
 * Each tick ages that list, lets the sources add to it, and then gives the responders the sum.
 * Sources and responders are added, and the tick runs, just where the owner has authority.
 */
#include "AttributeContributionSource.h"

#include "Core/Logging.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

DEFINE_LOG_CATEGORY(LogQDAttributeContribution)

QD_IMPLEMENT_STRUCT(FAttributeContribution, QDAttributeContribution) {
  QD_PROPERTY(R, Id, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Amount, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, AmountDecayPerSecond, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SecondsRemaining, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SecondsDurationInitial, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UAttributeContributionSource, QDAttributeContribution) {
  QD_PROPERTY(R, ContributionId, CPF_Edit);
  QD_PROPERTY(R, bShouldTick, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UAttributeContributionResponder, QDAttributeContribution) {}
QD_IMPLEMENT_CLASS(UAttributeContributionAggregateComponent, QDAttributeContribution) {
  R.Config("Engine");
  QD_PROPERTY(R, Sources, CPF_Edit | CPF_BlueprintVisible | CPF_InstancedReference);
  QD_PROPERTY(R, Responders, CPF_Edit | CPF_InstancedReference);
}
QD_IMPLEMENT_CLASS(UAttributeContributionLibrary, QDAttributeContribution) {}

// ---- Sources ----

AActor* UAttributeContributionSource::GetOwningActor() const {
  return IsValid(AggregateComponent) ? AggregateComponent->GetOwner() : nullptr;
}

// A duration of -1 means no time limit: the contribution stays until it decays to zero or is
// removed.
void UAttributeContributionSource::ApplyContribution(double Amount, double DecayRate) const {
  ApplyContributionRaw(UAttributeContributionLibrary::Make(this, ContributionId, Amount, DecayRate, -1.0));
}

// A duration of 0 lasts until the next update. Added in a source's Tick, it counts in that tick's
// total and is dropped at the start of the next, so a source has to apply it again each tick to
// keep it up.
void UAttributeContributionSource::ApplyContributionMomentarily(double Amount) const {
  ApplyContributionRaw(UAttributeContributionLibrary::Make(this, ContributionId, Amount, -1.0, 0.0));
}

void UAttributeContributionSource::ApplyContributionWithDuration(double Amount, double Seconds, double DecayRate) const {
  ApplyContributionRaw(UAttributeContributionLibrary::Make(this, ContributionId, Amount, DecayRate, Seconds));
}

void UAttributeContributionSource::ApplyContributionRaw(const FAttributeContribution& Contribution) const {
  // The id is the key for replacing and removing, so a contribution without one is refused.
  if (Contribution.Id.IsEmpty()) {
    UE_LOG(LogQDAttributeContribution, Error, "ApplyContribution was called without ContributionId set for %s", *GetName());
    return;
  }
  // Before the source is linked to a component, the contribution is dropped without a message.
  if (IsValid(AggregateComponent)) AggregateComponent->AddContribution(Contribution);
}

void UAttributeContributionSource::ClearContributionId(const FString& Id) const {
  if (Id.IsEmpty()) {
    UE_LOG(LogQDAttributeContribution, Error, "ClearContribution was called without ContributionId set for %s", *GetName());
    return;
  }
  if (IsValid(AggregateComponent)) AggregateComponent->RemoveContribution(Id);
}

FAttributeContribution UAttributeContributionLibrary::Make(const UAttributeContributionSource* Source, const FString& Id,
                                                           double Amount, double AmountDecayPerSecond, double SecondsDuration) {
  FAttributeContribution Contribution;
  Contribution.Source = Source;
  Contribution.Id = Id;
  Contribution.Amount = Amount;
  Contribution.AmountDecayPerSecond = AmountDecayPerSecond;
  Contribution.SecondsRemaining = SecondsDuration;
  // SecondsRemaining counts down, while this copy keeps the starting value and so still tells
  // whether there is a time limit.
  Contribution.SecondsDurationInitial = SecondsDuration;
  return Contribution;
}

// ---- The aggregate component ----

UAttributeContributionAggregateComponent::UAttributeContributionAggregateComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
}

// Ids match without regard to case. The comparison uses the amount left after decay: an entry that
// began at 10 and is down to 3 gives way to a new 4, while one still at 5 keeps its amount and its
// remaining time.
void UAttributeContributionAggregateComponent::AddContribution(const FAttributeContribution& Contribution) {
  for (FAttributeContribution& Active : ActiveContributions) {
    if (!Active.Id.Equals(Contribution.Id, ESearchCase::IgnoreCase)) continue;
    // A smaller value does not lower an active one; an equal or larger one restarts it.
    if (Active.Amount <= Contribution.Amount) Active = Contribution;
    return;
  }
  ActiveContributions.push_back(Contribution);
}

bool UAttributeContributionAggregateComponent::HasContribution(const FString& Id) const {
  return std::any_of(ActiveContributions.begin(), ActiveContributions.end(),
                     [&](const FAttributeContribution& C) { return C.Id.Equals(Id, ESearchCase::IgnoreCase); });
}

void UAttributeContributionAggregateComponent::RemoveContribution(const FString& Id) {
  auto It = std::find_if(ActiveContributions.begin(), ActiveContributions.end(),
                         [&](const FAttributeContribution& C) { return C.Id.Equals(Id, ESearchCase::IgnoreCase); });
  // Erasing the first match is enough, since AddContribution never adds a second entry for an id.
  if (It != ActiveContributions.end()) ActiveContributions.erase(It);
}

void UAttributeContributionAggregateComponent::AddSource(UAttributeContributionSource* Source) {
  if (GetOwnerRole() != ROLE_Authority || !IsValid(Source)) return;
  Sources.push_back(Source);
  // The link comes before OnInitialized so that a source can already contribute from there.
  Source->AggregateComponent = this;
  Source->OnInitialized();
}

void UAttributeContributionAggregateComponent::AddResponder(UAttributeContributionResponder* Responder) {
  if (GetOwnerRole() != ROLE_Authority || !IsValid(Responder)) return;
  Responders.push_back(Responder);
  Responder->Initialize(this);
}

double UAttributeContributionAggregateComponent::GetTotal() const {
  double Total = 0.0;
  // Negative amounts count as zero: 5 and -2 give 5, not 3.
  for (const FAttributeContribution& C : ActiveContributions) Total += std::max(C.Amount, 0.0);
  return Total;
}

void UAttributeContributionAggregateComponent::BeginPlay() {
  Super::BeginPlay();
  // Without authority the component neither ticks nor starts its sources, so no total is worked
  // out there.
  if (GetOwnerRole() != ROLE_Authority) {
    SetComponentTickEnabled(false);
    return;
  }
  for (const TObjectPtr<UAttributeContributionSource>& Source : Sources) {
    if (UAttributeContributionSource* Raw = Source.Get(); IsValid(Raw)) {
      // Sources set on the component as data do not pass through AddSource, so they get their link
      // here.
      Raw->AggregateComponent = this;
      Raw->OnInitialized();
    }
  }
}

// Decay comes first, then the time limit, and whichever runs out first removes the entry. An
// amount of 10 with a decay of 4 per second is 8 after half a second. The survivors move to a new
// list in their old order, which avoids erasing during the walk.
void UAttributeContributionAggregateComponent::UpdateContributions(float DeltaTime) {
  TArray<FAttributeContribution> Kept;
  Kept.reserve(ActiveContributions.size());
  for (FAttributeContribution& C : ActiveContributions) {
    // Zero or a negative rate, such as the -1 of a momentary contribution, means no decay.
    if (C.AmountDecayPerSecond > 0.0) C.Amount -= C.AmountDecayPerSecond * DeltaTime;
    if (C.Amount <= 0.0) continue;
    if (C.SecondsDurationInitial < 0.0) {
      Kept.push_back(C);
      continue;
    }
    C.SecondsRemaining -= DeltaTime;
    // A limit that reaches exactly 0 has expired.
    if (C.SecondsRemaining > 0.0) Kept.push_back(C);
  }
  ActiveContributions = std::move(Kept);
}

void UAttributeContributionAggregateComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                            FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  // Ageing runs before the sources, so what they add in this tick enters the total at its full
  // amount.
  UpdateContributions(DeltaTime);
  // Copies: a source or responder may add others while it runs.
  const TArray<TObjectPtr<UAttributeContributionSource>> TickSources = Sources;
  for (const TObjectPtr<UAttributeContributionSource>& Source : TickSources) {
    if (UAttributeContributionSource* Raw = Source.Get(); IsValid(Raw) && Raw->bShouldTick) Raw->Tick(DeltaTime);
  }
  // The sum is taken once, after the sources have run. All responders get the same number, and a
  // contribution made by one of them counts from the next tick if it outlasts the update.
  const double Total = GetTotal();
  const TArray<TObjectPtr<UAttributeContributionResponder>> Respond = Responders;
  for (const TObjectPtr<UAttributeContributionResponder>& Responder : Respond) {
    if (UAttributeContributionResponder* Raw = Responder.Get(); IsValid(Raw)) Raw->Respond(Total);
  }
}

void UAttributeContributionAggregateComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reporting the entries keeps the garbage collector from destroying objects that are held just
  // by these lists.
  for (TObjectPtr<UAttributeContributionSource>& Source : Sources) Collector.AddReferencedObject(Source);
  for (TObjectPtr<UAttributeContributionResponder>& Responder : Responders) Collector.AddReferencedObject(Responder);
}
