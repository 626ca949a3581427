/*
 * Implements the resource lock bits, the deferred restart and the weak link to the owning
 * controller.
 */
#include "Framework/BrainComponent.h"

#include "Framework/AIController.h"

#include "Object/Reflection.h"

EAILogicResuming::Type UBrainComponent::ResumeLogic(const FString& Reason) {
  if (bDoLogicRestartOnUnlock) {
    // Cleared before the restart, so a request made during RestartLogic survives for the next
    // ResumeLogic.
    bDoLogicRestartOnUnlock = false;
    RestartLogic();
    return EAILogicResuming::RestartedInstead;
  }
  return EAILogicResuming::Continue;
}

void UBrainComponent::LockResource(uint8 Priority) {
  // Priority 3 uses bit value 8. Shifting by 32 or more would be undefined, and locks are not
  // counted: locking a held priority changes nothing and notifies nobody.
  if (Priority >= 32 || (ResourceLockBits & (1u << Priority))) return;
  ResourceLockBits |= 1u << Priority;
  OnResourceLockChanged();
}

void UBrainComponent::ClearResourceLock(uint8 Priority) {
  if (Priority >= 32 || !(ResourceLockBits & (1u << Priority))) return;
  ResourceLockBits &= ~(1u << Priority);
  OnResourceLockChanged();
}

QD_IMPLEMENT_CLASS(UBrainComponent, QDFramework) { R.ClassFlags(CLASS_Abstract); }

void UBrainComponent::SetAIOwner(AAIController* InOwner) { AIOwner = InOwner; }

AAIController* UBrainComponent::GetAIOwner() const { return Cast<AAIController>(AIOwner.Get()); }
