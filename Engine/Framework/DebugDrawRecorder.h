#pragma once
// Debug drawing without a renderer: every line, arrow, box and string a world is asked to draw
// is kept in that world's recorder, which tests and debug views read. Shapes live for their
// lifetime in world seconds (negative: until the next frame; persistent: until flushed). A
// dedicated server has no view, so it keeps nothing unless recording is switched on for it.
// On-screen debug messages are engine-wide and kept in one process list, one per key.

#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Quat.h"
#include "World/WorldSubsystem.h"

enum class EDebugDrawKind : uint8 { Line, Arrow, Box, String };

struct FDebugDrawShape {
  EDebugDrawKind Kind = EDebugDrawKind::Line;
  // Line and arrow: Start to End. Box: Start is the centre, End the extent. String: Start.
  FVector Start = FVector::ZeroVector;
  FVector End = FVector::ZeroVector;
  FQuat Rotation = FQuat::Identity;
  FColor Color;
  FString Text;
  float ArrowSize = 0.f;
  float Thickness = 0.f;
  uint8 DepthPriority = 0;
  bool bPersistent = false;
  // World time after which the shape is dropped; below zero: at the next frame's tick.
  double ExpireTime = -1.0;
  uint64 DrawFrame = 0;
};

class UDebugDrawRecorder : public UTickableWorldSubsystem {
  QD_CLASS(UDebugDrawRecorder, UTickableWorldSubsystem)

 public:
  static UDebugDrawRecorder* Get(const UWorld* World);

  // Whether a draw on this world is kept: always off a dedicated server, there only when asked.
  bool ShouldRecord() const;
  void SetRecordOnDedicatedServer(bool bRecord) { bRecordOnDedicatedServer = bRecord; }

  void Add(FDebugDrawShape Shape, float LifeTime);
  const TArray<FDebugDrawShape>& GetShapes() const { return Shapes; }
  int32 CountOf(EDebugDrawKind Kind) const;
  // Drops every shape, persistent ones included (FlushPersistentDebugLines).
  void Flush() { Shapes.clear(); }

  void Tick(float DeltaTime) override;
  bool IsTickableWhenPaused() const override { return true; }

 private:
  TArray<FDebugDrawShape> Shapes;
  bool bRecordOnDedicatedServer = false;
};

void DrawDebugLine(const UWorld* World, const FVector& Start, const FVector& End, const FColor& Color,
                   bool bPersistentLines = false, float LifeTime = -1.f, uint8 DepthPriority = 0,
                   float Thickness = 0.f);
void DrawDebugDirectionalArrow(const UWorld* World, const FVector& Start, const FVector& End, float ArrowSize,
                               const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.f,
                               uint8 DepthPriority = 0, float Thickness = 0.f);
void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FColor& Color,
                  bool bPersistentLines = false, float LifeTime = -1.f, uint8 DepthPriority = 0,
                  float Thickness = 0.f);
void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FQuat& Rotation,
                  const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.f,
                  uint8 DepthPriority = 0, float Thickness = 0.f);
void DrawDebugString(const UWorld* World, const FVector& TextLocation, const FString& Text,
                     const FColor& TextColor = FColor::White, float Duration = -1.f);
void FlushPersistentDebugLines(const UWorld* World);

struct FOnScreenDebugMessage {
  uint64 Key = 0;
  FString Text;
  FColor Color;
  float TimeToDisplay = 0.f;
};

// A key of -1 always adds a new message; any other key replaces the message under it. The list
// keeps the newest 256 messages so a server that logs every frame stays flat.
void AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, const FColor& Color, const FString& Text);
const TArray<FOnScreenDebugMessage>& GetOnScreenDebugMessages();
void ClearOnScreenDebugMessages();
