#include "PCG/KestruneLandscapeCache.h"

#include "Landscape/Landscape.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneLandscapeCache, PCG) { QD_PROPERTY(R, Component, CPF_InstancedReference | CPF_ExportObject); }

FKestruneLandscapeCache& FKestruneLandscapeCache::operator=(const FKestruneLandscapeCache& Other) {
  // Copying into itself keeps the values as they are.
  if (this == &Other) return *this;
  Component = Other.Component;
  Values = Other.Values;
  return *this;
}
