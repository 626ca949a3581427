/*
 * Tests the debug snapshot of a running tree: it stays empty until capture is switched on, and
 * nodes, values and observations are capped while the overflow is counted. Each test starts an
 * instance through Run, ticks it and checks what GetDebugSnapshot returns. Capture is enabled
 * after Run, yet values recorded in Enter are expected, so the tests rely on Enter running in the
 * first Tick and not in Start.
 */
#include <gtest/gtest.h>

#include "BtTestTypes.h"

using namespace BtTest;
using FBtSnapshotTest = FBtTest;

TEST_F(FBtSnapshotTest, CaptureOffRecordsNothing) {
  Scripts()["N"].Enter = [](UBtTestTask& Node) {
    Node.RecordDebugValue("Speed", "fast");
    return EBtResult::Running;
  };
  UBtInstance* Instance = Run(Compile(Task("N")));
  Instance->Tick(0.1);
  const FBtDebugSnapshot Snapshot = Instance->GetDebugSnapshot();
  EXPECT_EQ(Snapshot.SchemaVersion, 1);
  EXPECT_TRUE(Snapshot.Nodes.empty());
  EXPECT_EQ(Snapshot.Revision, 0);
}

TEST_F(FBtSnapshotTest, LargeDefinitionsKeepTheFirst512Nodes) {
  UBtNodeDefinition* Root = UBtNodeDefinition::MakeCollection(EBtNodeKind::ParallelAll, "Wide");
  UBtNodeDefinition* Leaf = Task("T");
  // One leaf declaration is added 599 times; with the root that makes 600 nodes, so 600 - 512 = 88
  // are dropped.
  for (int32 I = 0; I < 599; ++I) Root->AddChild(Leaf);
  UBtInstance* Instance = Run(Compile(Root));
  Instance->SetDebugCaptureEnabled(true);
  Instance->Tick(0.1);
  const FBtDebugSnapshot Snapshot = Instance->GetDebugSnapshot();
  EXPECT_EQ(Snapshot.TotalNodes, 600);
  EXPECT_EQ(Snapshot.Nodes.size(), 512u);
  EXPECT_EQ(Snapshot.DroppedNodes, 88);
  EXPECT_EQ(Snapshot.Nodes[1].Path, "Wide/0:T");
  EXPECT_EQ(Snapshot.Nodes[1].Phase, EBtPhase::Running);
  EXPECT_TRUE(Snapshot.bCapturedValues);
  Instance->SetDebugCaptureEnabled(false);
  EXPECT_TRUE(Instance->GetDebugSnapshot().Nodes.empty());
  Instance->SetDebugCaptureEnabled(true);
  EXPECT_EQ(Instance->GetDebugSnapshot().Nodes.size(), 512u);
}

TEST_F(FBtSnapshotTest, ValuesAndObservationsAreBounded) {
  Scripts()["N"].Enter = [](UBtTestTask& Node) {
    Node.RecordDebugValue("Same", "first");
    Node.RecordDebugValue("Same", "second");
    // "Same" takes one slot because its second value replaces the first. With V0 to V15 that makes
    // 17 names for 16 slots, so one is dropped; the unnamed value and the NaN timer must not raise
    // that count.
    for (int32 I = 0; I < 16; ++I) Node.RecordDebugValue(FName(FString::Printf("V%d", I)), "x");
    Node.RecordDebugValue(NAME_None, "ignored");
    Node.RecordDebugTimer("Bad", std::nan(""), 1.0);
    return EBtResult::Running;
  };
  UBtInstance* Instance = Run(Compile(Task("N")));
  Instance->SetDebugCaptureEnabled(true);
  Instance->Tick(0.1);
  // Recorded between ticks, so it must neither appear nor count as dropped.
  Cast<UBtTestTask>(Instance->GetNode(0))->RecordDebugValue("Outside", "no");
  FBtDebugSnapshot Snapshot = Instance->GetDebugSnapshot();
  ASSERT_EQ(Snapshot.Nodes.size(), 1u);
  const FBtDebugNode& Node = Snapshot.Nodes[0];
  ASSERT_EQ(Node.Values.size(), 16u);
  EXPECT_EQ(Node.Values[0].Name, "Same");
  EXPECT_EQ(Node.Values[0].Value, "second");
  EXPECT_EQ(Snapshot.DroppedValues, 1);
  for (int32 I = 0; I < 20; ++I) Instance->Tick(0.1);
  Snapshot = Instance->GetDebugSnapshot();
  EXPECT_EQ(Snapshot.Nodes[0].Observations.size(), 16u);
  EXPECT_GT(Snapshot.DroppedValues, 1);
  EXPECT_EQ(Snapshot.Nodes[0].Observations.back().Kind, EBtTraceKind::Tick);
}
