/*
 * Loads a graph from text, runs it to completion and hands its output to the test, with helpers
 * that write points as JSON and read locations back. The loaded graph stays held in Graph until
 * the next run or teardown.
 */
#include "PCGNodeTestFixture.h"

void FPCGNodeTestFixture::SetUp() {
  FEngineTestFixture::SetUp();
  LogPCG.SetVerbosity(ELogVerbosity::Verbose);
}

void FPCGNodeTestFixture::TearDown() {
  LogPCG.ResetVerbosity();
  Graph.Reset();
  FEngineTestFixture::TearDown();
}

FPCGDataCollection FPCGNodeTestFixture::Run(const FString& Text, FPCGDataCollection Input, std::optional<int32> ComponentSeed) {
  FString Error;
  Graph.Reset(FPCGGraphLoader::LoadGraphFromText("NodeTest", Text, Error));
  EXPECT_TRUE(Graph) << *Error;
  FPCGDataCollection Output;
  // EXPECT_TRUE records the failure but does not return, so a null graph has to stop here.
  if (!Graph) return Output;
  FPCGGraphRequest Request;
  Request.Graph = Graph.Get();
  Request.Input = std::move(Input);
  Request.ComponentSeed = ComponentSeed;
  // Writes to a local by reference, so the run has to finish before this function returns.
  Request.OnComplete = [&Output](const FPCGGraphResult& Result) { Output = Result.Output; };
  EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
  return Output;
}

TArray<FPCGTaggedData> FPCGNodeTestFixture::ByPin(const FPCGDataCollection& Output, FName Pin) { return Output.GetInputsByPin(Pin); }

TArray<FVector> FPCGNodeTestFixture::Locations(const FPCGTaggedData& Record) {
  TArray<FVector> Out;
  if (const auto* Points = Cast<UPCGPointData>(Record.Data.Get())) {
    for (const FPCGPoint& Point : Points->GetPoints()) Out.push_back(Point.Transform.GetLocation());
  }
  return Out;
}

FString FPCGNodeTestFixture::PointsJson(const TArray<FVector>& Locations, const FString& Extra) {
  FString Points;
  for (const FVector& L : Locations) {
    if (!Points.IsEmpty()) Points += ", ";
    // 17 significant digits bring a double back unchanged from text.
    Points += FString::Printf(R"({"Location": [%.17g, %.17g, %.17g]})", L.X, L.Y, L.Z);
  }
  // A fragment without braces; Extra must bring its own leading comma.
  return FString::Printf(R"("Class": "Points", "Points": [%s]%s)", *Points, *Extra);
}
