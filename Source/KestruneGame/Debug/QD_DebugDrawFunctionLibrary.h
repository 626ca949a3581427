#pragma once
// Shape drawing with a reusable style: a drawer names where shapes go (a world, or the visual
// log of an object) and how they look; the draw functions take it with the shape.

#include "Core/Math/Color.h"
#include "Core/Math/Quat.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UWorld;

struct FQD_DebugDrawer {
  QD_STRUCT(FQD_DebugDrawer)
  TWeakObjectPtr<UWorld> World;
  TWeakObjectPtr<UObject> VisualLogOwner;
  FName Category;
  FQuat Rotation = FQuat::Identity;
  FColor Color = FColor(255, 255, 255, 255);
  // Negative: one frame.
  float Duration = -1.f;
  uint8 DepthPriority = 0;
  int32 SegmentCount = 16;
  float Thickness = 0.f;
};

class UQD_DebugDrawFunctionLibrary : public UObject {
  QD_CLASS(UQD_DebugDrawFunctionLibrary, UObject)

  static FQD_DebugDrawer CreateWorldDrawer(const UObject* WorldContextObject);
  // The visual logger is not part of this engine: such a drawer records nothing.
  static FQD_DebugDrawer CreateVisualLogDrawer(UObject* inObject, FName Category);

  static void SetColor(FQD_DebugDrawer& Drawer, FColor Color) { Drawer.Color = Color; }
  static void SetDuration(FQD_DebugDrawer& Drawer, float Duration) { Drawer.Duration = Duration; }
  static void SetDepthPriority(FQD_DebugDrawer& Drawer, uint8 DepthPriority) { Drawer.DepthPriority = DepthPriority; }
  static void SetSegmentCount(FQD_DebugDrawer& Drawer, int32 SegmentCount) { Drawer.SegmentCount = SegmentCount; }
  // Whole numbers within 0..255; larger values stay at 255 rather than wrapping.
  static void SetThickness(FQD_DebugDrawer& Drawer, float Thickness);
  static void SetRotation(FQD_DebugDrawer& Drawer, const FQuat& Rotation) { Drawer.Rotation = Rotation; }
  static void SetRotationWithRotator(FQD_DebugDrawer& Drawer, const FRotator& Rotator);
  static void SetRotationWithTransform(FQD_DebugDrawer& Drawer, const FTransform& Transform);
  static void SetFacingRotation(FQD_DebugDrawer& Drawer, const FVector& Direction);

  static void DrawLine(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& To);
  static void DrawLineDelta(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& Delta);
  static void DrawArrow(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& To, float Headsize);
  static void DrawArrowDelta(const FQD_DebugDrawer& Drawer, const FVector& From, const FVector& Delta, float HeadSize);
  static void DrawBox(const FQD_DebugDrawer& Drawer, const FVector& Location, const FVector& Extents);
  static void DrawSphere(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius);
  static void DrawCircle(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius);
  static void DrawArc(const FQD_DebugDrawer& Drawer, const FVector& Location, float Radius, float TauRadians);
  static void DrawCoordinateSystem(const FQD_DebugDrawer& Drawer, const FVector& Location, float Size);
};

class UKestruneDebugFunctionLibrary : public UObject {
  QD_CLASS(UKestruneDebugFunctionLibrary, UObject)
  // Text at a place in the world for every local player, for Duration seconds.
  static void DrawTextInWorld(AActor* TextHolder, const FVector& InLocation, const FString& InTextToDisplay,
                              FColor InColor, float Duration, float FontScale);
  // An on-screen message under Key: a later message with the same key replaces it.
  static void PrintKey(const FString& Message, FName Key, float Duration, FColor Color);
};
