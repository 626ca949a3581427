/*
 * Keeps the identity list in step with the replication manager and hands this actor to the
 * identity subsystem whenever its state may have changed. On the server, identities enter through
 * creation or a save restore, and each must be accepted by the manager to replicate. Once
 * readiness has been declared, every listing change also updates the replicated count. On a
 * client, both rep notifies and BeginPlay lead to the same registration, and completeness is
 * judged by comparing the held identities with that count.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Net/NetDriver.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ObjectReplicationManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_GurrowIdentityLibraryState, KestruneGame) {
  using C = AQD_GurrowIdentityLibraryState;
  QD_PROPERTY(R, ObjectReplicationManager, CPF_BlueprintVisible);
  QD_PROPERTY(R, RuntimeIdentities, CPF_SaveGame).RepNotify(&C::OnRep_RuntimeIdentities);
  // Readiness is replicated but, unlike the array, not marked for saving, so a load does not bring
  // it back; SetReadiness has to declare it.
  QD_PROPERTY(R, ReplicatedReadiness).RepNotify(&C::OnRep_IdentityLibraryReady);
  QD_FUNCTION(R, OnRep_RuntimeIdentities);
  QD_FUNCTION(R, OnRep_IdentityLibraryReady);
  QD_FUNCTION(R, OnLoadedFromSave, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetAllRuntimeIdentities, FUNC_Native | FUNC_BlueprintCallable,
             {"OutRuntimeIdentities"});
}

AQD_GurrowIdentityLibraryState::AQD_GurrowIdentityLibraryState() {
  bReplicates = true;
  // Identities reach clients through this actor, so it must stay relevant to every connection
  // wherever the players are.
  bAlwaysRelevant = true;
  PrimaryActorTick.bCanEverTick = false;
  ObjectReplicationManager = CreateDefaultSubobject<UQD_ObjectReplicationManager>("ObjectReplicationManager");
}

void AQD_GurrowIdentityLibraryState::BeginPlay() {
  Super::BeginPlay();
  RegisterWithSubsystem();
}

void AQD_GurrowIdentityLibraryState::RegisterWithSubsystem() {
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Subsystem->SetLibraryState(this);
  }
}

void AQD_GurrowIdentityLibraryState::GetAllRuntimeIdentities(TArray<UQD_GurrowIdentityRuntimeData*>& OutRuntimeIdentities) const {
  OutRuntimeIdentities.clear();
  for (const TObjectPtr<UQD_GurrowIdentityRuntimeData>& Identity : RuntimeIdentities) {
    if (IsValid(Identity.Get())) OutRuntimeIdentities.push_back(Identity.Get());
  }
}

// One entry that cannot be adopted does not stop the loop: it is logged, the rest are still
// registered, and the library still counts as loaded. HasAdoptionSucceeded is what tells the two
// outcomes apart.
void AQD_GurrowIdentityLibraryState::OnLoadedFromSave() {
  bAdoptionSucceeded = true;
  if (HasAuthority()) {
    UQD_ObjectReplicationManager* Manager = ObjectReplicationManager.Get();
    for (const TObjectPtr<UQD_GurrowIdentityRuntimeData>& Entry : RuntimeIdentities) {
      UQD_GurrowIdentityRuntimeData* Identity = Entry.Get();
      bool bAdopted = IsValid(Identity) && Identity->GetOuter() == this && IsValid(Manager);
      if (bAdopted) {
        // The restore may have listed it on the actor itself; it travels through the manager.
        QD::Net::RemoveReplicatedSubObject(this, Identity);
        bAdopted = Manager->RegisterReplicatedObject(Identity);
      }
      if (!bAdopted) {
        UE_LOG(LogKestrune, Error, "Failed to adopt a loaded Gurrow identity runtime for replication.");
        bAdoptionSucceeded = false;
      }
    }
  }
  // Set before the subsystem is handed this actor, so IsLibraryLoaded already answers true during
  // that call.
  bLibraryLoaded = true;
  RegisterWithSubsystem();
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Subsystem->NotifyLibraryRestoredFromSave();
  }
}

void AQD_GurrowIdentityLibraryState::OnRep_RuntimeIdentities() { RegisterWithSubsystem(); }

void AQD_GurrowIdentityLibraryState::OnRep_IdentityLibraryReady() { RegisterWithSubsystem(); }

UQD_GurrowIdentityRuntimeData* AQD_GurrowIdentityLibraryState::CreateRuntimeIdentity(UClass* Class) {
  UQD_ObjectReplicationManager* Manager = ObjectReplicationManager.Get();
  if (!HasAuthority() || !Class || !Class->IsChildOf(UQD_GurrowIdentityRuntimeData::StaticClass()) ||
      Class->HasAnyClassFlags(CLASS_Abstract) || !IsValid(Manager)) {
    return nullptr;
  }
  // This actor must be the outer: adoption after a load rejects any other outer, and clients find
  // unlisted identities by searching this actor's inner objects.
  auto* Identity = NewObject<UQD_GurrowIdentityRuntimeData>(this, Class);
  // Registration comes before listing, so a refused identity never enters the saved array or the
  // count; the object is discarded instead.
  if (!Identity || !Manager->RegisterReplicatedObject(Identity)) {
    if (Identity) Identity->MarkAsGarbage();
    return nullptr;
  }
  RuntimeIdentities.push_back(Identity);
  UpdateReadinessCount();
  return Identity;
}

bool AQD_GurrowIdentityLibraryState::RemoveRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity) {
  if (!HasAuthority() || !RuntimeIdentity) return false;
  const size_t Before = RuntimeIdentities.size();
  std::erase_if(RuntimeIdentities, [RuntimeIdentity](const auto& Entry) { return Entry.Get() == RuntimeIdentity; });
  if (RuntimeIdentities.size() == Before) return false;
  UQD_ObjectReplicationManager* Manager = ObjectReplicationManager.Get();
  // The result is that of the unregistering. False can therefore also mean that the entry was
  // unlisted but the manager was unusable or refused.
  const bool bUnregistered = IsValid(Manager) && Manager->UnregisterReplicatedObject(RuntimeIdentity, false);
  UpdateReadinessCount();
  return bUnregistered;
}

void AQD_GurrowIdentityLibraryState::SetReadiness() {
  if (!HasAuthority()) return;
  ReplicatedReadiness.IdentityCount = Num(RuntimeIdentities);
  ReplicatedReadiness.bIsSet = true;
  QD::Net::ForceNetUpdate(this);
}

void AQD_GurrowIdentityLibraryState::UpdateReadinessCount() {
  // Until SetReadiness has run, additions and removals leave the count alone, so clients are not
  // given a partial total.
  if (!ReplicatedReadiness.bIsSet) return;
  ReplicatedReadiness.IdentityCount = Num(RuntimeIdentities);
  QD::Net::ForceNetUpdate(this);
}

void AQD_GurrowIdentityLibraryState::GetHeldRuntimeIdentities(TArray<UQD_GurrowIdentityRuntimeData*>& Out) const {
  Out.clear();
  for (const TObjectPtr<UQD_GurrowIdentityRuntimeData>& Entry : RuntimeIdentities) Out.push_back(Entry.Get());
  // The server's list is returned unfiltered and may hold null entries; the steps below run on
  // clients only.
  if (HasAuthority()) return;
  std::erase_if(Out, [](const UQD_GurrowIdentityRuntimeData* Identity) { return !IsValid(Identity); });
  TArray<UObject*> Inner;
  GetObjectsWithOuter(this, Inner, /*bIncludeNested=*/false);
  for (UObject* Object : Inner) {
    auto* Identity = Cast<UQD_GurrowIdentityRuntimeData>(Object);
    if (IsValid(Identity) && !Contains(Out, Identity)) Out.push_back(Identity);
  }
}

bool AQD_GurrowIdentityLibraryState::HasReceivedAllIdentities() const {
  if (!ReplicatedReadiness.bIsSet) return false;
  TArray<UQD_GurrowIdentityRuntimeData*> Held;
  GetHeldRuntimeIdentities(Held);
  // With a declared count of 3, a client whose array resolves two identities and has one empty
  // entry holds 2 and is not complete. When the third arrives as an inner object it holds 3, even
  // if the array entry is still empty.
  return Num(Held) == ReplicatedReadiness.IdentityCount;
}

void AQD_GurrowIdentityLibraryState::MarkLoadedFresh() {
  // A library that already lists identities is left unmarked here; OnLoadedFromSave is the other
  // way to become loaded.
  if (HasAuthority() && RuntimeIdentities.empty()) bLibraryLoaded = true;
}
