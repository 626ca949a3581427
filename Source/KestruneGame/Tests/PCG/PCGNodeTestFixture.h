#pragma once
// Runs small graphs written inline and reads their outputs: the fixture of the game's node tests.

#include <gtest/gtest.h>

#include "Object/StrongObjectPtr.h"
#include "PCG/PCGGraph.h"
#include "PCG/PCGGraphExecutor.h"
#include "Testing/EngineTestFixture.h"

class FPCGNodeTestFixture : public FEngineTestFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the graph document; Input goes to the graph's "Input" pins.
  FPCGDataCollection Run(const FString& Text, FPCGDataCollection Input = {}, std::optional<int32> ComponentSeed = {});
  // The records of one output label.
  static TArray<FPCGTaggedData> ByPin(const FPCGDataCollection& Output, FName Pin);
  // The point locations of a record's point data.
  static TArray<FVector> Locations(const FPCGTaggedData& Record);
  template <typename T>
  static TArray<T> Column(const UPCGData* Data, FName Attribute);
  // One Points node's JSON from locations.
  static FString PointsJson(const TArray<FVector>& Locations, const FString& Extra = "");

  FPCGGraphExecutor Executor;
  TStrongObjectPtr<UPCGGraph> Graph;
};

template <typename T>
TArray<T> FPCGNodeTestFixture::Column(const UPCGData* Data, FName Attribute) {
  TArray<T> Values;
  const UPCGMetadata* Metadata = Data ? Data->ConstMetadata() : nullptr;
  const FPCGMetadataAttribute* Found = Metadata ? Metadata->GetConstAttribute(Attribute) : nullptr;
  if (!Found) return Values;
  if (const auto* Points = Cast<UPCGPointData>(const_cast<UPCGData*>(Data))) {
    for (const FPCGPoint& Point : Points->GetPoints()) Values.push_back(std::get<T>(Found->GetValueFromItemKey(Point.MetadataEntry)));
  } else {
    for (int64 Key = 0; Key < Metadata->GetItemCountForChild(); ++Key) Values.push_back(std::get<T>(Found->GetValueFromItemKey(Key)));
  }
  return Values;
}
