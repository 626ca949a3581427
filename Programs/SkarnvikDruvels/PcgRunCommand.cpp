#include "PcgRunCommand.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "Core/FileManager.h"
#include "Core/Hash.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/ParallelFor.h"
#include "GameProcess.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Voxel/VoxelWorld.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

void ApplyThreads(int Threads) {
  if (Threads > 0 && !QD::SetWorkerThreadCount(Threads)) {
    std::fprintf(stderr, "The worker pool already runs; --threads %d is ignored.\n", Threads);
  }
}

// Every value of the data in the fingerprints' byte form: each point's seven properties in
// order, then each attribute's value per row (per point for point data).
uint32 ComputeDataCrc(const UPCGData* Data, int64& OutCount) {
  TArray<uint8> Bytes;
  TArray<PCGMetadataEntryKey> Keys;
  if (const auto* Points = Cast<UPCGPointData>(const_cast<UPCGData*>(Data))) {
    OutCount = Num(Points->Points);
    for (const FPCGPoint& Point : Points->Points) {
      PCGMetadata::AppendValueBytes(FTransform(Point.Transform), Bytes);
      PCGMetadata::AppendValueBytes(Point.Density, Bytes);
      PCGMetadata::AppendValueBytes(Point.BoundsMin, Bytes);
      PCGMetadata::AppendValueBytes(Point.BoundsMax, Bytes);
      PCGMetadata::AppendValueBytes(FVector4(Point.Color.R, Point.Color.G, Point.Color.B, Point.Color.A), Bytes);
      PCGMetadata::AppendValueBytes(Point.Steepness, Bytes);
      PCGMetadata::AppendValueBytes(Point.Seed, Bytes);
      Keys.push_back(Point.MetadataEntry);
    }
  } else if (const UPCGMetadata* Metadata = Data->ConstMetadata()) {
    OutCount = Metadata->GetItemCountForChild();
    for (int64 Key = 0; Key < OutCount; ++Key) Keys.push_back(Key);
  }
  if (const UPCGMetadata* Metadata = Data->ConstMetadata()) {
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    for (FName Name : Names) {
      const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Name);
      for (PCGMetadataEntryKey Key : Keys) PCGMetadata::AppendValueBytes(Attribute->GetValueFromItemKey(Key), Bytes);
    }
  }
  return Bytes.empty() ? 0u : FCrc::MemCrc32(Bytes.data(), static_cast<int32>(Bytes.size()), 0);
}

TSharedPtr<FJsonValue> Numbers(std::initializer_list<double> Values) {
  TArray<TSharedPtr<FJsonValue>> List;
  for (double Value : Values) List.push_back(std::make_shared<FJsonValueNumber>(Value));
  return std::make_shared<FJsonValueArray>(List);
}

TSharedPtr<FJsonObject> DataToJson(const FPCGTaggedData& Tagged, int64 Count, uint32 Crc) {
  auto Object = std::make_shared<FJsonObject>();
  Object->SetStringField("Label", Tagged.Pin.ToString());
  Object->SetStringField("Class", Tagged.Data->GetClass()->GetName());
  Object->SetIntegerField("Count", Count);
  Object->SetStringField("Crc", FString::Printf("%08X", Crc));
  TArray<PCGMetadataEntryKey> Keys;
  if (const auto* Points = Cast<UPCGPointData>(Tagged.Data.Get())) {
    TArray<TSharedPtr<FJsonValue>> List;
    for (const FPCGPoint& Point : Points->Points) {
      auto P = std::make_shared<FJsonObject>();
      const FVector L = Point.Transform.GetLocation();
      const FQuat Q = Point.Transform.GetRotation();
      P->SetField("Location", Numbers({L.X, L.Y, L.Z}));
      P->SetField("Rotation", Numbers({Q.X, Q.Y, Q.Z, Q.W}));
      P->SetNumberField("Density", Point.Density);
      P->SetIntegerField("Seed", Point.Seed);
      List.push_back(std::make_shared<FJsonValueObject>(P));
      Keys.push_back(Point.MetadataEntry);
    }
    Object->SetArrayField("Points", List);
  } else {
    for (int64 Key = 0; Key < Count; ++Key) Keys.push_back(Key);
  }
  if (const UPCGMetadata* Metadata = Tagged.Data->ConstMetadata()) {
    auto Attributes = std::make_shared<FJsonObject>();
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    for (FName Name : Names) {
      const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Name);
      TArray<TSharedPtr<FJsonValue>> Values;
      for (PCGMetadataEntryKey Key : Keys) {
        Values.push_back(std::make_shared<FJsonValueString>(PCGMetadata::ValueToString(Attribute->GetValueFromItemKey(Key))));
      }
      Attributes->SetArrayField(Name.ToString(), Values);
    }
    Object->SetObjectField("Attributes", Attributes);
  }
  return Object;
}

struct FPcgRunOptions {
  std::string Graph;
  int Seed = 42;
  int Threads = 0;
  std::string OutPath;
};

int32 RunPcg(const FPcgRunOptions& Options);

}  // namespace

FCommand AddPcgCommand(CLI::App& App, FCommonOptions& Common) {
  (void)Common;
  using namespace QD::CommandLine;
  auto Options = std::make_shared<FPcgRunOptions>();
  // The pool is made on first use: the program-wide form must come before the command.
  App.add_option_function<int>("--threads", ApplyThreads, "Worker threads of the process pool")->check(WholeNumber(1, 1024));
  CLI::App* Pcg = App.add_subcommand("pcg", "Procedural generation tools");
  CLI::App* Run = Pcg->add_subcommand("run", "Run a procedural graph headless and print its outputs");
  Pcg->require_subcommand(1);
  Run->fallthrough();
  Run->add_option("graph", Options->Graph, "The graph: a name under Content/PCG, a /Game/ path or a .json file")->required();
  Run->add_option("--seed", Options->Seed, "Seed of the component and of the terrain")
      ->check(WholeNumber(std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()))
      ->capture_default_str();
  Run->add_option("--threads", Options->Threads, "Worker threads of the process pool")->check(WholeNumber(1, 1024));
  Run->add_option("--out", Options->OutPath, "Write the outputs' data as JSON to this file");
  FCommand Command;
  Command.App = Pcg;
  Command.Run = [Options] { return RunPcg(*Options); };
  return Command;
}

namespace {

int32 RunPcg(const FPcgRunOptions& Options) {
  ApplyThreads(Options.Threads);
  const int Seed = Options.Seed;
  FGameProcess Process;
  if (!Process.Start(false)) return 1;
  FString Error;
  UPCGGraph* Graph = FPCGGraphLoader::LoadGraph(FString(Options.Graph), Error);
  if (!Graph) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  UWorld* World = CreateGameWorld(Process.GetGameInstance(), "DefaultWorld", NM_Standalone);
  if (!World) return 1;

  // The terrain the graph samples: the noise of the seed, no states computed.
  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
  Voxel->Seed = Seed;
  Voxel->SeedFunctionName = FName();
  Voxel->bCreateWorldAutomatically = false;
  Voxel->FinishSpawning(FTransform::Identity);

  auto* Volume = World->SpawnActor<APCGVolume>();
  const FBox& Bounds = Graph->GetDocumentBounds();
  if (Bounds.IsValid) {
    Volume->SetActorLocation(Bounds.GetCenter());
    Volume->BoxExtent = Bounds.GetExtent();
  } else {
    Volume->BoxExtent = FVector(1e7, 1e7, 1e7);
  }
  UPCGComponent* Component = Volume->GetPCGComponent();
  Component->Seed = Seed;

  FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(World)->GetExecutor();
  FPCGGraphResult Result;
  FPCGGraphRequest Request;
  Request.Graph = Graph;
  Request.SourceComponent = Component;
  Request.ComponentSeed = Seed;
  Request.TaskName = Graph->GraphName;
  Request.OnComplete = [&Result](const FPCGGraphResult& Done) { Result = Done; };
  if (!Executor.ExecuteBlocking(Executor.Schedule(std::move(Request)))) {
    std::fprintf(stderr, "Graph '%s' did not finish.\n", Graph->GraphName.c_str());
    return 1;
  }

  TArray<TSharedPtr<FJsonValue>> Outputs;
  std::printf("Graph '%s', seed %d, %d worker threads: %d outputs\n", Graph->GraphName.c_str(), Seed, QD::GetWorkerThreadCount(),
              Num(Result.Output.TaggedData));
  for (const FPCGTaggedData& Tagged : Result.Output.TaggedData) {
    if (!Tagged.Data) continue;
    int64 Count = 0;
    const uint32 Crc = ComputeDataCrc(Tagged.Data.Get(), Count);
    std::printf("Output '%s': %s, %lld, CRC %08X\n", Tagged.Pin.ToString().c_str(), Tagged.Data->GetClass()->GetName().c_str(),
                static_cast<long long>(Count), Crc);
    if (!Options.OutPath.empty()) Outputs.push_back(std::make_shared<FJsonValueObject>(DataToJson(Tagged, Count, Crc)));
  }
  if (!Options.OutPath.empty()) {
    auto Root = std::make_shared<FJsonObject>();
    Root->SetStringField("Graph", Graph->GraphName);
    Root->SetIntegerField("Seed", Seed);
    Root->SetArrayField("Outputs", Outputs);
    FString Text;
    if (!FJsonSerializer::Serialize(Root, Text) || !FFileHelper::SaveStringToFile(Text, FString(Options.OutPath))) {
      std::fprintf(stderr, "Could not write %s\n", Options.OutPath.c_str());
      return 1;
    }
  }
  World->DestroyWorld();
  return 0;
}

}  // namespace
