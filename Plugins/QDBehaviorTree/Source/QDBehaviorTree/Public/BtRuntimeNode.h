#pragma once
// The object that carries the behaviour of one occurrence in one instance, and the bases of
// leaf nodes (tasks) and guards. Events are virtual: native subclasses and script classes
// override them.

#include "BtContext.h"
#include "BtProvider.h"

#include <cstddef>

class UBtNodeHost;
class UBtNodeDefinition;

class UBtRuntimeNode : public UObject {
  QD_CLASS(UBtRuntimeNode, UObject)

  // Checks a declaration against this class (called on the class default object).
  virtual bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) { return true; }
  virtual bool Initialize(UBtContext* InContext);
  virtual bool CanEnter() { return true; }
  virtual bool CanContinue() { return true; }
  virtual EBtResult Enter() { return EBtResult::Running; }
  virtual EBtResult Tick(double DeltaTime) { return EBtResult::Running; }
  // True when the cancellation finished now; false to acknowledge it later.
  virtual bool Cancel(EBtExitReason Reason) { return true; }
  virtual void Exit(EBtExitReason Reason) {}
  virtual void OnEvent(const FBtEvent& Event) {}

  FBtActivationToken GetActivationToken() const;
  bool Complete(const FBtActivationToken& Token, EBtResult Result);
  bool AcknowledgeCancellation(const FBtActivationToken& Token);
  bool SendEvent(const FBtEvent& Event);
  UBtContext* GetContext() const { return Context; }
  int32 GetOccurrenceId() const { return OccurrenceId; }
  UBtNodeDefinition* GetDeclaration() const;
  // Valid only inside a callback of this node.
  FBtProviderContext GetInputs() const;
  // With debug capture on, inside this node's own callback.
  void RecordDebugValue(FName Name, const FString& Value);
  void RecordDebugTimer(FName Name, double Deadline, double Duration);

  UWorld* GetWorld() const override;

  // Node objects of one instance share a block (see BtNodeArena.h). Deletion is sized: the
  // arena's mark sits just past the object.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Pointer, std::size_t Size);

  // The instance while bound (nodes live inside their instance).
  UBtNodeHost* GetInstanceFast() const { return BoundInstance; }

 private:
  friend class UBtNodeHost;
  UBtNodeHost* BoundInstance = nullptr;

 public:
  TWeakObjectPtr<UBtNodeHost> Instance;
  TObjectPtr<UBtContext> Context;
  // Last, so that a subclass's first small fields fill the padding after it.
  int32 OccurrenceId = -1;
};

class UBtTask : public UBtRuntimeNode {
  QD_CLASS(UBtTask, UBtRuntimeNode)
};

// Copies its "Source" input into its writable "Destination" input when entered.
class UBtSetTo : public UBtTask {
  QD_CLASS(UBtSetTo, UBtTask)
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
};

class UBtContext;

// A stateless predicate listed by class on a declaration; called on the class default object.
class UBtGuard : public UObject {
  QD_CLASS(UBtGuard, UObject)
  virtual bool CanEnter(UBtContext* Context) { return true; }
  virtual bool CanContinue(UBtContext* Context) { return true; }
};
