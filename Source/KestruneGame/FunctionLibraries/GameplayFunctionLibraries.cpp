// The gameplay libraries scripts call: math, counters, classes, components, actors, players.

#include <bit>
#include <cmath>
#include <limits>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Math/Matrix.h"
#include "Framework/GameStateBase.h"
#include "World/LocalPlayer.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "Input/InputComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
// Callable gives a script node that runs when execution reaches it; Pure adds the bit for a node
// without execution pins, which suits functions that only read.
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

// The common gate for objects handed in by scripts. Null and invalid objects fail at once; an
// actor must also not be in the middle of its destruction, while any other object needs only to be
// valid. Callers rely on the null case and pass cast results straight in.
bool IsLive(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Actor = Cast<AActor>(Object);
  return !Actor || !Actor->IsActorBeingDestroyed();
}

// Null for an invalid context, and possibly for an object that belongs to no world, so callers
// check the result before using it.
UWorld* WorldOf(const UObject* WorldContextObject) {
  return IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
}
}  // namespace

// Each string is the name reflection knows the enumerator by, so a pair must stay together when
// entries are added or moved.
QD_IMPLEMENT_ENUM(EQD_Axis, KestruneGame) {
  E.Value("None", int64(EQD_Axis::None));
  E.Value("X", int64(EQD_Axis::X));
  E.Value("Y", int64(EQD_Axis::Y));
  E.Value("Z", int64(EQD_Axis::Z));
}
QD_IMPLEMENT_STRUCT(FQD_Counter, KestruneGame) { R.Property("Counter", &FQD_Counter::Counter, CPF_BlueprintVisible); }

QD_IMPLEMENT_CLASS(UQD_MathFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_MathFunctionLibrary;
  // The parameter names follow the order of the C++ signature, out parameters included; a change
  // to the signature has to be carried over here.
  R.Function("BuildCameraBasis", &L::BuildCameraBasis, Callable, {"Rotation", "OutForward", "OutRight", "OutUp"});
  R.Function("GetScaledAxis", &L::GetScaledAxis, Pure, {"Rotation", "InAxis"});
  R.Function("Min3", &L::Min3, Pure, {"A", "B", "C"});
  R.Function("MinFloat", &L::MinFloat, Pure);
  R.Function("MinInt", &L::MinInt, Pure);
  R.Function("RoundUpToPowerOfTwo", &L::RoundUpToPowerOfTwo, Pure, {"Value"});
}
QD_IMPLEMENT_CLASS(UQD_CounterFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // Changes the caller's counter through the reference and returns the new value, so a counter at
  // 4 becomes 5 and 5 is returned. As a pure node it could be evaluated once per consumer and
  // count several times.
  R.Function("IncAndGet", &UQD_CounterFunctionLibrary::IncAndGet, Callable, {"Counter"});
}
QD_IMPLEMENT_CLASS(UQD_ClassFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("LoadClass_Synchronous_DoNotOveruseThis", &UQD_ClassFunctionLibrary::LoadClass_Synchronous_DoNotOveruseThis,
             Callable, {"Class"});
}
QD_IMPLEMENT_CLASS(UQD_ComponentFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("GetExpected", &UQD_ComponentFunctionLibrary::GetExpected, Callable,
             {"ComponentClass", "Actor", "bEnsureIfNotFound"});
  R.Function("RegisterComponent", &UQD_ComponentFunctionLibrary::RegisterComponent, Callable, {"Component"});
}
QD_IMPLEMENT_CLASS(UKestruneActorFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UKestruneActorFunctionLibrary;
  R.Function("DelayedDestroyActor", &L::DelayedDestroyActor, Callable, {"Actor", "Delay"});
  R.Function("IsBeingDelayedDestroyed", &L::IsBeingDelayedDestroyed, Pure, {"Actor"});
  R.Function("GetCapsuleBoundingBox", &L::GetCapsuleBoundingBox, Pure, {"Actor"});
  R.Function("GetVisibleBoundingBox", &L::GetVisibleBoundingBox, Pure, {"Actor", "ComponentClass"});
  R.Function("GetInputComponent", &L::GetInputComponent, Pure, {"Actor"});
  R.Function("GetEnhancedInputComponent", &L::GetEnhancedInputComponent, Pure, {"Actor"});
}
QD_IMPLEMENT_CLASS(UKestrunePlayerFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UKestrunePlayerFunctionLibrary;
  R.Function("GetAllValidPlayerStates", &L::GetAllValidPlayerStates, Pure, {"WorldContextObject"});
  R.Function("GetAllPlayerControllers", &L::GetAllPlayerControllers, Pure, {"WorldContextObject"});
  R.Function("GetLocalPlayerController", &L::GetLocalPlayerController, Pure, {"WorldContextObject"});
  R.Function("GetLocalPlayer", &L::GetLocalPlayer, Pure, {"PlayerController"});
  // Callable although it changes nothing: a pure node may be evaluated anew for each consumer, and
  // each evaluation could pick another player.
  R.Function("GetRandomPlayer", &L::GetRandomPlayer, Callable, {"WorldContextObject"});
  R.Function("GetKestrunePlayerController", &L::GetKestrunePlayerController, Pure, {"Pawn"});
  R.Function("ToggleShowMouseCursor", &L::ToggleShowMouseCursor, Callable, {"PlayerController", "NewShow"});
}
QD_IMPLEMENT_CLASS(UKestrunePawnFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("GetAllPlayerPawns", &UKestrunePawnFunctionLibrary::GetAllPlayerPawns, Pure, {"WorldContextObject"});
  R.Function("GetLocalPlayerPawn", &UKestrunePawnFunctionLibrary::GetLocalPlayerPawn, Pure, {"WorldContextObject"});
}

// ---- Math ----

void UQD_MathFunctionLibrary::BuildCameraBasis(const FRotator& Rotation, FVector& OutForward, FVector& OutRight,
                                               FVector& OutUp) {
  const FRotationMatrix Matrix(Rotation);
  auto Normalised = [](const FVector& V) {
    const double SizeSquared = V.SizeSquared();
    // The limit applies to the squared length, so axes shorter than 0.0001 become the zero vector
    // instead of being divided by almost nothing.
    return SizeSquared < 1e-8 ? FVector::ZeroVector : V / std::sqrt(SizeSquared);
  };
  OutForward = Normalised(Matrix.GetScaledAxis(EAxis::X));
  OutRight = Normalised(Matrix.GetScaledAxis(EAxis::Y));
  OutUp = Normalised(Matrix.GetScaledAxis(EAxis::Z));
}

// Gives the axis with each component made positive, so it tells how far the axis reaches along X,
// Y and Z but not which way. With a yaw of 180 the X axis is about (-1, 0, 0) and the result about
// (1, 0, 0).
FVector UQD_MathFunctionLibrary::GetScaledAxis(const FRotator& Rotation, EQD_Axis InAxis) {
  EAxis::Type Axis = EAxis::None;
  switch (InAxis) {
    case EQD_Axis::X: Axis = EAxis::X; break;
    case EQD_Axis::Y: Axis = EAxis::Y; break;
    case EQD_Axis::Z: Axis = EAxis::Z; break;
    // Returns before the matrix is built, since there is no axis to read from it.
    case EQD_Axis::None: return FVector::ZeroVector;
  }
  const FVector V = FRotationMatrix(Rotation).GetScaledAxis(Axis);
  return FVector(std::abs(V.X), std::abs(V.Y), std::abs(V.Z));
}

float UQD_MathFunctionLibrary::Min3(float A, float B, float C) { return FMath::Min3(A, B, C); }
// lowest() is the most negative float; min() would be the smallest positive normal one.
float UQD_MathFunctionLibrary::MinFloat() { return std::numeric_limits<float>::lowest(); }
// This is -2147483647, one above the lowest int32, so its negation still fits the type.
int32 UQD_MathFunctionLibrary::MinInt() { return -std::numeric_limits<int32>::max(); }

// Powers of two come back unchanged: 5 gives 8, 8 gives 8, and both 0 and 1 give 1.
uint32 UQD_MathFunctionLibrary::RoundUpToPowerOfTwo(uint32 Value) {
  if (Value <= 1) return 1;
  // Above 2^31 the next power would be 2^32, which a uint32 cannot hold and for which
  // std::bit_ceil is undefined. The 0 is never a valid result otherwise, so callers can test for
  // it.
  if (Value > (1u << 31)) return 0;
  return std::bit_ceil(Value);
}

// ---- Counters and classes ----

int32 UQD_CounterFunctionLibrary::IncAndGet(FQD_Counter& Counter) { return ++Counter.Counter; }

UClass* UQD_ClassFunctionLibrary::LoadClass_Synchronous_DoNotOveruseThis(const TSoftClassPtr<UObject>& Class) {
  if (Class.IsNull()) return nullptr;
  // A class already in memory is returned without a load; only otherwise does the call block the
  // calling thread until loading ends.
  if (UClass* Loaded = Class.Get()) return Loaded;
  return Class.LoadSynchronous();
}

// ---- Components ----

UActorComponent* UQD_ComponentFunctionLibrary::GetExpected(UClass* ComponentClass, AActor* Actor,
                                                           bool bEnsureIfNotFound) {
  // An actor that is not live or a null class skips the search and counts as not found, so these
  // cases are logged as well.
  UActorComponent* Found = IsLive(Actor) && ComponentClass ? Actor->FindComponentByClass(ComponentClass) : nullptr;
  if (Found) return Found;
  const FString Message = FString::Printf("Component of class '%s' was not found on actor '%s' (of class '%s')",
                                          ComponentClass ? ComponentClass->GetName().c_str() : "None",
                                          Actor ? Actor->GetName().c_str() : "None",
                                          Actor ? Actor->GetClass()->GetName().c_str() : "None");
  // The flag picks only the severity of the log entry, Error or Warning; the function returns null
  // either way.
  if (bEnsureIfNotFound) {
    UE_LOG(LogKestrune, Error, "%s", Message.c_str());
  } else {
    UE_LOG(LogKestrune, Warning, "%s", Message.c_str());
  }
  return nullptr;
}

void UQD_ComponentFunctionLibrary::RegisterComponent(UActorComponent* Component) {
  // Registering is skipped for a component that is already registered, so repeated calls do no
  // harm.
  if (IsValid(Component) && !Component->IsRegistered()) Component->RegisterComponent();
}

// ---- Actors ----

void UKestruneActorFunctionLibrary::DelayedDestroyActor(AActor* Actor, float Delay) {
  // An actor already being destroyed is left alone, so its running destruction gets no new timer.
  if (!IsLive(Actor)) return;
  // Collision and visibility go first, so during the delay the actor still exists but can be
  // neither seen nor touched in game.
  if (Actor->GetActorEnableCollision()) Actor->SetActorEnableCollision(false);
  Actor->SetActorHiddenInGame(true);
  // A life span of 0 means "never": the shortest timer destroys the actor on the next tick.
  constexpr float NextTick = 0.001f;
  // A delay of 2.5 is used as it is; 0 and negative delays become 0.001.
  Actor->SetLifeSpan(Delay > 0.f ? Delay : NextTick);
}

bool UKestruneActorFunctionLibrary::IsBeingDelayedDestroyed(const AActor* Actor) {
  // The threshold lies below the 0.001 used for immediate destruction, so that case is reported
  // too. Only the life span is looked at, so one set by other code also gives true.
  return IsLive(Actor) && Actor->GetLifeSpan() > 0.0001f;
}

FBox UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(const AActor* Actor) {
  const UCapsuleComponent* Capsule = IsLive(Actor) ? Actor->FindComponentByClass<UCapsuleComponent>() : nullptr;
  // A default box, with IsValid unset, stands for "no capsule"; callers should test that before
  // using its corners.
  return Capsule ? QD::Physics::CalcBounds(Capsule) : FBox();
}

FBox UKestruneActorFunctionLibrary::GetVisibleBoundingBox(const AActor* Actor, UClass* ComponentClass) {
  FBox Result;
  if (!IsLive(Actor)) return Result;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (!IsValid(Component)) return;
    // Without a class every primitive component is considered; with one, only components of that
    // class or its subclasses.
    if (ComponentClass ? !Component->IsA(ComponentClass) : !Component->IsA(UPrimitiveComponent::StaticClass())) return;
    const auto* Primitive = Cast<UPrimitiveComponent>(Component);
    // Needed because the caller's class may match components that are not primitives and so have
    // no bounds.
    if (!Primitive) return;
    const auto* StaticMesh = Cast<UStaticMeshComponent>(Primitive);
    const auto* SkeletalMesh = Cast<USkeletalMeshComponent>(Primitive);
    // Primitives that are neither static nor skeletal mesh components, such as collision shapes,
    // drop out here, as do mesh components with no mesh assigned. The box therefore covers only
    // what is drawn.
    const bool bHasMesh = (StaticMesh && StaticMesh->GetStaticMesh()) || (SkeletalMesh && SkeletalMesh->GetSkeletalMeshAsset());
    if (!bHasMesh || !Primitive->IsVisible()) return;
    const FBox Bounds = StaticMesh ? StaticMesh->CalcBounds() : QD::Physics::CalcBounds(Primitive);
    // Empty bounds are not merged, and if nothing qualifies the result stays an invalid box.
    if (Bounds.IsValid) Result += Bounds;
  });
  return Result;
}

// Answers for pawns only: for any other actor the cast gives null, IsLive rejects it and the
// result is null.
UInputComponent* UKestruneActorFunctionLibrary::GetInputComponent(const AActor* Actor) {
  const auto* Pawn = Cast<APawn>(Actor);
  return IsLive(Pawn) ? Pawn->InputComponent.Get() : nullptr;
}

UEnhancedInputComponent* UKestruneActorFunctionLibrary::GetEnhancedInputComponent(const AActor* Actor) {
  return Cast<UEnhancedInputComponent>(GetInputComponent(Actor));
}

// ---- Players and pawns ----

TArray<APlayerState*> UKestrunePlayerFunctionLibrary::GetAllValidPlayerStates(const UObject* WorldContextObject) {
  TArray<APlayerState*> Result;
  const UWorld* World = WorldOf(WorldContextObject);
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  if (!GameState) return Result;
  for (APlayerState* PlayerState : GameState->PlayerArray) {
    // The player array can hold entries that are null or on their way out; they are filtered here
    // so that the functions building on this list need not repeat the test.
    if (IsLive(PlayerState)) Result.push_back(PlayerState);
  }
  return Result;
}

TArray<APlayerController*> UKestrunePlayerFunctionLibrary::GetAllPlayerControllers(const UObject* WorldContextObject) {
  TArray<APlayerController*> Result;
  for (APlayerState* PlayerState : GetAllValidPlayerStates(WorldContextObject)) {
    // A player state without a live controller in this world is skipped, so on a network client
    // the list can be shorter than the list of player states.
    if (APlayerController* Controller = PlayerState->GetPlayerController(); IsLive(Controller)) {
      Result.push_back(Controller);
    }
  }
  return Result;
}

APlayerController* UKestrunePlayerFunctionLibrary::GetLocalPlayerController(const UObject* WorldContextObject) {
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    // The first live controller the iterator reaches wins; later ones are not looked at.
    if (IsLive(*It)) return *It;
  }
  return nullptr;
}

ULocalPlayer* UKestrunePlayerFunctionLibrary::GetLocalPlayer(const APlayerController* PlayerController) {
  return IsLive(PlayerController) ? PlayerController->GetLocalPlayer() : nullptr;
}

AKestrunePlayerController* UKestrunePlayerFunctionLibrary::GetRandomPlayer(const UObject* WorldContextObject) {
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return nullptr;
  TArray<APlayerController*> Controllers;
  for (TActorIterator<APlayerController> It(World); It; ++It) Controllers.push_back(*It);
  if (Controllers.empty()) return nullptr;
  // RandRange includes both ends, hence the -1: with three controllers the index is 0, 1 or 2. The
  // empty check above keeps the range from becoming 0 to -1.
  const int32 Index = FMath::RandRange(0, static_cast<int32>(Controllers.size()) - 1);
  // The pick is made before the cast, so drawing a controller of another class returns null rather
  // than drawing again.
  return Cast<AKestrunePlayerController>(Controllers[static_cast<std::size_t>(Index)]);
}

AKestrunePlayerController* UKestrunePlayerFunctionLibrary::GetKestrunePlayerController(const APawn* Pawn) {
  return IsLive(Pawn) ? Cast<AKestrunePlayerController>(Pawn->GetController()) : nullptr;
}

void UKestrunePlayerFunctionLibrary::ToggleShowMouseCursor(APlayerController* PlayerController, bool NewShow) {
  // Controllers of other classes, null and dying ones are ignored without a message.
  if (auto* Game = Cast<AKestrunePlayerController>(PlayerController); IsLive(Game)) Game->ToggleShowMouseCursor(NewShow);
}

TArray<APawn*> UKestrunePawnFunctionLibrary::GetAllPlayerPawns(const UObject* WorldContextObject) {
  TArray<APawn*> Result;
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return Result;
  // The outer loop makes the result follow the order of the player states, and the break allows
  // one pawn per player. A player without a live pawn adds nothing, so indices need not match
  // those of the player state list. The cost is player states times pawns in the world.
  for (APlayerState* PlayerState : UKestrunePlayerFunctionLibrary::GetAllValidPlayerStates(WorldContextObject)) {
    for (TActorIterator<APawn> It(World); It; ++It) {
      if (IsLive(*It) && It->GetPlayerState() == PlayerState) {
        Result.push_back(*It);
        break;
      }
    }
  }
  return Result;
}

APawn* UKestrunePawnFunctionLibrary::GetLocalPlayerPawn(const UObject* WorldContextObject) {
  const APlayerController* Controller = UKestrunePlayerFunctionLibrary::GetLocalPlayerController(WorldContextObject);
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  // The controller may still point at a pawn that is being destroyed; such a pawn is reported as
  // null.
  return IsLive(Pawn) ? Pawn : nullptr;
}
