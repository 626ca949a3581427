/*
 * Runs spheres in the world that fire once when a player character enters. RequestSearchArea
 * spawns a transient actor, lists it under a new handle and has it register a hint pin and size
 * its sphere. An area leaves the list by resolving or by being cancelled, and each way has its own
 * event. The hint centre depends only on the location, the hint radius and the world seed, so
 * asking again with the same values puts the pin in the same place.
 */
#include "KestruneGame/LostDruvels/QD_SearchAreaSubsystem.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Core/Hash.h"
#include "Core/Math/RandomStream.h"
#include "Framework/Character.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Map/Features/QD_GameMarkerFeatures.h"
#include "Object/Reflection.h"
#include "Physics/OverlapEvents.h"
#include "Physics/ShapeComponent.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_SearchAreaHandle, KestruneGame) { QD_PROPERTY(R, Id, CPF_BlueprintVisible | CPF_BlueprintReadOnly); }

// OnResolved is not registered, so a request rebuilt from its properties needs its callback set
// again.
QD_IMPLEMENT_STRUCT(FQD_SearchAreaRequest, KestruneGame) {
  const EPropertyFlags Saved = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, PreciseLocation, Saved);
  QD_PROPERTY(R, TriggerRadius, Saved);
  QD_PROPERTY(R, HintRadius, Saved);
  QD_PROPERTY(R, HintPinRequest, Saved);
  QD_PROPERTY(R, RevealedPinRequest, Saved);
}

QD_IMPLEMENT_CLASS(UQD_SearchAreaSubsystem, KestruneGame) {
  QD_PROPERTY(R, OnSearchAreaResolved, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnSearchAreaCanceled, CPF_BlueprintAssignable);
  QD_PROPERTY(R, ActiveAreas, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, RequestSearchArea, Callable, {"Request"});
  QD_FUNCTION(R, CancelSearchArea, Callable, {"Handle"});
  QD_FUNCTION(R, IsSearchAreaActive, Callable | FUNC_Const, {"Handle"});
  QD_FUNCTION(R, GetActiveSearchAreaCount, Callable | FUNC_Const);
}

QD_IMPLEMENT_CLASS(AQD_SearchAreaActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, SphereComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, MarkerRegistrar, CPF_BlueprintVisible);
  QD_PROPERTY(R, Subsystem, CPF_Transient);
}

namespace {
// Ids are never reused within a run, across worlds too, so a stale handle can never name a new
// area.
int32 GSearchAreaIdCounter = 0;
}  // namespace

// ---- Subsystem ------------------------------------------------------------------------------

UQD_SearchAreaSubsystem* UQD_SearchAreaSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_SearchAreaSubsystem>() : nullptr;
}

bool UQD_SearchAreaSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return Super::ShouldCreateSubsystem(Outer) && World && !World->IsNetMode(NM_Client);
}

FQD_SearchAreaHandle UQD_SearchAreaSubsystem::RequestSearchArea(FQD_SearchAreaRequest& Request) {
  FQD_SearchAreaHandle Handle;
  // Wraps to 1 rather than overflowing; a run never comes near it.
  GSearchAreaIdCounter = GSearchAreaIdCounter == std::numeric_limits<int32>::max() ? 1 : GSearchAreaIdCounter + 1;
  Handle.Id = GSearchAreaIdCounter;
  UWorld* World = GetWorld();
  // With no world or no spawned actor the caller still gets a new handle, but it is not listed:
  // IsSearchAreaActive gives false for it and cancelling it does nothing.
  if (!World) return Handle;
  FActorSpawnParameters Params;
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  Params.ObjectFlags = RF_Transient;
  const FTransform Transform(FRotator::ZeroRotator, Request.PreciseLocation);
  auto* Area = Cast<AQD_SearchAreaActor>(World->SpawnActor(AQD_SearchAreaActor::StaticClass(), &Transform, Params));
  if (!Area) return Handle;
  // Listed before the sphere is sized: a player already inside fires during initialisation,
  // and must find the area open rather than leave a destroyed actor behind in the list.
  ActiveAreas[Handle] = Area;
  Area->InitializeFromRequest(Request, Handle, this);
  return Handle;
}

bool UQD_SearchAreaSubsystem::CancelSearchArea(FQD_SearchAreaHandle Handle) {
  const auto It = ActiveAreas.find(Handle);
  if (It == ActiveAreas.end()) return false;
  AQD_SearchAreaActor* Area = It->second.Get();
  // Unlisted before the destroy and the broadcast, so a handler that cancels the same handle again
  // gets false and no second event is sent.
  ActiveAreas.erase(It);
  if (IsValid(Area)) Area->Destroy();
  OnSearchAreaCanceled.Broadcast(Handle);
  return true;
}

bool UQD_SearchAreaSubsystem::IsSearchAreaActive(FQD_SearchAreaHandle Handle) const {
  if (Handle.Id == -1 || ActiveAreas.empty()) return false;
  return ActiveAreas.contains(Handle);
}

void UQD_SearchAreaSubsystem::HandleResolvedInternal(int32 Id, AActor* ResolvedBy) {
  FQD_SearchAreaHandle Handle;
  Handle.Id = Id;
  const auto It = ActiveAreas.find(Handle);
  if (It == ActiveAreas.end()) {
    UE_LOG(LogQD_SearchAreaSubsystem, Warning, "UQD_SearchAreaSubsystem::HandleResolvedInternal called with invalid Id %d", Id);
    return;
  }
  // Removed before the broadcast, so a listener that cancels this handle neither destroys the
  // actor in the middle of its overlap callback nor sets off a cancel event.
  ActiveAreas.erase(It);
  OnSearchAreaResolved.Broadcast(Handle, ResolvedBy);
}

// ---- Area actor -----------------------------------------------------------------------------

AQD_SearchAreaActor::AQD_SearchAreaActor() {
  SphereComponent = CreateDefaultSubobject<USphereComponent>("SphereComponent");
  SetRootComponent(SphereComponent.Get());
  SphereComponent->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
  // Has to come before the pawn line, which it would otherwise overwrite. The sphere blocks
  // nothing and overlaps pawns only.
  SphereComponent->SetCollisionResponseToAllChannels(ECR_Ignore);
  SphereComponent->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
  SphereComponent->SetGenerateOverlapEvents(true);
  MarkerRegistrar = CreateDefaultSubobject<UQD_MarkerRegistrarComponent>("MarkerRegistrar");
  // The pin's place is not known until InitializeFromRequest, which registers the hint itself.
  MarkerRegistrar->AutoRegisterMarker = false;
  PrimaryActorTick.bCanEverTick = false;
}

void AQD_SearchAreaActor::BeginPlay() {
  Super::BeginPlay();
  TWeakObjectPtr<AQD_SearchAreaActor> WeakThis(this);
  OverlapHandle = QD::Physics::AddBeginOverlap(
      SphereComponent.Get(), [WeakThis](UPrimitiveComponent* Overlapped, AActor* Other, UPrimitiveComponent* OtherComp,
                                        int32 BodyIndex, bool bFromSweep, const FHitResult& Sweep) {
        if (AQD_SearchAreaActor* Area = WeakThis.Get()) Area->OnOverlapBegin(Overlapped, Other, OtherComp, BodyIndex, bFromSweep, Sweep);
      });
}

void AQD_SearchAreaActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  if (OverlapHandle.IsValid()) {
    QD::Physics::RemoveBeginOverlap(SphereComponent.Get(), OverlapHandle);
    OverlapHandle.Reset();
  }
}

FVector AQD_SearchAreaActor::ComputeHintCentre(const FVector& PreciseLocation, float HintRadius, int32 WorldSeed) {
  if (HintRadius <= 0.f) return PreciseLocation;
  // Rounded to whole units; a coordinate beyond 32 bits (or not a number) is pinned to the range.
  auto Round = [](double V) {
    // Halves go up: 12.5 gives 13 and -12.5 gives -12.
    const double R = std::floor(V + 0.5);
    // The negated test also catches not-a-number, for which the comparison is false, and gives the
    // lower limit; casting such a value would be undefined.
    if (!(R > double(std::numeric_limits<int32>::min()))) return std::numeric_limits<int32>::min();
    if (R >= double(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
    return static_cast<int32>(R);
  };
  const int32 Rounded[3] = {Round(PreciseLocation.X), Round(PreciseLocation.Y), Round(PreciseLocation.Z)};
  uint8 Bytes[12];
  for (int32 Axis = 0; Axis < 3; ++Axis) {
    const uint32 Value = static_cast<uint32>(Rounded[Axis]);
    // Written low byte first whatever the machine's byte order, so the checksum is the same
    // everywhere: 258 becomes 2, 1, 0, 0.
    for (int32 Byte = 0; Byte < 4; ++Byte) Bytes[Axis * 4 + Byte] = static_cast<uint8>(Value >> (8 * Byte));
  }
  // Unsigned, so the sum wraps instead of overflowing.
  const uint32 Seed = FCrc::MemCrc_DEPRECATED(Bytes, sizeof(Bytes)) + static_cast<uint32>(WorldSeed);
  const FRandomStream Stream(static_cast<int32>(Seed));
  const float Angle = Stream.GetFraction() * 6.2831855f;
  // The square root spreads the points evenly over the disc; without it they would crowd the
  // centre. A fraction of 0.25 with a radius of 5000 gives a distance of 2500. The angle is drawn
  // first, and swapping the two draws would move the hints.
  const float Distance = std::sqrt(Stream.GetFraction()) * HintRadius;
  return FVector(PreciseLocation.X + std::cos(Angle) * Distance, PreciseLocation.Y + std::sin(Angle) * Distance,
                 PreciseLocation.Z);
}

void AQD_SearchAreaActor::InitializeFromRequest(const FQD_SearchAreaRequest& InRequest, FQD_SearchAreaHandle InHandle,
                                                UQD_SearchAreaSubsystem* InSubsystem) {
  // These three must be set before the sphere is sized, as OnOverlapBegin reads them and may run
  // inside this method.
  Request = InRequest;
  Handle = InHandle;
  Subsystem = InSubsystem;
  HintCentre = ComputeHintCentre(Request.PreciseLocation, Request.HintRadius, UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed());
  FQD_RequestNewMarkerData Hint = Request.HintPinRequest;
  Hint.Location = HintCentre;
  FQD_MarkerFeature_Area_Payload Area;
  // The same radius limits the shift in ComputeHintCentre, so the hint circle still covers the
  // real location.
  Area.Radius = Request.HintRadius;
  Hint.Payloads.push_back(FInstancedStruct::Make(Area));
  MarkerRegistrar->Register(Hint);

  // Sizing may resolve the area at once (a player already inside); the hint is up by then, so
  // the resolve takes it down with the actor.
  SphereComponent->SetSphereRadius(Request.TriggerRadius);
  QD::Physics::UpdateOverlaps(SphereComponent.Get());
}

void AQD_SearchAreaActor::OnOverlapBegin(UPrimitiveComponent* OverlappedComponent, AActor* OtherActor,
                                         UPrimitiveComponent* OtherComp, int32 OtherBodyIndex, bool bFromSweep,
                                         const FHitResult& SweepResult) {
  if (bResolved || !OtherActor) return;
  auto* Character = Cast<ACharacter>(OtherActor);
  // Characters run by the game pass through without using up the area.
  if (!Character || Character->IsActorBeingDestroyed() || !Character->GetPlayerState() || !Character->IsPlayerControlled()) return;
  // Set before the callbacks, so an overlap they cause cannot fire the area again.
  bResolved = true;
  // The subsystem goes first: its broadcast tells listeners who entered, and OnResolved takes no
  // arguments and relies on that. Destroy comes last because the callback is stored in this
  // actor's own Request.
  if (UQD_SearchAreaSubsystem* Owner = Subsystem.Get()) Owner->HandleResolvedInternal(Handle.Id, OtherActor);
  if (Request.OnResolved) Request.OnResolved();
  Destroy();
}
