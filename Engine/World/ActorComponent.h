#pragma once
// UActorComponent: a part of an actor. Lifecycle: OnComponentCreated -> OnRegister ->
// (activation, InitializeComponent) -> BeginPlay -> TickComponent -> EndPlay ->
// UninitializeComponent -> OnUnregister.

#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"
#include "World/TickFunction.h"

class AActor;
class UActorComponent;
class UWorld;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FActorComponentActivatedSignature, UActorComponent*, Component, bool, bReset);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FActorComponentDeactivateSignature, UActorComponent*, Component);

class UActorComponent : public UObject {
  QD_CLASS(UActorComponent, UObject)

  UActorComponent();
  ~UActorComponent() override;

  FActorComponentTickFunction PrimaryComponentTick;

  // ---- Ownership --------------------------------------------------------------------------
  AActor* GetOwner() const;
  template <class T>
  T* GetOwner() const {
    return Cast<T>(GetOwner());
  }
  UWorld* GetWorld() const override;
  ENetRole GetOwnerRole() const;
  ENetMode GetNetMode() const;
  bool IsNetMode(ENetMode Mode) const { return GetNetMode() == Mode; }
  void PostInitProperties() override;

  // ---- Registration -----------------------------------------------------------------------
  // Registers with the owner's world. A component registered on an actor that is already
  // initialised or playing catches up (activation, InitializeComponent, BeginPlay).
  void RegisterComponent();
  void RegisterComponentWithWorld(UWorld* InWorld);
  void UnregisterComponent();
  bool IsRegistered() const { return bRegistered; }
  bool bAutoRegister = true;
  virtual void OnRegister();
  virtual void OnUnregister();
  // After a native, construction-script or instance component was created for its actor.
  virtual void OnComponentCreated();
  virtual void OnComponentDestroyed(bool bDestroyingHierarchy) {}
  // The owner's local role changed (set, or exchanged with the remote role), so a component
  // that keeps what the role allows need not read it every frame.
  virtual void OnOwnerRoleChanged() {}
  bool HasBeenCreated() const { return bHasBeenCreated; }
  EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;

  // ---- Initialisation and play ------------------------------------------------------------
  bool bWantsInitializeComponent = false;
  virtual void InitializeComponent();
  virtual void UninitializeComponent();
  bool HasBeenInitialized() const { return bHasBeenInitialized; }
  virtual void BeginPlay();
  virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
  bool HasBegunPlay() const { return bHasBegunPlay; }
  virtual void ReceiveBeginPlay() {}
  virtual void ReceiveEndPlay(EEndPlayReason::Type EndPlayReason) {}
  virtual void ReceiveTick(float DeltaSeconds) {}

  // Ends play, uninitialises, unregisters and marks the component garbage.
  virtual void DestroyComponent(bool bPromoteChildren = false);
  bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

  // ---- Ticking ----------------------------------------------------------------------------
  virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);
  void SetComponentTickEnabled(bool bEnabled);
  bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
  void SetComponentTickInterval(float TickInterval);
  float GetComponentTickInterval() const { return PrimaryComponentTick.TickInterval; }
  void SetTickGroup(ETickingGroup NewTickGroup) { PrimaryComponentTick.TickGroup = NewTickGroup; }
  void AddTickPrerequisiteActor(AActor* PrerequisiteActor);
  void AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
  void RemoveTickPrerequisiteActor(AActor* PrerequisiteActor);
  void RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
  // Registers the tick function with the world (the owner's tick runs first when both tick).
  void RegisterComponentTickFunctions(bool bRegister);
  bool bTickInEditor = false;

  // ---- Activation -------------------------------------------------------------------------
  bool bAutoActivate = false;
  virtual void Activate(bool bReset = false);
  virtual void Deactivate();
  void SetActive(bool bNewActive, bool bReset = false);
  void ToggleActive() { SetActive(!IsActive()); }
  bool IsActive() const { return bIsActive; }
  virtual bool ShouldActivate() const { return !bIsActive; }
  virtual void OnRep_IsActive() {}
  FActorComponentActivatedSignature OnComponentActivated;
  FActorComponentDeactivateSignature OnComponentDeactivated;

  // ---- Replication ------------------------------------------------------------------------
  void SetIsReplicated(bool bShouldReplicate);
  bool GetIsReplicated() const { return bReplicates; }
  // For constructors: the class default of replication.
  void SetIsReplicatedByDefault(bool bNewReplicates) { bReplicates = bNewReplicates; }
  bool IsNameStableForNetworking() const override;
  bool IsSupportedForNetworking() const override;
  void SetNetAddressable() { bNetAddressable = true; }

  // ---- Tags -------------------------------------------------------------------------------
  TArray<FName> ComponentTags;
  bool ComponentHasTag(FName Tag) const;

 protected:
  bool bReplicates = false;
  bool bIsActive = false;

 private:
  friend class AActor;

  bool bRegistered = false;
  bool bHasBeenCreated = false;
  bool bHasBeenInitialized = false;
  bool bHasBegunPlay = false;
  bool bIsBeingDestroyed = false;
  bool bNetAddressable = false;
  TWeakObjectPtr<UWorld> WorldPrivate;
};
