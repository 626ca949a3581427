#pragma once
// The world's heat field registry: the heat sources in registration order and the renderer
// that owns the world's field.

#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class AQD_HeatFieldRenderer;
class UQD_HeatSourceComponent;

class UQD_HeatFieldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_HeatFieldSubsystem, UWorldSubsystem)

  TArray<TWeakObjectPtr<UQD_HeatSourceComponent>> Sources;
  TWeakObjectPtr<AQD_HeatFieldRenderer> Renderer;
};
