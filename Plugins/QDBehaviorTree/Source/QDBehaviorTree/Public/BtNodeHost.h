#pragma once
// A running behaviour tree as its node objects, controls and providers see it: what they read
// and ask of the instance that runs them, in and between its ticks. The runtime instance
// (UBtInstance) and the plain reference interpreter (UBtReferenceInstance) are both hosts; each
// keeps its own records. Holds no state of its own. Game thread only.

#include <string_view>

#include "BtProvider.h"
#include "BtTypes.h"
#include "Object/Object.h"

class UBtContext;
class UBtDefinition;
class UBtRuntimeNode;

// Laid out without holes so that saving and restoring a scope around a node call moves three
// words.
struct FBtCallbackScope {
  int64 Serial = 0;
  int32 Occurrence = -1;
  int32 ProviderAccesses = 0;
  bool bWorkAllowed = false;
  EBtTraceKind Kind = EBtTraceKind::CanEnter;
};

struct FBtQueuedCallback {
  FBtEvent Event;
  bool bIsEvent = false;
  FBtActivationToken Token;
  EBtResult Result = EBtResult::Running;
  bool bAcknowledgement = false;
};

class UBtNodeHost : public UObject {
  QD_CLASS(UBtNodeHost, UObject)

  static constexpr int32 MaxTraceEvents = 256;
  static constexpr int32 MaxEventsPerTick = 256;
  static constexpr int32 MaxQueuedCallbacks = 4096;
  static constexpr int32 MaxTraceDetailLength = 512;  // bytes of a trace entry's detail text
  static constexpr int32 MaxWorkLimit = 1048576;
  // A compiled declaration has at most 64 guards; an instance takes occurrences of up to this many.
  static constexpr int32 MaxGuardsPerOccurrence = 254;

  // ---- Callers between ticks, and nodes -----------------------------------------------------
  virtual bool IsInitialized() const = 0;
  virtual void Stop(EBtExitReason Reason) = 0;
  virtual bool SendEvent(const FBtEvent& Event) = 0;
  virtual bool Complete(const FBtActivationToken& Token, EBtResult Result) = 0;
  virtual bool AcknowledgeCancellation(const FBtActivationToken& Token) = 0;
  virtual FBtActivationToken GetActivationToken(int32 OccurrenceId) const = 0;
  virtual EBtInstanceState GetState() const = 0;
  virtual EBtPhase GetPhase(int32 OccurrenceId) const = 0;
  virtual EBtResult GetResult(int32 OccurrenceId) const = 0;
  virtual double GetGameTime() const = 0;
  virtual UBtDefinition* GetDefinition() const = 0;
  virtual UBtContext* GetContext() const = 0;
  virtual bool IsDebugCaptureEnabled() const = 0;

  // ---- Nodes, controls and providers inside a tick ------------------------------------------
  virtual bool IsTicking() const = 0;
  virtual bool IsStopPending() const = 0;
  virtual int64 GetTickNumber() const = 0;
  virtual const FBtCallbackScope& GetScope() const = 0;
  virtual FBtCallbackScope& GetMutableScope() = 0;
  virtual int32 GetPureReadDepth() const = 0;
  virtual void AddPureReadDepth(int32 Delta) = 0;
  virtual bool GetChildWorkFlag() const = 0;
  virtual bool IsTrackingOwner() const = 0;
  virtual bool IsOwnerValid() const = 0;
  virtual int32 NumRecords() const = 0;
  // The activation of an entered (Running or Stopping) occurrence, 0 otherwise.
  virtual int64 GetActivationId(int32 Occurrence) const = 0;
  virtual bool IsCancelRequested(int32 Occurrence) const = 0;
  virtual FName GetClaimedResource(int32 Occurrence) const = 0;
  virtual void SetClaimedResource(int32 Occurrence, FName Resource) = 0;
  virtual TMap<FName, FBtActivationToken>& GetResourceClaims() = 0;
  // The occurrence's path in the definition (empty when there is none).
  const FString& GetOccurrencePathRef(int32 Occurrence) const;
  // The input view of an occurrence in the open callback scope (unchecked).
  virtual FBtProviderContext InputsFor(int32 Occurrence) const = 0;
  // One unit of the tick's work budget; faults when it is exhausted.
  virtual bool SpendWork(int32 Occurrence) = 0;
  virtual void Fault(int32 Occurrence, std::string_view Message) = 0;
  virtual void Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result,
                     EBtExitReason Reason = EBtExitReason::Succeeded, std::string_view Detail = {}) = 0;
  virtual uint32 NextRandom() = 0;
  virtual void RecordDebugEntry(int32 Occurrence, const FString& Name, const FString& Value, double Deadline,
                                double Duration) = 0;
  virtual bool IsProtected(int32 Occurrence) const = 0;
  // The child operations of the control occurrence Control on its child occurrence Child,
  // once the caller has checked its callback scope (UBtControl's operations of the same names).
  virtual EBtResult EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) = 0;
  virtual bool ProbeChildOf(int32 Control, int32 Child) = 0;
  virtual bool ResetChildOf(int32 Control, int32 Child) = 0;
  virtual bool TryCancelChildOf(int32 Control, int32 Child) = 0;

 protected:
  // What both hosts do alike that is not a rule of the tree (BtNodeHost.cpp).
  // Why an instance may not initialise with these (none: it may).
  const char* InitializationError(const UBtDefinition* InDefinition, const UBtContext* InContext, bool bBusy) const;
  // The owner an instance tracks is still its context's and, as an actor, not being destroyed.
  static bool IsOwnerLive(const UObject* Owner, const UBtContext* InContext);
  static uint32 InitialSeedFor(int32 RandomSeed, const FGuid& InstanceId);
  static uint32 StepRandom(uint32& State);
  // Drops the claim on Resource when the activation of Occurrence holds it: true when it did.
  static bool DropClaim(TMap<FName, FBtActivationToken>& Claims, FName Resource, int32 Occurrence, int64 Activation);
  FBtProviderContext MakeInputs(UBtContext* InContext, int32 Occurrence, int32 Scope, int64 Serial) const;
  // Binds a node object to this host for an occurrence and runs its Initialize; unbinding
  // leaves it bound to none.
  bool BindNodeObject(UBtRuntimeNode* Node, UBtContext* InContext, int32 Occurrence);
  static void UnbindNodeObject(UBtRuntimeNode* Node);
};
