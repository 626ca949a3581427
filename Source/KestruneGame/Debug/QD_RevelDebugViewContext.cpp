/*
 * Switches a debug view between worlds and makes sure the old view is released before the new
 * world is stored. Tear-down, drawing with an unusable world and an explicit change all go through
 * SetInspectedWorld, so the release happens in one place.
 */
#include "KestruneGame/Debug/QD_RevelDebugViewContext.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_RevelDebugViewContext, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, SetInspectedWorld, FUNC_Native | FUNC_BlueprintCallable, {"World"});
  QD_FUNCTION(R, DrawInContext, FUNC_Native | FUNC_BlueprintCallable, {"DeltaTime"});
}

namespace {
bool IsUsable(const UWorld* World) { return IsValid(World) && !World->bIsTearingDown; }
}  // namespace

UWorld* UQD_RevelDebugViewContext::GetWorld() const { return InspectedWorld.Get(); }

void UQD_RevelDebugViewContext::SetInspectedWorld(UWorld* World) {
  if (!IsUsable(World)) World = nullptr;
  // The same world, unless the one held has been destroyed since.
  const bool bHeldGone = !InspectedWorld.IsExplicitlyNull() && !InspectedWorld.IsValid();
  if (World == InspectedWorld.Get() && !bHeldGone) return;
  // The engine has no global current world: while the view releases, GetWorld answers the
  // world it is releasing.
  ReleaseContext();
  InspectedWorld = World;
  if (!World) return;
  if (!WorldTearDownHandle.IsValid()) {
    // Bound once and kept across later changes of world, which is why the handler compares the
    // world being torn down with the one held at that moment.
    WorldTearDownHandle = FWorldDelegates::OnWorldBeginTearDown.AddWeakLambda(this, [this](UWorld* TornDown) {
      if (TornDown && TornDown == InspectedWorld.Get()) SetInspectedWorld(nullptr);
    });
  }
}

void UQD_RevelDebugViewContext::DrawInContext(float DeltaTime) {
  if (!IsUsable(InspectedWorld.Get())) SetInspectedWorld(nullptr);
  // Runs even when no world is held; DrawView must then cope with GetWorld returning null.
  DrawView(DeltaTime);
}

void UQD_RevelDebugViewContext::BeginDestroy() {
  if (WorldTearDownHandle.IsValid()) FWorldDelegates::OnWorldBeginTearDown.Remove(WorldTearDownHandle);
  WorldTearDownHandle.Reset();
  Super::BeginDestroy();
}
