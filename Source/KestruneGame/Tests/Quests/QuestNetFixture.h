#pragma once
// A server with clients whose quest subsystems loaded the quests a test built.

#include <memory>

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "QuestTestTypes.h"
#include "World/World.h"

class QuestNet : public ::testing::Test {
 protected:
  // Makes the quests known, then starts a server with NumClients clients and waits for the
  // quest state everywhere.
  void Start(TArray<UQD_QuestAsset*> InQuests, int32 NumClients = 1) {
    Assets = std::make_unique<QuestTest::FScopedQuestAssets>(std::move(InQuests));
    StartNet(NumClients);
  }
  // A new server and clients for the quests already made known.
  void StartNet(int32 NumClients = 1) {
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = NumClients;
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    ASSERT_TRUE(QuestTest::WaitForQuests(*Net));
    Server = QuestTest::Quests(Net->GetServerWorld());
    ServerActor = QuestTest::Actor(Net->GetServerWorld());
    Player = Net->GetServerPlayerController(0)->GetPlayerState<APlayerState>();
  }
  void TearDown() override {
    Net.reset();
    Assets.reset();
  }
  UWorld* Client(int32 I = 0) const { return Net->GetClientWorld(I); }
  // A quest: Start -> one verb per name, each on to End.
  UQD_QuestAsset* Linear(const FString& Name, TArray<FString> Verbs, FQD_QuestGraphBuilder* OutBuilder = nullptr) {
    UQD_QuestAsset* Quest = QuestTest::NewQuestAsset("QA_" + Name, QuestTest::Tag(Name));
    FQD_QuestGraphBuilder B(Quest);
    auto* S = B.AddNode<UQD_QuestStartNode>(FName("Start"));
    auto* E = B.AddNode<UQD_QuestEndNode>(FName("End"));
    for (const FString& V : Verbs) {
      UQuestTestVerb* Verb = QuestTest::AddVerb(B, V);
      B.Chain({S, Verb->GetVerbNode(), E});
    }
    if (OutBuilder) *OutBuilder = B;
    B.Compile();
    return Quest;
  }
  static UQD_QuestVerbNode* NodeOf(UQD_QuestAsset* Quest, const char* Name) {
    for (UQD_CommonGraphNode* N : Quest->AllNodes) {
      if (N->GetName() == Name) return Cast<UQD_QuestVerbNode>(N);
    }
    return nullptr;
  }
  static UQuestTestVerb* VerbOf(UQD_QuestAsset* Quest, const char* Name) {
    return Cast<UQuestTestVerb>(NodeOf(Quest, Name)->Verb.Get());
  }
  static FQD_QuestObjective Objective(UQD_QuestAsset* Quest, const char* Name) {
    return {Quest->GetQuestTag(), NodeOf(Quest, Name)->NodeID};
  }

  FLogCapture Log;
  std::unique_ptr<QuestTest::FScopedQuestAssets> Assets;
  std::unique_ptr<FNetTestFixture> Net;
  UQD_QuestStateSubsystem* Server = nullptr;
  AQD_QuestReplicationActor* ServerActor = nullptr;
  APlayerState* Player = nullptr;
};

