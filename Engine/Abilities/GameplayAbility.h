#pragma once
// UGameplayAbility: the base of ability classes. A component is given one as a spec (class,
// level, input id, source object, dynamic tags) and finds it again by its handle. The class
// default object describes the ability; instances run it (one per actor by default, one per
// activation, or none: then the default object runs it and keeps no state).

#include "Abilities/GameplayAbilityTargetTypes.h"
#include "Abilities/GameplayPrediction.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

class AActor;
class APlayerController;
class UAbilitySystemComponent;
class UAbilityTask;

enum class EGameplayAbilityInstancingPolicy : uint8 { NonInstanced, InstancedPerActor, InstancedPerExecution };
QD_DECLARE_ENUM(EGameplayAbilityInstancingPolicy)
// Where an activation runs: LocalPredicted on the owning client and then the server;
// LocalOnly on the owning client alone; ServerInitiated on the server, then the owning client;
// ServerOnly on the server alone.
enum class EGameplayAbilityNetExecutionPolicy : uint8 { LocalPredicted, LocalOnly, ServerInitiated, ServerOnly };
QD_DECLARE_ENUM(EGameplayAbilityNetExecutionPolicy)
enum class EGameplayAbilityReplicationPolicy : uint8 { ReplicateNo, ReplicateYes };
QD_DECLARE_ENUM(EGameplayAbilityReplicationPolicy)
enum class EGameplayAbilityTriggerSource : uint8 { GameplayEvent, OwnedTagAdded, OwnedTagPresent };
QD_DECLARE_ENUM(EGameplayAbilityTriggerSource)
enum class EGameplayAbilityActivationMode : uint8 { Authority, NonAuthority, Predicting, Confirmed, Rejected };
// Events a client and the server exchange for one activation, keyed by its prediction key.
enum class EAbilityGenericReplicatedEvent : uint8 { GenericConfirm, GenericCancel, InputPressed, InputReleased, Max };

struct FGameplayAbilitySpecHandle {
  QD_STRUCT(FGameplayAbilitySpecHandle)
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
  bool operator==(const FGameplayAbilitySpecHandle& Other) const = default;
  FString ToString() const { return FString::Printf("%d", Handle); }
};
inline uint32 GetTypeHash(const FGameplayAbilitySpecHandle& H) { return static_cast<uint32>(H.Handle); }

// What an activation of an ability knows of where it runs.
struct FGameplayAbilityActivationInfo {
  EGameplayAbilityActivationMode ActivationMode = EGameplayAbilityActivationMode::Authority;
  bool bCanBeEndedByOtherInstance = false;
  FPredictionKey PredictionKeyWhenActivated;
  FPredictionKey GetActivationPredictionKey() const { return PredictionKeyWhenActivated; }
};

// The actors an ability acts through.
struct FGameplayAbilityActorInfo {
  TWeakObjectPtr<AActor> OwnerActor;
  TWeakObjectPtr<AActor> AvatarActor;
  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;
  TWeakObjectPtr<APlayerController> PlayerController;

  // The owner has the authority role.
  bool IsNetAuthority() const;
  // The avatar is a pawn controlled on this machine (or a controller of this machine owns it).
  bool IsLocallyControlled() const;
};

// What a gameplay event carries to the ability it triggers.
struct FGameplayEventData {
  QD_STRUCT(FGameplayEventData)
  FGameplayTag EventTag;
  TObjectPtr<AActor> Instigator;
  TObjectPtr<AActor> Target;
  TObjectPtr<UObject> OptionalObject;
  float EventMagnitude = 0.f;
  FGameplayTagContainer InstigatorTags;
  FGameplayTagContainer TargetTags;
  FGameplayAbilityTargetDataHandle TargetData;
};

struct FAbilityTriggerData {
  QD_STRUCT(FAbilityTriggerData)
  FGameplayTag TriggerTag;
  EGameplayAbilityTriggerSource TriggerSource = EGameplayAbilityTriggerSource::GameplayEvent;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnGameplayAbilityEnded, class UGameplayAbility*);

class UGameplayAbility : public UObject {
  QD_CLASS(UGameplayAbility, UObject)

 public:
  // ---- Activation (the component calls these) ----
  // Checks cooldown-free readiness: blocked and required tags, then the cost. Failure tags the
  // checks name go to OptionalRelevantTags.
  virtual bool CanActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                  const FGameplayTagContainer* SourceTags = nullptr,
                                  const FGameplayTagContainer* TargetTags = nullptr,
                                  FGameplayTagContainer* OptionalRelevantTags = nullptr) const;
  virtual bool CheckCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                         FGameplayTagContainer* OptionalRelevantTags = nullptr) const {
    return true;
  }
  virtual void ApplyCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                         const FGameplayAbilityActivationInfo& ActivationInfo) const {}
  // Checks the cost again and pays it; false (and nothing paid) when it cannot be paid.
  bool CommitAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                     const FGameplayAbilityActivationInfo& ActivationInfo);
  // Runs when activated; the ability stays active until EndAbility or a cancel.
  virtual void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                               const FGameplayAbilityActivationInfo& ActivationInfo,
                               const FGameplayEventData* TriggerEventData);
  // Ends the activation: tasks end, activation tags go, the component hears of it.
  virtual void EndAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                          const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicateEndAbility,
                          bool bWasCancelled);
  // Whether EndAbility would do anything now (the ability is active, or not instanced).
  virtual bool IsEndAbilityValid(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo) const;
  virtual void CancelAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                             const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicateCancelAbility);
  virtual bool CanBeCanceled() const { return true; }
  virtual void InputPressed(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                            const FGameplayAbilityActivationInfo& ActivationInfo) {}
  virtual void InputReleased(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                             const FGameplayAbilityActivationInfo& ActivationInfo) {}
  virtual void OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const struct FGameplayAbilitySpec& Spec);
  virtual void OnRemoveAbility(const FGameplayAbilityActorInfo* ActorInfo, const struct FGameplayAbilitySpec& Spec) {}
  // Whether a gameplay event with this payload may trigger the ability.
  virtual bool ShouldAbilityRespondToEvent(const FGameplayAbilityActorInfo* ActorInfo,
                                           const FGameplayEventData* Payload) const {
    return true;
  }

  // ---- Current activation ----
  bool IsActive() const;
  bool IsInstantiated() const { return !HasAnyFlags(RF_ClassDefaultObject); }
  FGameplayAbilitySpecHandle GetCurrentAbilitySpecHandle() const { return CurrentSpecHandle; }
  // The ability spec on the component; none without one.
  struct FGameplayAbilitySpec* GetCurrentAbilitySpec() const;
  const FGameplayAbilityActorInfo* GetCurrentActorInfo() const { return &CurrentActorInfo; }
  const FGameplayAbilityActivationInfo& GetCurrentActivationInfo() const { return CurrentActivationInfo; }
  FGameplayAbilityActivationInfo& GetCurrentActivationInfoRef() { return CurrentActivationInfo; }
  UAbilitySystemComponent* GetAbilitySystemComponentFromActorInfo() const;
  AActor* GetAvatarActorFromActorInfo() const { return CurrentActorInfo.AvatarActor.Get(); }
  AActor* GetOwningActorFromActorInfo() const { return CurrentActorInfo.OwnerActor.Get(); }
  UObject* GetCurrentSourceObject() const;
  int32 GetAbilityLevel() const;
  // The same as EndAbility with the current activation.
  void K2_EndAbility();
  void K2_CancelAbility();

  EGameplayAbilityInstancingPolicy GetInstancingPolicy() const { return InstancingPolicy; }
  EGameplayAbilityNetExecutionPolicy GetNetExecutionPolicy() const { return NetExecutionPolicy; }
  EGameplayAbilityReplicationPolicy GetReplicationPolicy() const { return ReplicationPolicy; }
  const FGameplayTagContainer& GetAssetTags() const { return AbilityTags; }

  // Tasks the ability runs; ended with the activation.
  void AddActiveTask(UAbilityTask* Task);
  void RemoveActiveTask(UAbilityTask* Task);
  const TArray<TObjectPtr<UAbilityTask>>& GetActiveTasks() const { return ActiveTasks; }

  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Fired when an activation ends (also when cancelled).
  FOnGameplayAbilityEnded OnGameplayAbilityEnded;

  EGameplayAbilityInstancingPolicy InstancingPolicy = EGameplayAbilityInstancingPolicy::InstancedPerActor;
  EGameplayAbilityNetExecutionPolicy NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::LocalPredicted;
  EGameplayAbilityReplicationPolicy ReplicationPolicy = EGameplayAbilityReplicationPolicy::ReplicateNo;
  TArray<FAbilityTriggerData> AbilityTriggers;
  // Tags of the ability itself.
  FGameplayTagContainer AbilityTags;
  // Active abilities with these tags are cancelled when this one activates.
  FGameplayTagContainer CancelAbilitiesWithTag;
  // Abilities with these tags cannot activate while this one is active.
  FGameplayTagContainer BlockAbilitiesWithTag;
  // Given to the owner while active.
  FGameplayTagContainer ActivationOwnedTags;
  FGameplayTagContainer ActivationRequiredTags;
  FGameplayTagContainer ActivationBlockedTags;
  FGameplayTagContainer SourceRequiredTags;
  FGameplayTagContainer SourceBlockedTags;
  FGameplayTagContainer TargetRequiredTags;
  FGameplayTagContainer TargetBlockedTags;

 protected:
  friend class UAbilitySystemComponent;
  // Makes the activation current and applies its tags; the component calls it.
  void PreActivate(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                   const FGameplayAbilityActivationInfo& ActivationInfo);

  FGameplayAbilitySpecHandle CurrentSpecHandle;
  FGameplayAbilityActorInfo CurrentActorInfo;
  FGameplayAbilityActivationInfo CurrentActivationInfo;
  bool bIsActive = false;
  TArray<TObjectPtr<UAbilityTask>> ActiveTasks;
};

struct FGameplayAbilitySpec {
  QD_STRUCT(FGameplayAbilitySpec)

  FGameplayAbilitySpec() = default;
  FGameplayAbilitySpec(TSubclassOf<UGameplayAbility> InAbility, int32 InLevel = 1, int32 InInputID = -1,
                       UObject* InSourceObject = nullptr)
      : Ability(InAbility), Level(InLevel), InputID(InInputID), SourceObject(InSourceObject) {}

  FGameplayAbilitySpecHandle Handle;
  TSubclassOf<UGameplayAbility> Ability;
  int32 Level = 1;
  int32 InputID = -1;
  TWeakObjectPtr<UObject> SourceObject;
  // Tags the giver adds (the input tag among them).
  FGameplayTagContainer DynamicAbilityTags;
  const FGameplayTagContainer& GetDynamicSpecSourceTags() const { return DynamicAbilityTags; }
  FGameplayTagContainer& GetDynamicSpecSourceTags() { return DynamicAbilityTags; }

  // Set while the input bound to the ability is held.
  bool InputPressed = false;
  // Activations running now.
  uint8 ActiveCount = 0;
  // Cleared once its one activation ends (give-and-activate-once).
  bool RemoveAfterActivation = false;
  // Removed while the component was iterating; taken out when it is done.
  bool PendingRemove = false;
  // The activation info of the last activation (non-instanced and per-actor abilities).
  FGameplayAbilityActivationInfo ActivationInfo;
  // Instances: per-actor abilities have one (the primary instance, made on give); per-execution
  // abilities one per running activation.
  TArray<TObjectPtr<UGameplayAbility>> ReplicatedInstances;
  TArray<TObjectPtr<UGameplayAbility>> NonReplicatedInstances;

  bool IsActive() const { return ActiveCount > 0; }
  // The ability's default object (its class's defaults), or none without a class.
  UGameplayAbility* GetAbilityDefaults() const;
  UGameplayAbility* GetPrimaryInstance() const;
  TArray<UGameplayAbility*> GetAbilityInstances() const;
};
