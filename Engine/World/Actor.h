#pragma once
// AActor: an object placed or spawned in a level, with owned components, a root component
// that carries its transform, network roles, ticking and a play lifecycle.
//
// Spawn order (UWorld::SpawnActor):
//   constructor (default subobjects) -> PostInitProperties -> OnComponentCreated of each
//   component -> PreRegisterAllComponents -> component OnRegister -> PostRegisterAllComponents
//   -> PostActorCreated -> [deferred: the caller's work] -> FinishSpawning: OnConstruction ->
//   PreInitializeComponents -> component activation and InitializeComponent ->
//   PostInitializeComponents -> BeginPlay when the world has begun play (the base BeginPlay
//   begins play for the components).
// End: EndPlay(reason) (components end play after the actor's own script event), component
// UninitializeComponent, then for a destroyed actor component OnUnregister and garbage.

#include "Core/Math/Quat.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"
#include "World/TickFunction.h"
#include "World/TimerManager.h"

class AActor;
class ULevel;
class UActorComponent;
class USceneComponent;
class UGameInstance;
class UWorld;
struct FHitResult;
// Framework class; the instigator is kept as an actor and cast on request.
class APawn;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FActorDestroyedSignature, AActor*, DestroyedActor);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FActorEndPlaySignature, AActor*, Actor, EEndPlayReason::Type, EndPlayReason);

class AActor : public UObject {
  QD_CLASS(AActor, UObject)

  AActor();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  ~AActor() override;

  FActorTickFunction PrimaryActorTick;

  // ---- Lifecycle (overridable; call the base first) ---------------------------------------
  void PostInitProperties() override;
  // A spawned (not loaded) actor, after its default components registered.
  virtual void PostActorCreated() {}
  // After a map document set the actor's properties, before it finishes spawning: false, with
  // the reason, when they are outside what the actor can work with; the map is then refused.
  virtual bool ArePlacedPropertiesValid(FString& OutReason) const { return true; }
  // The construction script: components added here do not exist during deferred work.
  virtual void OnConstruction(const FTransform& Transform) {}
  virtual void PreRegisterAllComponents() {}
  virtual void PostRegisterAllComponents() {}
  virtual void PreInitializeComponents() {}
  virtual void PostInitializeComponents();
  virtual void BeginPlay();
  virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
  virtual void Tick(float DeltaSeconds);
  virtual void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
  // Ticks in worlds that only tick viewports (editor worlds).
  virtual bool ShouldTickIfViewportsOnly() const { return false; }
  // From DestroyActor: ends play (Destroyed), then OnDestroyed.
  virtual void Destroyed();
  // On clients, after the initial replicated properties were applied; begins play when the
  // world is playing.
  virtual void PostNetInit();
  // Script events: a script subclass overrides these; the bases do nothing.
  virtual void ReceiveBeginPlay() {}
  virtual void ReceiveEndPlay(EEndPlayReason::Type EndPlayReason) {}
  virtual void ReceiveTick(float DeltaSeconds) {}
  virtual void ReceiveDestroyed() {}

  // Completes a deferred spawn. With bIsDefaultTransform the transform given at spawn stays.
  void FinishSpawning(const FTransform& UserTransform, bool bIsDefaultTransform = false);
  bool HasFinishedSpawning() const { return bHasFinishedSpawning; }
  // Begins play if it has not; the world and levels call this.
  void DispatchBeginPlay(bool bFromLevelStreaming = false);
  // Ends play with the reason (if begun) and uninitialises components.
  void RouteEndPlay(EEndPlayReason::Type EndPlayReason);
  // PreInitializeComponents, component initialisation, PostInitializeComponents.
  void InitializeActorForPlay();

  bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
  bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
  bool HasActorBegunPlay() const { return ActorHasBegunPlay == EActorBeginPlayState::HasBegunPlay; }
  bool IsActorBeginningPlay() const { return ActorHasBegunPlay == EActorBeginPlayState::BeginningPlay; }
  bool IsActorInitialized() const { return bActorInitialized; }
  // Seconds until the actor destroys itself; 0 = never. Authority only.
  virtual void SetLifeSpan(float InLifespan);
  float GetLifeSpan() const;
  float InitialLifeSpan = 0.f;

  FActorDestroyedSignature OnDestroyed;
  FActorEndPlaySignature OnEndPlay;

  // ---- World ------------------------------------------------------------------------------
  UWorld* GetWorld() const override;
  ULevel* GetLevel() const;
  UGameInstance* GetGameInstance() const;
  template <class T>
  T* GetGameInstance() const {
    return Cast<T>(GetGameInstance());
  }
  ENetMode GetNetMode() const;
  bool IsNetMode(ENetMode Mode) const { return GetNetMode() == Mode; }
  // Placed in its level rather than spawned at run time.
  bool IsNetStartupActor() const { return bNetStartup; }
  bool IsNameStableForNetworking() const override;
  bool IsSupportedForNetworking() const override { return true; }
  // Makes a spawned actor addressable by name over the network.
  void SetNetAddressable() { bForceNetAddressable = true; }

  // ---- Network roles ----------------------------------------------------------------------
  ENetRole GetLocalRole() const { return Role; }
  ENetRole GetRemoteRole() const { return RemoteRole; }
  bool HasAuthority() const { return Role == ROLE_Authority; }
  // Tells the components when the role changes.
  void SetRole(ENetRole InRole);
  void SetRemoteRoleForBackwardsCompat(ENetRole InRemoteRole) { RemoteRole = InRemoteRole; }
  // Swaps local and remote roles (an actor received from the server).
  void ExchangeNetRoles(bool bRemoteOwned);
  void SetReplicates(bool bInReplicates);
  bool GetIsReplicated() const { return bReplicates; }
  void SetAutonomousProxy(bool bInAutonomousProxy);
  void SetNetDormancy(ENetDormancy NewDormancy) { NetDormancy = NewDormancy; }
  ENetDormancy GetNetDormancy() const { return NetDormancy; }
  void SetNetUpdateFrequency(float InFrequency) { NetUpdateFrequency = InFrequency; }
  float GetNetUpdateFrequency() const { return NetUpdateFrequency; }

  bool bReplicates = false;
  bool bAlwaysRelevant = false;
  bool bOnlyRelevantToOwner = false;
  bool bNetUseOwnerRelevancy = false;
  float NetUpdateFrequency = 100.f;
  float MinNetUpdateFrequency = 2.f;
  float NetCullDistanceSquared = 225000000.f;
  float NetPriority = 1.f;
  ENetDormancy NetDormancy = DORM_Awake;

  // ---- Ownership --------------------------------------------------------------------------
  virtual void SetOwner(AActor* NewOwner);
  AActor* GetOwner() const;
  template <class T>
  T* GetOwner() const {
    return Cast<T>(GetOwner());
  }
  // This actor or one of its owners is the given actor.
  bool IsOwnedBy(const AActor* TestOwner) const;
  void SetInstigator(AActor* InInstigator);
  template <class T = APawn>
  T* GetInstigator() const {
    return Cast<T>(GetInstigatorActor());
  }
  AActor* GetInstigatorActor() const;
  virtual void OnRep_Owner() {}
  virtual void OnRep_Instigator() {}

  // ---- Tags -------------------------------------------------------------------------------
  TArray<FName> Tags;
  bool ActorHasTag(FName Tag) const;

  // ---- Components -------------------------------------------------------------------------
  // Owned components in creation order.
  void GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors = false) const;
  template <class T>
  void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const {
    OutComponents.clear();
    for (UActorComponent* Component : GetComponentsInternal()) {
      if (T* Typed = Cast<T>(Component)) OutComponents.push_back(Typed);
    }
  }
  TArray<UActorComponent*> K2_GetComponentsByClass(TSubclassOf<UActorComponent> ComponentClass) const;
  TArray<UActorComponent*> GetComponentsByTag(TSubclassOf<UActorComponent> ComponentClass, FName Tag) const;
  // The first owned component of the class (or derived from it).
  UActorComponent* FindComponentByClass(const UClass* ComponentClass) const;
  template <class T>
  T* FindComponentByClass() const {
    return static_cast<T*>(FindComponentByClass(T::StaticClass()));
  }
  UActorComponent* GetComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const;
  template <class T>
  T* FindComponentByTag(FName Tag) const {
    for (UActorComponent* Component : GetComponentsByTag(T::StaticClass(), Tag)) return static_cast<T*>(Component);
    return nullptr;
  }
  UActorComponent* GetComponentByName(FName Name) const;
  // Visits the live components without copying the list. The visitor must not add or remove
  // components of this actor (take GetComponents for that): the walk is by index, so it stays
  // safe but may then skip or repeat one.
  template <class F>
  void ForEachComponent(bool bIncludeFromChildActors, F&& Visitor) const {
    (void)bIncludeFromChildActors;
    for (std::size_t Index = 0; Index < OwnedComponents.size(); ++Index) {
      if (UActorComponent* Component = GetLiveOwnedComponent(Index)) Visitor(Component);
    }
  }

  // Creates, attaches (to the root, or as the root) and, unless deferred, registers a
  // component at run time; it initialises and begins play to match the actor.
  UActorComponent* AddComponentByClass(TSubclassOf<UActorComponent> Class, bool bManualAttachment,
                                       const FTransform& RelativeTransform, bool bDeferredFinish);
  void FinishAddComponent(UActorComponent* Component, bool bManualAttachment, const FTransform& RelativeTransform);
  // Components created for this instance at run time (net-addressable by name).
  void AddInstanceComponent(UActorComponent* Component);
  void RemoveInstanceComponent(UActorComponent* Component);
  const TArray<TObjectPtr<UActorComponent>>& GetInstanceComponents() const { return InstanceComponents; }
  void ClearInstanceComponents(bool bDestroyComponents);
  // Kept by the components themselves; callers use RegisterComponent / DestroyComponent.
  void AddOwnedComponent(UActorComponent* Component);
  void RemoveOwnedComponent(UActorComponent* Component);

  void RegisterAllComponents();
  void UnregisterAllComponents();
  // Activation and InitializeComponent of registered components.
  void InitializeComponents();
  void UninitializeComponents();

  USceneComponent* GetRootComponent() const;
  USceneComponent* K2_GetRootComponent() const { return GetRootComponent(); }
  bool SetRootComponent(USceneComponent* NewRootComponent);

  // ---- Transform (through the root component) ---------------------------------------------
  // Zero (identity) without a root component.
  FVector GetActorLocation() const;
  FRotator GetActorRotation() const;
  FQuat GetActorQuat() const;
  FVector GetActorScale3D() const;
  FTransform GetActorTransform() const;
  const FTransform& GetTransform() const;
  FVector GetActorForwardVector() const;
  FVector GetActorRightVector() const;
  FVector GetActorUpVector() const;
  // No sweep is done here; false without a root component.
  bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                   FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
  bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                         ETeleportType Teleport = ETeleportType::None);
  void SetActorScale3D(const FVector& NewScale3D);
  void SetActorRelativeLocation(const FVector& NewRelativeLocation);
  // Moves without a collision test; with bIsATest only reports that the move would succeed.
  virtual bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false,
                          bool bNoCheck = false);

  // ---- Visibility, collision, ticking, damage ---------------------------------------------
  virtual void SetActorHiddenInGame(bool bNewHidden);
  bool IsHidden() const { return bHidden; }
  void SetActorEnableCollision(bool bNewActorEnableCollision);
  bool GetActorEnableCollision() const { return bActorEnableCollision; }
  void SetActorTickEnabled(bool bEnabled);
  bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
  void SetActorTickInterval(float TickInterval);
  float GetActorTickInterval() const { return PrimaryActorTick.TickInterval; }
  void SetTickGroup(ETickingGroup NewTickGroup) { PrimaryActorTick.TickGroup = NewTickGroup; }
  void AddTickPrerequisiteActor(AActor* PrerequisiteActor);
  void AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
  void RemoveTickPrerequisiteActor(AActor* PrerequisiteActor);
  void RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
  // Registers (or unregisters) the actor's tick function and its components' tick functions.
  void RegisterAllActorTickFunctions(bool bRegister, bool bDoComponents);
  void SetCanBeDamaged(bool bInCanBeDamaged) { bCanBeDamaged = bInCanBeDamaged; }
  bool CanBeDamaged() const { return bCanBeDamaged; }

  bool bHidden = false;
  bool bActorEnableCollision = true;
  bool bCanBeDamaged = true;
  // Scales the delta time this actor and its components tick with.
  float CustomTimeDilation = 1.f;
  ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingMethod = ESpawnActorCollisionHandlingMethod::Undefined;

 protected:
  TObjectPtr<USceneComponent> RootComponent;

 private:
  friend class UWorld;
  friend class ULevel;

  // Live owned components, creation order.
  TArray<UActorComponent*> GetComponentsInternal() const;
  // The owned component at Index when it is valid; none otherwise.
  UActorComponent* GetLiveOwnedComponent(std::size_t Index) const;
  // Components exist, register and the actor learns its place; then FinishSpawning unless
  // deferred.
  void PostSpawnInitialize(const FTransform* SpawnTransform, AActor* InOwner, AActor* InInstigator,
                           bool bRemoteOwned, bool bNoFail, bool bDeferConstruction);
  void PostActorConstruction();
  void LifeSpanExpired();
  void UnregisterActorTickFunctions();
  void NotifyRoleChanged();

  TWeakObjectPtr<AActor> Owner;
  TWeakObjectPtr<AActor> Instigator;
  ENetRole Role = ROLE_Authority;
  ENetRole RemoteRole = ROLE_None;
  TArray<TObjectPtr<UActorComponent>> OwnedComponents;
  TArray<TObjectPtr<UActorComponent>> InstanceComponents;
  FTimerHandle TimerHandle_LifeSpanExpired;
  // The root's own transform from its class, which the spawn transform is applied over.
  TOptional<FTransform> RootTemplateTransform;
  EActorBeginPlayState ActorHasBegunPlay = EActorBeginPlayState::HasNotBegunPlay;
  bool bActorIsBeingDestroyed = false;
  bool bActorInitialized = false;
  bool bHasFinishedSpawning = false;
  bool bHasRegisteredAllComponents = false;
  bool bActorWantsDestroyDuringBeginPlay = false;
  bool bDeferBeginPlayUntilNetInit = false;
  bool bNetStartup = false;
  bool bForceNetAddressable = false;
};
