/*
 * Keeps one viewport scale per world in a map shared by the whole process. Keys are weak, so an
 * entry does not keep its world alive, and each accepted write first erases entries whose world is
 * gone.
 */
#include "UI/WidgetLayoutLibrary.h"

#include <cmath>

#include "Object/Reflection.h"
#include "Object/WeakObjectPtr.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UWidgetLayoutLibrary, UMG) {
  QD_FUNCTION(R, GetViewportScale, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
             {"WorldContextObject"});
}

namespace {
TMap<TWeakObjectPtr<UWorld>, float>& Scales() {
  static TMap<TWeakObjectPtr<UWorld>, float> Map;
  return Map;
}
}  // namespace

float UWidgetLayoutLibrary::GetViewportScale(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // No world, or one whose scale was never set, reads as 1, which leaves sizes unchanged when
  // multiplied.
  if (!World) return 1.0f;
  auto It = Scales().find(TWeakObjectPtr<UWorld>(World));
  return It == Scales().end() ? 1.0f : It->second;
}

void UWidgetLayoutLibrary::SetViewportScale(const UObject* WorldContextObject, float Scale) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // Zero, negative, infinite and NaN scales are ignored and the earlier value stays.
  if (!World || !std::isfinite(Scale) || !(Scale > 0.0f)) return;
  auto& Map = Scales();
  // Worlds come and go; their entries go with them.
  for (auto It = Map.begin(); It != Map.end();) It = It->first.IsValid() ? std::next(It) : Map.erase(It);
  Map[TWeakObjectPtr<UWorld>(World)] = Scale;
}
