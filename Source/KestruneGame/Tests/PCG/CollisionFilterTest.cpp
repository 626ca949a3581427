// The collision filter: points pass when their mesh's default body blocks a chosen channel with
// query or physics collision; each mesh is inspected once.
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/PCG/QD_CollisionFilter.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

class CollisionFilterTest : public FPCGNodeTestFixture {
 protected:
  void TearDown() override {
    for (auto& Mesh : Meshes) Mesh.Reset();
    FPCGNodeTestFixture::TearDown();
  }
  FString MakeMesh(const char* Name, ECollisionEnabled::Type Enabled, ECollisionResponse Visibility, ECollisionResponse Camera) {
    auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), Name);
    UBodySetup* Body = Mesh->CreateBodySetup();
    Body->DefaultInstance.SetCollisionEnabled(Enabled);
    Body->DefaultInstance.Responses.SetAllChannels(ECR_Ignore);
    Body->DefaultInstance.Responses.SetResponse(ECC_Visibility, Visibility);
    Body->DefaultInstance.Responses.SetResponse(ECC_Camera, Camera);
    Meshes.emplace_back(Mesh);
    return FSoftObjectPath(Mesh).ToString();
  }
  // Points with the given mesh paths, filtered with the channels.
  TArray<FVector> Filter(const TArray<FString>& PointMeshes, const TArray<ECollisionChannel>& Channels) {
    TArray<FVector> Locations;
    FString Values;
    for (size_t I = 0; I < PointMeshes.size(); ++I) {
      Locations.emplace_back(static_cast<double>(I), 0, 0);
      Values += FString::Printf("%s\"%s\"", Values.IsEmpty() ? "" : ", ", *PointMeshes[I]);
    }
    const FString Text = FString::Printf(R"({"Nodes": [{"Id": "P", %s}, {"Id": "F", "Class": "QD_CollisionFilter"}],
      "Edges": ["P.Out -> F.In", "F.Out -> Output.Out"]})",
                                         *PointsJson(Locations, FString::Printf(R"(, "Attributes": [{"Name": "Mesh", "Type": "SoftObjectPath", "Values": [%s]}])", *Values)));
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Filter", Text, Error));
    auto* Settings = const_cast<UQD_CollisionFilter*>(Cast<UQD_CollisionFilter>(Graph->Nodes[1]->GetSettings()));
    for (ECollisionChannel Channel : Channels) Settings->CollisionChannels.emplace_back(Channel);
    FPCGDataCollection Output;
    FPCGGraphRequest Request;
    Request.Graph = Graph.Get();
    Request.OnComplete = [&Output](const FPCGGraphResult& Result) { Output = Result.Output; };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Output.TaggedData.empty() ? TArray<FVector>() : FPCGNodeTestFixture::Locations(Output.TaggedData[0]);
  }
  TArray<TStrongObjectPtr<UObject>> Meshes;
};

TEST_F(CollisionFilterTest, OnlyMeshesBlockingAChosenChannelPass) {
  const FString CameraWall = MakeMesh("SM_CameraWall", ECollisionEnabled::QueryAndPhysics, ECR_Overlap, ECR_Block);
  const FString Probe = MakeMesh("SM_Probe", ECollisionEnabled::ProbeOnly, ECR_Block, ECR_Block);
  const FString QueryProbe = MakeMesh("SM_QueryProbe", ECollisionEnabled::QueryAndProbe, ECR_Block, ECR_Block);
  const TArray<FString> Points = {CameraWall, Probe, QueryProbe, "", CameraWall};
  EXPECT_EQ(Filter(Points, {ECC_Visibility}), (TArray<FVector>{{2, 0, 0}}));
  EXPECT_EQ(Filter(Points, {ECC_Visibility, ECC_Visibility, ECC_Camera}), (TArray<FVector>{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
  EXPECT_TRUE(Filter(Points, {}).empty());
  // A mesh that does not load: warned about, its points rejected.
  EXPECT_EQ(Filter({"/Game/Missing/SM_None.SM_None", QueryProbe}, {ECC_Camera}), (TArray<FVector>{{1, 0, 0}}));
  EXPECT_TRUE(Log.ContainsSubstring("Could not load static mesh '/Game/Missing/SM_None.SM_None'; rejecting its points."));
}

}  // namespace
