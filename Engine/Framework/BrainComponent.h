#pragma once
// UBrainComponent: the base of AI logic components (behaviour trees). It carries the logic
// operations a controller or script drives and the AI resource lock: while the lock is held the
// logic must not run, and a restart asked for meanwhile is deferred until ResumeLogic.

#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class AAIController;

// A message to a controller's brain: what happened ("MoveFinished"), who sent it, for which
// request, and whether it went well.
struct FAIMessage {
  FName MessageName;
  TWeakObjectPtr<UObject> Sender;
  int32 RequestID = -1;
  bool bSuccess = false;
  // Delivers the message to the controller's brain; nothing without one.
  static void Send(AAIController* Controller, const FAIMessage& Message);
};
DECLARE_MULTICAST_DELEGATE_OneParam(FOnAIMessage, const FAIMessage&);

namespace EAILogicResuming {
enum Type : uint8 { Continue, RestartedInstead };
}

class UBrainComponent : public UActorComponent {
  QD_CLASS(UBrainComponent, UActorComponent)

  virtual void StartLogic() {}
  virtual void RestartLogic() {}
  virtual void StopLogic(const FString& Reason) {}
  virtual void Cleanup() {}
  virtual void PauseLogic(const FString& Reason) {}
  // Runs a restart deferred while the resource was locked (then RestartedInstead).
  virtual EAILogicResuming::Type ResumeLogic(const FString& Reason);
  virtual bool IsRunning() const { return false; }
  virtual FString GetDebugInfoString() const { return FString(); }
  // An AI message arrived; the base tells the observers.
  virtual void HandleMessage(const FAIMessage& Message) { OnMessage.Broadcast(Message); }
  FOnAIMessage OnMessage;

  // The controller this brain thinks for (set by whoever puts it in the controller's slot).
  void SetAIOwner(AAIController* InOwner);
  AAIController* GetAIOwner() const;

  // The AI resource lock, one bit per priority.
  void LockResource(uint8 Priority);
  void ClearResourceLock(uint8 Priority);
  bool IsResourceLocked() const { return ResourceLockBits != 0; }
  // The lock bits changed (a brain that keeps what they allow need not read them every frame).
  virtual void OnResourceLockChanged() {}
  // Asks for RestartLogic at the next ResumeLogic.
  void RequestLogicRestartOnUnlock() { bDoLogicRestartOnUnlock = true; }

 private:
  TWeakObjectPtr<AActor> AIOwner;
  uint32 ResourceLockBits = 0;
  bool bDoLogicRestartOnUnlock = false;
};
