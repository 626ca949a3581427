/*
 * Draws debug shapes and text into a world from settings carried in a drawer value. A caller
 * creates a drawer, adjusts it with the setters and passes it to the draw calls, which read its
 * colour, duration, depth priority and thickness. Curved shapes are split into segments by Ring
 * and reach the world through Line, while boxes and arrows go to their own engine calls. A drawer
 * without a world makes the draw calls do nothing. Text and keyed messages do not use a drawer.
 */
#include "KestruneGame/Debug/QD_DebugDrawFunctionLibrary.h"

#include <cmath>

#include "Core/Hash.h"
#include "Framework/DebugDrawRecorder.h"
#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_DebugDrawer, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_DebugDrawFunctionLibrary, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneDebugFunctionLibrary, KestruneGame) {}

namespace {
// Only world drawers draw: the engine has no visual logger.
const UWorld* TargetOf(const FQD_DebugDrawer& Drawer) { return Drawer.World.Get(); }

void Line(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& To) {
  if (const UWorld* World = TargetOf(Drawer)) {
    // The false argument makes the line non-persistent, so the drawer's duration decides how long
    // it stays.
    DrawDebugLine(World, From, To, Drawer.Color, false, Drawer.Duration, Drawer.DepthPriority, Drawer.Thickness);
  }
}

// A circle in the drawer's rotated XY plane, as SegmentCount lines (at least 3), over Fraction of a turn.
void Ring(const FQD_DebugDrawer& Drawer, const FVector& Centre, float Radius, double Fraction, const FQuat& Turn) {
  const int32 Segments = std::clamp(Drawer.SegmentCount, 3, 256);
  // The same number of segments covers any fraction: 4 segments span 90 degrees each for a full
  // turn and 22.5 degrees each for a quarter. A negative fraction runs the other way.
  const double Step = 2.0 * PI * Fraction / Segments;
  FVector Previous = Centre + Turn.RotateVector(FVector(Radius, 0.0, 0.0));
  for (int32 I = 1; I <= Segments; ++I) {
    // Each angle is computed from the index rather than added to the last one, so rounding does
    // not build up and a full turn closes on its start.
    const FVector Next = Centre + Turn.RotateVector(FVector(Radius * std::cos(I * Step), Radius * std::sin(I * Step), 0.0));
    Line(Drawer, Previous, Next);
    Previous = Next;
  }
}
}  // namespace

// An invalid context object, or one without a world, still returns a usable drawer; drawing with
// it has no effect.
FQD_DebugDrawer UQD_DebugDrawFunctionLibrary::CreateWorldDrawer(const UObject* WorldContextObject) {
  FQD_DebugDrawer Drawer;
  if (UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr) Drawer.World = World;
  return Drawer;
}

FQD_DebugDrawer UQD_DebugDrawFunctionLibrary::CreateVisualLogDrawer(UObject* inObject, FName Category) {
  FQD_DebugDrawer Drawer;
  // Owner and category are set together or not at all.
  if (!IsValid(inObject) || Category.IsNone()) return Drawer;
  Drawer.VisualLogOwner = inObject;
  Drawer.Category = Category;
  return Drawer;
}

void UQD_DebugDrawFunctionLibrary::SetThickness(FQD_DebugDrawer& Drawer, float Thickness) {
  // A non-finite thickness becomes 0 first, since NaN would pass through the clamp. The rest is
  // cut to a whole number and limited: 2.9 gives 2, -4 gives 0 and 300 gives 255.
  const double Whole = std::isfinite(Thickness) ? std::trunc(static_cast<double>(Thickness)) : 0.0;
  Drawer.Thickness = static_cast<float>(std::clamp(Whole, 0.0, 255.0));
}

void UQD_DebugDrawFunctionLibrary::SetRotationWithRotator(FQD_DebugDrawer& Drawer, const FRotator& Rotator) {
  Drawer.Rotation = Rotator.Quaternion();
}

void UQD_DebugDrawFunctionLibrary::SetRotationWithTransform(FQD_DebugDrawer& Drawer, const FTransform& Transform) {
  Drawer.Rotation = Transform.GetRotation();
}

void UQD_DebugDrawFunctionLibrary::SetFacingRotation(FQD_DebugDrawer& Drawer, const FVector& Direction) {
  // The drawer's X axis ends up along Direction. Circles and arcs lie in the XY plane, so their
  // plane then contains Direction instead of being perpendicular to it.
  Drawer.Rotation = Direction.Rotation().Quaternion();
}

void UQD_DebugDrawFunctionLibrary::DrawLine(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& To) {
  Line(Drawer, From, To);
}

void UQD_DebugDrawFunctionLibrary::DrawLineDelta(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& Delta) {
  Line(Drawer, From, From + Delta);
}

void UQD_DebugDrawFunctionLibrary::DrawArrow(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& To,
                                             float Headsize) {
  if (const UWorld* World = TargetOf(Drawer)) {
    DrawDebugDirectionalArrow(World, From, To, Headsize, Drawer.Color, false, Drawer.Duration, Drawer.DepthPriority,
                              Drawer.Thickness);
  }
}

void UQD_DebugDrawFunctionLibrary::DrawArrowDelta(const FQD_DebugDrawer& Drawer, const FVector& From,
                                                  const FVector& Delta, float HeadSize) {
  DrawArrow(Drawer, From, From + Delta, HeadSize);
}

void UQD_DebugDrawFunctionLibrary::DrawBox(const FQD_DebugDrawer& Drawer, const FVector& Location, const FVector& Extents) {
  if (const UWorld* World = TargetOf(Drawer)) {
    DrawDebugBox(World, Location, Extents, Drawer.Rotation, Drawer.Color, false, Drawer.Duration, Drawer.DepthPriority,
                 Drawer.Thickness);
  }
}

void UQD_DebugDrawFunctionLibrary::DrawSphere(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius) {
  // Three great circles.
  Ring(Drawer, Location, Radius, 1.0, FQuat::Identity);
  // The first ring lies in the XY plane; pitch 90 turns it into the YZ plane and roll 90 into the
  // XZ plane. The drawer's own rotation has no part in this. With 12 segments a sphere costs 36
  // lines.
  Ring(Drawer, Location, Radius, 1.0, FRotator(90.0, 0.0, 0.0).Quaternion());
  Ring(Drawer, Location, Radius, 1.0, FRotator(0.0, 0.0, 90.0).Quaternion());
}

void UQD_DebugDrawFunctionLibrary::DrawCircle(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius) {
  Ring(Drawer, Location, Radius, 1.0, Drawer.Rotation);
}

void UQD_DebugDrawFunctionLibrary::DrawArc(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius,
                                           float TauRadians) {
  // The value is a fraction of a full turn, not an angle in radians: 0.25 draws a quarter circle,
  // -0.5 a half circle in the opposite direction, and values beyond 1 stop at a full circle.
  Ring(Drawer, Location, Radius, std::clamp(static_cast<double>(TauRadians), -1.0, 1.0), Drawer.Rotation);
}

void UQD_DebugDrawFunctionLibrary::DrawCoordinateSystem(const FQD_DebugDrawer& Drawer, const FVector& Location,
                                                        float Size) {
  // The X, Y and Z axes share the drawer's one colour, so only their directions tell them apart.
  Line(Drawer, Location, Location + Drawer.Rotation.RotateVector(FVector(Size, 0.0, 0.0)));
  Line(Drawer, Location, Location + Drawer.Rotation.RotateVector(FVector(0.0, Size, 0.0)));
  Line(Drawer, Location, Location + Drawer.Rotation.RotateVector(FVector(0.0, 0.0, Size)));
}

void UKestruneDebugFunctionLibrary::DrawTextInWorld(AActor* TextHolder, const FVector& InLocation,
                                                    const FString& InTextToDisplay, FColor InColor, float Duration,
                                                    float FontScale) {
  UWorld* World = IsValid(TextHolder) ? TextHolder->GetWorld() : nullptr;
  // A dedicated server has no screen to show the text on.
  if (!World || World->GetNetMode() == NM_DedicatedServer) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    // Text is drawn only if some local player has a HUD. TextHolder supplies just the world;
    // InLocation is passed on unchanged and is not relative to the actor.
    if (!IsValid(*It) || !It->GetHUD() || !It->IsLocalController()) continue;
    // The recorder holds one world list, so one string stands for every local player's HUD.
    DrawDebugString(World, InLocation, InTextToDisplay, InColor, Duration);
    break;
  }
  (void)FontScale;
}

void UKestruneDebugFunctionLibrary::PrintKey(const FString& Message, FName Key, float Duration, FColor Color) {
  // The same name hashes to the same number, so printing again under one key updates its message
  // instead of adding a line. Two names with equal hashes would share one message.
  const uint64 IntegerKey = GetTypeHash(Key);
  AddOnScreenDebugMessage(IntegerKey, Duration, Color, Message);
}
