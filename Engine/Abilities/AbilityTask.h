#pragma once
// UAbilityTask: a gameplay task an ability runs while it is active. The ability's component
// ticks tasks that ask for it; tasks marked simulated also run on simulated proxies. A task
// ends with its ability; its delegates broadcast only while the ability is still active.

#include "AI/GameplayTask.h"
#include "Abilities/GameplayAbility.h"
#include "Object/Delegates.h"

class UAbilityTask : public UGameplayTask {
  QD_CLASS(UAbilityTask, UGameplayTask)

 public:
  // A new task of class T for the ability (not yet active: call ReadyForActivation).
  template <class T>
  static T* NewAbilityTask(UGameplayAbility* OwningAbility, FName InstanceName = FName()) {
    T* Task = NewObject<T>(OwningAbility, T::StaticClass(), InstanceName);
    Task->InitAbilityTask(OwningAbility);
    return Task;
  }
  void InitAbilityTask(UGameplayAbility* OwningAbility);

  // Called every component tick while active and bTickingTask is set.
  void TickTask(float DeltaTime) override {}
  // Delegates may fire: the ability is still active (or was not instanced).
  bool ShouldBroadcastAbilityTaskDelegates() const;
  bool IsPredictingClient() const;
  bool IsForRemoteClient() const;
  bool IsLocallyControlled() const;

  UGameplayAbility* GetAbility() const { return Ability.Get(); }
  UAbilitySystemComponent* GetAbilitySystemComponent() const { return AbilitySystemComponent.Get(); }
  FGameplayAbilitySpecHandle GetAbilitySpecHandle() const;
  FPredictionKey GetActivationPredictionKey() const;

  bool bTickingTask = false;
  bool bSimulatedTask = false;

 protected:
  void Activate() override;
  void OnDestroy(bool bInOwnerFinished) override;

  TWeakObjectPtr<UGameplayAbility> Ability;
  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FInputPressReleaseDelegate, float);

// Waits for the ability's input to be pressed (or released) after the task starts. On a
// predicting client the event is also sent to the server, whose task then fires too.
class UAbilityTask_WaitInputPress : public UAbilityTask {
  QD_CLASS(UAbilityTask_WaitInputPress, UAbilityTask)

 public:
  static UAbilityTask_WaitInputPress* WaitInputPress(UGameplayAbility* OwningAbility, bool bTestAlreadyPressed = false);
  FInputPressReleaseDelegate OnPress;

 protected:
  void Activate() override;
  void OnDestroy(bool bInOwnerFinished) override;
  virtual EAbilityGenericReplicatedEvent GetEventType() const { return EAbilityGenericReplicatedEvent::InputPressed; }
  void OnEvent();

  bool bTestInitialState = false;
  double StartTime = 0.0;
  FDelegateHandle DelegateHandle;
};

class UAbilityTask_WaitInputRelease : public UAbilityTask_WaitInputPress {
  QD_CLASS(UAbilityTask_WaitInputRelease, UAbilityTask_WaitInputPress)

 public:
  static UAbilityTask_WaitInputRelease* WaitInputRelease(UGameplayAbility* OwningAbility, bool bTestAlreadyReleased = false);

 protected:
  EAbilityGenericReplicatedEvent GetEventType() const override { return EAbilityGenericReplicatedEvent::InputReleased; }
};
