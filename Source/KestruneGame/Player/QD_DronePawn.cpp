/*
 * Lets a player leave the character and fly a camera drone, either freely or in orbit around a
 * target. InitializeDrone takes the controller, sets up input and moves the view; EjectDrone
 * undoes this and destroys the drone on the next tick. In between, the input handlers either feed
 * the movement component or, while a target is set, change the orbit angles and radius that Tick
 * turns into a position. The movement component holds its own moves inside the fly radius around
 * the original pawn, whereas following sets the actor location directly and does not pass through
 * that limit.
 */
#include "KestruneGame/Player/QD_DronePawn.h"

#include <algorithm>
#include <cmath>

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Components/QD_CinematicSequenceComponent.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "Core/Math/MathUtility.h"
#include "Core/Math/Transform.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/PlayerController.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputComponent.h"
#include "Input/InputMappingContext.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/Player/QD_DroneMovementComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/SceneComponent.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_DronePawn, KestruneGame) {
  using C = AQD_DronePawn;
  const EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  const EPropertyFlags Visible = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, AxisModifiers, Edit);
  QD_PROPERTY(R, FollowTargetClass, Edit);
  QD_PROPERTY(R, FollowSearchRadius, Edit);
  QD_PROPERTY(R, FollowInterpSpeed, Edit);
  QD_PROPERTY(R, FollowOffset, Edit);
  QD_PROPERTY(R, bFollowOffsetRelativeToTarget, Edit);
  QD_PROPERTY(R, OrbitSpeed, Edit);
  QD_PROPERTY(R, OrbitMinElevation, Edit);
  QD_PROPERTY(R, OrbitMaxElevation, Edit);
  QD_PROPERTY(R, MovementComponent, Visible);
  QD_PROPERTY(R, MeshHiddenInGame, Edit).RepNotify(&C::OnRep_bMeshHiddenInGame);
  QD_PROPERTY(R, CollisionComponent, Visible);
  QD_PROPERTY(R, SkeletalMeshComponent, Visible);
  QD_PROPERTY(R, CinematicSequenceComponent, Visible);
  QD_PROPERTY(R, InputMappingContext, Edit);
  QD_PROPERTY(R, MovementInputAction, Edit);
  QD_PROPERTY(R, LookInputAction, Edit);
  QD_PROPERTY(R, EjectDroneAction, Edit);
  QD_PROPERTY(R, ScrollInputAction, Edit);
  QD_PROPERTY(R, ToggleShowMeshAction, Edit);
  QD_PROPERTY(R, FollowTargetAction, Edit);
  QD_PROPERTY(R, TeleportOwnerToDroneAction, Edit);
  QD_PROPERTY(R, BaseTurnRate, Edit);
  // Transient from here on: the original pawn, follow state, binding handles and speed modifier
  // belong to one flight and are not saved.
  QD_PROPERTY(R, OriginalPawn, CPF_Transient);
  QD_PROPERTY(R, CurrentFollowTarget, CPF_Transient);
  QD_PROPERTY(R, OrbitAzimuth, CPF_Transient);
  QD_PROPERTY(R, OrbitElevation, CPF_Transient);
  QD_PROPERTY(R, OrbitRadius, CPF_Transient);
  QD_PROPERTY(R, MovementHandle, CPF_Transient);
  QD_PROPERTY(R, LookHandle, CPF_Transient);
  QD_PROPERTY(R, EjectDroneHandle, CPF_Transient);
  QD_PROPERTY(R, ToggleShowMeshHandle, CPF_Transient);
  QD_PROPERTY(R, ScrollHandle, CPF_Transient);
  QD_PROPERTY(R, FollowTargetHandle, CPF_Transient);
  QD_PROPERTY(R, TeleportOwnerToDroneHandle, CPF_Transient);
  QD_PROPERTY(R, GlobalSpeedModifier, CPF_Transient);

  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure | FUNC_Const;
  QD_FUNCTION(R, InitializeDrone, Callable, {"InOriginalPawn", "InPlayerController"});
  QD_FUNCTION(R, EjectDrone, Callable);
  QD_FUNCTION(R, DestroyDrone, Callable);
  QD_FUNCTION(R, Move, Callable, {"Value"});
  QD_FUNCTION(R, Look, Callable, {"Value"});
  QD_FUNCTION(R, Scroll, Callable, {"Value"});
  QD_FUNCTION(R, ToggleFollowTarget, Callable);
  QD_FUNCTION(R, TeleportOwnerToDrone, Callable);
  QD_FUNCTION(R, GetFollowTarget, Pure);
  QD_FUNCTION(R, IsFollowingTarget, Pure);
  QD_FUNCTION(R, OnRep_bMeshHiddenInGame, Callable);
}

QD_IMPLEMENT_CLASS(UQD_DroneMovementComponent, KestruneGame) {
  QD_PROPERTY(R, FlyRadius, CPF_Edit | CPF_BlueprintVisible);
}

AQD_DronePawn::AQD_DronePawn() {
  bReplicates = false;
  bCanBeDamaged = false;
  bActorEnableCollision = false;
  PrimaryActorTick.bCanEverTick = true;
  // Ticking follows a target; free flight needs none.
  PrimaryActorTick.bStartWithTickEnabled = false;

  // The sphere is created first because it is the root: the mesh attaches to it and the movement
  // component moves it, so the whole drone follows. With collision off it serves as a transform,
  // not as an obstacle.
  CollisionComponent = CreateDefaultSubobject<USphereComponent>(FName("SphereComponent"));
  CollisionComponent->SetSphereRadius(35.f);
  CollisionComponent->SetCollisionProfile(FName("NoCollision"));
  CollisionComponent->SetCollisionProfileName(FName("NoCollision"));
  CollisionComponent->SetCanEverAffectNavigation(false);
  SetRootComponent(CollisionComponent.Get());

  SkeletalMeshComponent = CreateDefaultSubobject<USkeletalMeshComponent>(FName("SkeletalMesh"));
  SkeletalMeshComponent->SetupAttachment(CollisionComponent.Get());
  SkeletalMeshComponent->SetHiddenInGame(true);
  SkeletalMeshComponent->SetOwnerNoSee(true);

  MovementComponent = CreateDefaultSubobject<UQD_DroneMovementComponent>(FName("MovementComponent"));
  MovementComponent->SetUpdatedComponent(CollisionComponent.Get());
  // Holds until the first scroll in free flight, which recomputes MaxSpeed from
  // GlobalSpeedModifier.
  MovementComponent->MaxSpeed = 10000.f;

  CinematicSequenceComponent = CreateDefaultSubobject<UQD_CinematicSequenceComponent>(FName("CinematicSequenceComponent"));
}

UPawnMovementComponent* AQD_DronePawn::GetMovementComponent() const { return MovementComponent.Get(); }

AActor* AQD_DronePawn::GetFollowTarget() const { return CurrentFollowTarget.Get(); }

// IsValid also rejects a target that is being destroyed, so input returns to free flight even
// before Tick clears the reference.
bool AQD_DronePawn::IsFollowingTarget() const { return IsValid(CurrentFollowTarget.Get()); }

// ---- Initialisation and ejection ----

void AQD_DronePawn::PossessedBy(AActor* NewController) {
  // Read before it is overwritten, so that ReceivePossessed fires only when the controller really
  // changes and not when the drone is initialised again with the same one.
  AActor* OldController = Controller.Get();
  Controller = NewController;
  SetOwner(NewController);
  if (OldController != NewController) ReceivePossessed(NewController);
}

// The order matters: restarting the pawn leads to SetupPlayerInputComponent, which finds the local
// player through GetController, so possession has to come first. OriginalPawn is the centre of the
// fly radius and the pawn that ejecting and teleporting act on.
void AQD_DronePawn::InitializeDrone(APawn* InOriginalPawn, APlayerController* InPlayerController) {
  OriginalPawn = InOriginalPawn;
  PossessedBy(InPlayerController);
  PawnClientRestart();
  if (IsValid(InPlayerController) && IsValid(InPlayerController->PlayerCameraManager.Get())) {
    InPlayerController->PlayerCameraManager->SetViewTarget(this);
  }
}

void AQD_DronePawn::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {
  Super::SetupPlayerInputComponent(PlayerInputComponent);
  auto* PC = Cast<APlayerController>(GetController());
  ULocalPlayer* LocalPlayer = IsValid(PC) ? PC->GetLocalPlayer() : nullptr;
  auto* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(LocalPlayer);
  auto* Input = Cast<UEnhancedInputComponent>(PlayerInputComponent);
  // Without a local player, the enhanced input subsystem or an enhanced input component, nothing
  // is bound and the component is not pushed, so there is nothing to release later.
  if (!IsValid(LocalPlayer) || !Subsystem || !Input) return;

  // A second initialisation binds afresh rather than twice.
  RemoveActionBindings(Input);
  // An unset action yields handle 0, which RemoveActionBindings reads as "not bound".
  auto Bind = [Input, this](const UInputAction* Action, ETriggerEvent Event, auto Handler) -> uint32 {
    return Action ? Input->BindAction(Action, Event, this, Handler) : 0;
  };
  // Triggered repeats while the input is held, which suits continuous steering. The actions
  // further down use Started, once per press; otherwise holding a toggle key would flip it every
  // frame.
  MovementHandle = Bind(MovementInputAction.Get(), ETriggerEvent::Triggered, &AQD_DronePawn::Move);
  LookHandle = Bind(LookInputAction.Get(), ETriggerEvent::Triggered, &AQD_DronePawn::Look);
  ScrollHandle = Bind(ScrollInputAction.Get(), ETriggerEvent::Triggered, &AQD_DronePawn::Scroll);
  EjectDroneHandle = Bind(EjectDroneAction.Get(), ETriggerEvent::Started, &AQD_DronePawn::EjectDrone);
  ToggleShowMeshHandle = Bind(ToggleShowMeshAction.Get(), ETriggerEvent::Started, &AQD_DronePawn::ToggleShowMesh);
  FollowTargetHandle = Bind(FollowTargetAction.Get(), ETriggerEvent::Started, &AQD_DronePawn::ToggleFollowTarget);
  TeleportOwnerToDroneHandle =
      Bind(TeleportOwnerToDroneAction.Get(), ETriggerEvent::Started, &AQD_DronePawn::TeleportOwnerToDrone);

  FModifyContextOptions Options;
  // Keys already down are ignored until released, so the press that launched the drone cannot also
  // trigger one of its actions. ReleaseInput sets the same option for the way back to the
  // character.
  Options.bIgnoreAllPressedKeysUntilRelease = true;
  Subsystem->AddMappingContext(InputMappingContext.Get(), 5, Options);
  PC->PushInputComponent(Input);
}

void AQD_DronePawn::RemoveActionBindings(UEnhancedInputComponent* Input) {
  for (uint32* Handle : {&MovementHandle, &LookHandle, &EjectDroneHandle, &ToggleShowMeshHandle, &ScrollHandle,
                         &FollowTargetHandle, &TeleportOwnerToDroneHandle}) {
    // Handles are cleared even when Input is null, so a stale number is never used later against
    // another component.
    if (*Handle != 0 && Input) Input->RemoveBindingByHandle(*Handle);
    *Handle = 0;
  }
}

// Following stops first so that Tick no longer moves the drone. Destruction waits for the next
// tick because this method is itself an input handler, and the drone and its input component
// should outlive the callback that is running.
void AQD_DronePawn::EjectDrone() {
  auto* PC = Cast<APlayerController>(GetController());
  StopFollowing();
  ReleaseInput(PC);
  // InitializeDrone pointed the camera at the drone; the character resets it here while the drone
  // still exists.
  if (auto* Character = Cast<AQD_CharacterBase>(OriginalPawn.Get()); IsValid(Character)) Character->ResetCamera(false);
  if (IsValid(PC)) {
    if (UWorld* World = GetWorld()) World->GetTimerManager().SetTimerForNextTick(this, &AQD_DronePawn::DestroyDrone);
  }
}

// Shared by EjectDrone and EndPlay. The bindings go even without a valid controller; popping the
// component and removing the mapping context need one.
void AQD_DronePawn::ReleaseInput(APlayerController* PC) {
  RemoveActionBindings(Cast<UEnhancedInputComponent>(InputComponent.Get()));
  if (!IsValid(PC)) return;
  PC->PopInputComponent(InputComponent.Get());
  if (auto* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(PC->GetLocalPlayer())) {
    FModifyContextOptions Options;
    Options.bIgnoreAllPressedKeysUntilRelease = true;
    Subsystem->RemoveMappingContext(InputMappingContext.Get(), Options);
  }
}

void AQD_DronePawn::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // A drone destroyed without ejecting would leave its mapping context claiming the
  // character's keys.
  auto* PC = Cast<APlayerController>(GetController());
  // Presence on the input stack shows that the input is still held. After a normal eject the
  // component has been popped, so the release is not done a second time.
  if (IsValid(PC) && PC->IsInputComponentInStack(InputComponent.Get())) ReleaseInput(PC);
  Super::EndPlay(EndPlayReason);
}

void AQD_DronePawn::DestroyDrone() { Destroy(); }

// ---- Flying ----

void AQD_DronePawn::Look(const FInputActionValue& Value) {
  if (CinematicSequenceComponent && CinematicSequenceComponent->IsPlaying()) return;
  if (!IsValid(GetMovementComponent())) return;
  const UWorld* World = GetWorld();
  // Scaling by frame time makes turning independent of frame rate: a BaseTurnRate of 45 with full
  // deflection over a 0.02 second frame gives 0.9. Without a world the rate is 0.
  const double Rate = BaseTurnRate * (World ? World->GetDeltaSeconds() : 0.0) * CustomTimeDilation;
  const FVector2D Axis = Value.GetAxis2D();
  AddControllerYawInput(float(Axis.X * Rate));
  AddControllerPitchInput(float(Axis.Y * Rate));
  SetActorRotation(GetControlRotation());
}

void AQD_DronePawn::Move(const FInputActionValue& Value) {
  if (CinematicSequenceComponent && CinematicSequenceComponent->IsPlaying()) return;
  const FVector Axis = Value.GetAxis3D();
  if (IsFollowingTarget()) {
    const UWorld* World = GetWorld();
    const float DeltaSeconds = World ? World->GetDeltaSeconds() : 0.f;
    // While following, input moves the drone around its target instead of flying it: an OrbitSpeed
    // of 90 with Axis.Y at 1 for half a second lowers the azimuth by 45 degrees. The azimuth needs
    // no wrapping because Tick only feeds it to sine and cosine.
    OrbitAzimuth -= OrbitSpeed * float(Axis.Y) * DeltaSeconds;
    // std::clamp requires OrbitMinElevation not to exceed OrbitMaxElevation; with the bounds
    // swapped the behaviour is undefined.
    OrbitElevation = std::clamp(OrbitElevation + OrbitSpeed * float(Axis.X) * DeltaSeconds, OrbitMinElevation,
                                OrbitMaxElevation);
    return;
  }
  if (!IsValid(GetMovementComponent())) return;
  // The axes come from the full control rotation, pitch included, so flying forward while looking
  // up also climbs.
  const FRotator Rotation = GetControlRotation();
  AddMovementInput(Rotation.RotateVector(FVector(1, 0, 0)), float(Axis.X * GlobalSpeedModifier * AxisModifiers.X));
  AddMovementInput(Rotation.RotateVector(FVector(0, 1, 0)), float(Axis.Y * GlobalSpeedModifier * AxisModifiers.Y));
  AddMovementInput(Rotation.RotateVector(FVector(0, 0, 1)), float(Axis.Z * GlobalSpeedModifier * AxisModifiers.Z));
}

void AQD_DronePawn::Scroll(const FInputActionValue& Value) {
  const float V = Value.GetFloat();
  if (IsFollowingTarget()) {
    // Each scroll unit changes the distance by 50, and a positive one moves closer. The floor of
    // 50 keeps the drone off the target's centre: radius 120 with V at 2 would give 20 and becomes
    // 50.
    OrbitRadius = std::max(OrbitRadius - V * 50.f, 50.f);
    return;
  }
  UQD_DroneMovementComponent* Movement = MovementComponent.Get();
  if (!IsValid(Movement)) return;
  // One scroll unit changes the modifier by 0.1, and the floor of 0.1 keeps it from reaching zero
  // or reversing the controls. Move uses the same value to scale its input.
  GlobalSpeedModifier = std::max(V * 0.1f + GlobalSpeedModifier, 0.1f);
  // A modifier of 1.0 gives 1100, while 0.4 would give 440 and is raised to 500. Below about 0.45
  // only the input scale in Move still falls.
  Movement->MaxSpeed = std::max(GlobalSpeedModifier * 1100.f, 500.f);
}

// ---- Following ----

void AQD_DronePawn::StopFollowing() {
  // The orbit radius and angles keep their old values, since the next ToggleFollowTarget that
  // finds a target sets them afresh.
  CurrentFollowTarget = nullptr;
  SetActorTickEnabled(false);
}

// Ends a running follow, or else searches for the nearest actor of FollowTargetClass. If the class
// is unset or nothing is in range, the drone stays in free flight.
void AQD_DronePawn::ToggleFollowTarget() {
  if (IsFollowingTarget()) {
    StopFollowing();
    return;
  }
  UClass* TargetClass = FollowTargetClass.Get();
  UWorld* World = GetWorld();
  if (!TargetClass || !TargetClass->IsChildOf(AActor::StaticClass()) || !World) return;

  const float SearchCVar = KestruneConsoleVariables::CVarDrone_Follow_SearchRadius.GetValueOnGameThread();
  // A negative console value means the drone's own radius applies. Zero does override and finds
  // nothing, because no squared distance is below 0.
  const double Radius = SearchCVar >= 0.f ? SearchCVar : FollowSearchRadius;
  const FVector Here = GetActorLocation();
  AActor* Nearest = nullptr;
  // Starts as the squared search radius and shrinks with each hit. With a radius of 1000, a
  // candidate at 600 lowers the limit from 1000000 to 360000, and one at exactly 1000 is out of
  // range.
  double NearestDistSq = Radius * Radius;
  for (TActorIterator<AActor> It(World, TargetClass); It; ++It) {
    AActor* Candidate = *It;
    // The drone must skip itself: at distance 0 it would win whenever the target class also covers
    // drones.
    if (Candidate == this || !IsValid(Candidate)) continue;
    const double DistSq = FVector::DistSquared(Here, Candidate->GetActorLocation());
    // Strictly nearer only, so the first found wins a tie.
    if (DistSq < NearestDistSq) {
      NearestDistSq = DistSq;
      Nearest = Candidate;
    }
  }
  if (!Nearest) return;

  CurrentFollowTarget = Nearest;
  // Only a finite value overrides: an infinite one would put the drone nowhere.
  auto Pick = [](float CVarValue, double Own) { return std::isfinite(CVarValue) ? double(CVarValue) : Own; };
  const FVector Offset(Pick(KestruneConsoleVariables::CVarDrone_Follow_OffsetX.GetValueOnGameThread(), FollowOffset.X),
                       Pick(KestruneConsoleVariables::CVarDrone_Follow_OffsetY.GetValueOnGameThread(), FollowOffset.Y),
                       Pick(KestruneConsoleVariables::CVarDrone_Follow_OffsetZ.GetValueOnGameThread(), FollowOffset.Z));
  // Turns the offset into radius, elevation and azimuth so that Move and Scroll can change each
  // separately. An offset of (-300, 0, 400) gives radius 500, elevation about 53.1 and azimuth 180
  // degrees, and Tick computes the same offset back from them.
  const double Length = Offset.Size();
  if (Length >= 0.0001) {
    OrbitRadius = float(Length);
    OrbitElevation = float(FMath::RadiansToDegrees(std::asin(std::clamp(Offset.Z / Length, -1.0, 1.0))));
    OrbitAzimuth = float(FMath::RadiansToDegrees(std::atan2(Offset.Y, Offset.X)));
  } else {
    // An offset of almost no length has no direction and would divide by zero above, so the orbit
    // starts level, 300 units along the X axis.
    OrbitRadius = 300.f;
    OrbitElevation = 0.f;
    OrbitAzimuth = 0.f;
  }
  SetActorTickEnabled(true);
}

void AQD_DronePawn::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  AActor* Target = CurrentFollowTarget.Get();
  // When the target disappears the drone stays where it is and returns to free flight.
  if (!IsValid(Target)) {
    StopFollowing();
    return;
  }
  const double E = FMath::DegreesToRadians(double(OrbitElevation));
  const double A = FMath::DegreesToRadians(double(OrbitAzimuth));
  const double R = OrbitRadius;
  const FVector Offset(std::cos(E) * std::cos(A) * R, std::cos(E) * std::sin(A) * R, std::sin(E) * R);

  const int32 RelativeCVar = KestruneConsoleVariables::CVarDrone_Follow_OffsetRelativeToTarget.GetValueOnGameThread();
  // A negative console value leaves the choice to the drone, 0 forces world axes and a positive
  // value forces the target's axes.
  const bool bRelative = RelativeCVar < 0 ? bFollowOffsetRelativeToTarget : RelativeCVar > 0;
  const USceneComponent* TargetRoot = Target->GetRootComponent();
  const FVector TargetLocation = TargetRoot ? TargetRoot->GetComponentLocation() : FVector::ZeroVector;
  const FQuat TargetRotation = TargetRoot ? TargetRoot->GetComponentQuat() : FQuat::Identity;
  // With a relative offset the drone swings round as the target turns; otherwise it keeps to the
  // same world side of it.
  const FVector Goal = TargetLocation + (bRelative ? TargetRotation.RotateVector(Offset) : Offset);

  const float SpeedCVar = KestruneConsoleVariables::CVarDrone_Follow_InterpSpeed.GetValueOnGameThread();
  // As with the search radius, only a negative console value falls back to the drone's own. A
  // speed of 0 makes VInterpTo jump straight to the goal instead of easing towards it.
  const double Speed = SpeedCVar >= 0.f ? SpeedCVar : FollowInterpSpeed;
  // Only the location is set, so Look can still turn the view while the drone follows.
  SetActorLocation(FMath::VInterpTo(GetActorLocation(), Goal, DeltaSeconds, Speed));
}

// ---- Teleport and mesh ----

void AQD_DronePawn::TeleportOwnerToDrone() {
  APawn* Character = OriginalPawn.Get();
  if (!KestruneConsoleVariables::CVarDrone_CanTeleportToDrone.GetValueOnGameThread() || !IsValid(Character)) return;
  // Puts the character upright 150 units above the drone: a drone at height 200 gives 350. The
  // centre of the fly radius moves along with the character.
  Character->SetActorTransform(FTransform(FRotator::ZeroRotator, GetActorLocation() + FVector(0, 0, 150)));
}

void AQD_DronePawn::ToggleShowMesh() {
  if (!HasAuthority()) return;
  MeshHiddenInGame = !MeshHiddenInGame;
  // Applied directly because a local change does not call the replication notify.
  ApplyMeshHidden();
}

void AQD_DronePawn::OnRep_bMeshHiddenInGame() { ApplyMeshHidden(); }

void AQD_DronePawn::ApplyMeshHidden() {
  // The mesh alone: what content attaches to it keeps its own visibility.
  if (USkeletalMeshComponent* Mesh = SkeletalMeshComponent.Get()) Mesh->SetHiddenInGame(MeshHiddenInGame, false);
}

// ---- Fly radius ----

bool UQD_DroneMovementComponent::MoveUpdatedComponentImpl(const FVector& Delta, const FQuat& NewRotation, bool bSweep,
                                                          FHitResult* OutHit, ETeleportType Teleport) {
  FVector Limited = Delta;
  const auto* Drone = Cast<AQD_DronePawn>(GetOwner());
  const APawn* Character = Drone ? Drone->OriginalPawn.Get() : nullptr;
  const USceneComponent* Updated = GetUpdatedComponent();
  // A FlyRadius of 0 or less, an owner that is not a drone or an original pawn that is gone leaves
  // the move unrestricted.
  if (FlyRadius > 0.0 && IsValid(Character) && Updated) {
    const USceneComponent* CharacterRoot = Character->GetRootComponent();
    const FVector Centre = CharacterRoot ? CharacterRoot->GetComponentLocation() : FVector::ZeroVector;
    const FVector Current = Updated->GetComponentLocation();
    const FVector Wanted = Current + Delta;
    if (FVector::DistSquared(Wanted, Centre) > FlyRadius * FlyRadius) {
      // Projects the wanted end point onto the sphere and converts it back to a delta. With radius
      // 1000 and the drone 900 from the centre, a move of 300 straight outwards becomes 100; a
      // sideways move at the surface slides along it. If the character has moved away and the move
      // would still end outside, the drone is brought back onto the sphere.
      Limited = Centre + (Wanted - Centre).GetSafeNormal(1e-8) * FlyRadius - Current;
    }
  }
  return Super::MoveUpdatedComponentImpl(Limited, NewRotation, bSweep, OutHit, Teleport);
}
