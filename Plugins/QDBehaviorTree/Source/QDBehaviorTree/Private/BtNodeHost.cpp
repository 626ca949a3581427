// What both hosts of a running tree do alike that is not a rule of the tree.
#include "BtNodeHost.h"

#include <algorithm>

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtRuntimeNode.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

// Returns null when initialization may go ahead, otherwise the message for the first check that
// failed. The pointers are tested before they are read, so the order of the conditions matters.
const char* UBtNodeHost::InitializationError(const UBtDefinition* InDefinition, const UBtContext* InContext,
                                             bool bBusy) const {
  if (!IsInGameThread() || bBusy) return "Reset the instance before initialization; reentrant initialization is not allowed.";
  // One occurrence with more guards than MaxGuardsPerOccurrence is enough to refuse the whole
  // definition.
  const auto GuardsFit = [](const UBtDefinition& D) {
    return std::all_of(D.Runtime.begin(), D.Runtime.end(),
                       [](const FBtOccurrenceRuntime& Plain) { return Plain.NumGuards <= MaxGuardsPerOccurrence; });
  };
  if (!InDefinition || !IsValid(InDefinition) || !InDefinition->IsCompiled() || !GuardsFit(*InDefinition) || !InContext ||
      !IsValid(InContext)) {
    return "Initialization requires a compiled definition and a valid context.";
  }
  // A context this host already owns is accepted again.
  if (const UBtNodeHost* Other = InContext->RuntimeOwner.Get(); Other && Other != this) {
    return "Context already belongs to another instance; share definitions, not mutable context.";
  }
  return nullptr;
}

const FString& UBtNodeHost::GetOccurrencePathRef(int32 Occurrence) const {
  // A static empty string lets a bad index return a reference that stays valid after the call.
  static const FString Empty;
  const UBtDefinition* Definition = GetDefinition();
  if (!Definition || !IsValidIndex(Definition->Occurrences, Occurrence)) return Empty;
  return Definition->Occurrences[Occurrence].Path;
}

// The owner must still be the one the context names. An actor must also not be in destruction; any
// other object passes on identity alone.
bool UBtNodeHost::IsOwnerLive(const UObject* Owner, const UBtContext* InContext) {
  if (!Owner || !InContext || Owner != InContext->Owner.Get()) return false;
  if (const AActor* Actor = Cast<AActor>(Owner)) return !Actor->IsActorBeingDestroyed();
  return true;
}

uint32 UBtNodeHost::InitialSeedFor(int32 RandomSeed, const FGuid& InstanceId) {
  // A nonzero seed is used as its bit pattern, so -1 becomes 4294967295. Zero means the seed comes
  // from the low 32 bits of the instance id's hash.
  return RandomSeed != 0 ? static_cast<uint32>(RandomSeed) : static_cast<uint32>(QDBehaviorTree::CityHash64OfGuid(InstanceId));
}

// A linear congruential step that relies on unsigned wraparound: state 0 becomes 907633515. The
// same seed therefore repeats the same sequence.
uint32 UBtNodeHost::StepRandom(uint32& State) {
  State = State * 196314165u + 907633515u;
  return State;
}

bool UBtNodeHost::DropClaim(TMap<FName, FBtActivationToken>& Claims, FName Resource, int32 Occurrence, int64 Activation) {
  auto It = Claims.find(Resource);
  // Occurrence and activation must both match, so a late release by an earlier activation cannot
  // drop the claim a newer one holds.
  if (It == Claims.end() || It->second.Occurrence != Occurrence || It->second.Activation != Activation) return false;
  Claims.erase(It);
  return true;
}

FBtProviderContext UBtNodeHost::MakeInputs(UBtContext* InContext, int32 Occurrence, int32 Scope, int64 Serial) const {
  FBtProviderContext View;
  View.Context = InContext;
  View.Instance = const_cast<UBtNodeHost*>(this);
  View.Occurrence = Occurrence;
  View.Scope = Scope;
  View.ScopeSerial = Serial;
  View.bPureRead = false;
  return View;
}

bool UBtNodeHost::BindNodeObject(UBtRuntimeNode* Node, UBtContext* InContext, int32 Occurrence) {
  Node->Context = InContext;
  Node->Instance = this;
  Node->BoundInstance = this;
  Node->OccurrenceId = Occurrence;
  // The links are set first so that Initialize can already use them. They stay set if it fails,
  // until UnbindNodeObject clears them.
  return Node->Initialize(InContext);
}

void UBtNodeHost::UnbindNodeObject(UBtRuntimeNode* Node) {
  Node->Context = nullptr;
  Node->Instance = nullptr;
  Node->BoundInstance = nullptr;
  Node->OccurrenceId = -1;
}

QD_IMPLEMENT_CLASS(UBtNodeHost, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
