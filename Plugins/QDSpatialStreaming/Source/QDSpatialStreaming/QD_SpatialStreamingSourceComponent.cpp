#include "QD_SpatialStreamingSourceComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_SpatialStreamingSourceComponent, QDSpatialStreaming) {}
