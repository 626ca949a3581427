/*
 * Builds the tree as a sequence of walking, foraging and resting, and supplies the point for the
 * walk. The point is computed from the owner's position and the time whenever the move reads its
 * Destination, so it is not a fixed goal.
 */
#include "KestruneGame/AISystem/QD_GurrowBrain.h"

#include <cmath>

#include "BtControls.h"
#include "BtDefinition.h"
#include "BtNodeDefinition.h"
#include "Core/Math/RandomStream.h"
#include "KestruneGame/AISystem/QD_BtMoveToTask.h"
#include "KestruneGame/AISystem/SmartObjects/QD_BtUseSmartObjectTask.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GurrowWanderPointProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GurrowBrainFactory, KestruneGame) {}

bool UQD_GurrowWanderPointProvider::Evaluate(const FBtProviderContext& Inputs, FVector& OutValue) {
  UBtContext* Context = Inputs.Context.Get();
  auto* Owner = Context ? Cast<AActor>(Context->GetOwner()) : nullptr;
  if (!Owner) return false;
  const FVector Here = Owner->GetActorLocation();
  const UWorld* World = Owner->GetWorld();
  // Time counts in tenths of a second: evaluations within the same tenth and from the same rounded
  // position give the same offset.
  const int32 Tenths = World ? static_cast<int32>(World->GetTimeSeconds() * 10.0) : 0;
  // Hashed in unsigned arithmetic: it wraps by design.
  const uint32 Hash = static_cast<uint32>(std::lround(Here.X)) * 73856093u ^ static_cast<uint32>(std::lround(Here.Y)) * 19349663u ^
                      static_cast<uint32>(Tenths) * 83492791u;
  FRandomStream Stream(static_cast<int32>(Hash));
  const double Angle = Stream.GetFraction() * 2.0 * 3.14159265358979;
  // The second draw of the stream; swapping it with the angle's would change every point. With the
  // default range, a fraction of 0.25 gives 400 + 0.25 * 800 = 600 units.
  const double Distance = MinDistance + Stream.GetFraction() * (MaxDistance - MinDistance);
  OutValue = Here + FVector(std::cos(Angle) * Distance, std::sin(Angle) * Distance, 0.0);
  return true;
}

UBtDefinition* UQD_GurrowBrainFactory::Build() {
  auto* Wander = NewObject<UQD_GurrowWanderPointProvider>();
  // Tracking must stay off: each tick would otherwise read a new point as place and time change,
  // and restart the walk. A partial path still counts as success, because ReportPartialAsFailed is
  // not declared.
  UBtNodeDefinition* Walk = UBtNodeDefinition::MakeNode(UQD_BtMoveToTask::StaticClass(), "WalkToWanderPoint")
                                ->With("Destination", Wander)
                                ->With("TrackMovingGoal", UBtBoolProvider::Constant(false))
                                ->With("AllowPartialPath", UBtBoolProvider::Constant(true))
                                ->With("AcceptableRadius", UBtFloatProvider::Constant(100.0));
  UBtNodeDefinition* Forage = UBtNodeDefinition::MakeNode(UQD_BtUseSmartObjectTask::StaticClass(), "ForageNearby");
  UBtNodeDefinition* Rest = UBtNodeDefinition::MakeNode(UBtControl_Wait::StaticClass(), "Rest")
                                ->With("Duration", UBtDurationProvider::Constant(FBtDuration{3.0}));
  UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtControl_Sequence::StaticClass(), "Wander");
  Root->AddChild(Walk);
  Root->AddChild(Forage);
  Root->AddChild(Rest);
  auto* Definition = NewObject<UBtDefinition>();
  // A tree that does not compile yields null, which callers must expect.
  return Definition->Compile(Root) ? Definition : nullptr;
}
