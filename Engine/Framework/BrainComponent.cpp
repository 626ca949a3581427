#include "Framework/BrainComponent.h"

#include "Object/Reflection.h"

EAILogicResuming::Type UBrainComponent::ResumeLogic(const FString& Reason) {
  if (bDoLogicRestartOnUnlock) {
    bDoLogicRestartOnUnlock = false;
    RestartLogic();
    return EAILogicResuming::RestartedInstead;
  }
  return EAILogicResuming::Continue;
}

void UBrainComponent::LockResource(uint8 Priority) {
  if (Priority < 32) ResourceLockBits |= 1u << Priority;
}

void UBrainComponent::ClearResourceLock(uint8 Priority) {
  if (Priority < 32) ResourceLockBits &= ~(1u << Priority);
}

QD_IMPLEMENT_CLASS(UBrainComponent, QDFramework) { R.ClassFlags(CLASS_Abstract); }
