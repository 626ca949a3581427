/*
 * Builds an actor from a mesh and a streaming component, enough to be registered when play begins.
 */
#include "QD_SpatialStreamingTestActor.h"

#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "QD_SpatialStreamingComponent.h"

QD_IMPLEMENT_CLASS(AQD_SpatialStreamingTestActor, QDSpatialStreaming) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, StreamingComponent, Visible);
  QD_PROPERTY(R, TestMesh, Visible);
}

AQD_SpatialStreamingTestActor::AQD_SpatialStreamingTestActor() {
  TestMesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("TestMesh"));
  // The mesh is the root, so its transform is the one registered and its moves refile the record.
  SetRootComponent(TestMesh.Get());
  StreamingComponent = CreateDefaultSubobject<UQD_SpatialStreamingComponent>(FName("StreamingComponent"));
}
