#include "KestruneGame/Quests/QD_QuestGraphBuilder.h"

#include <nlohmann/json.hpp>

#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"

using FJson = nlohmann::json;

namespace {
struct FRegisterQuestDocumentReader {
  FRegisterQuestDocumentReader() {
    FDataAssetLoader::RegisterDocumentReader("/Script/KestruneGame.QD_QuestAsset", &FQD_QuestGraphBuilder::ReadDocument);
  }
} GRegisterQuestDocumentReader;

bool IsInGraph(const UQD_QuestAsset* Asset, const UQD_CommonGraphNode* Node) {
  return Contains(Asset->AllNodes, Node);
}

// A cycle through flow nodes only: the flow evaluation and flow entry recurse along these.
bool HasFlowCycle(const UQD_QuestAsset* Asset) {
  enum class EMark : uint8 { None, Open, Done };
  TMap<const UQD_CommonGraphNode*, EMark> Marks;
  for (const UQD_CommonGraphNode* Root : Asset->AllNodes) {
    if (!Cast<UQD_QuestFlowNode>(Root) || Marks[Root] != EMark::None) continue;
    // Iterative depth-first search: (node, next successor index).
    TArray<std::pair<const UQD_CommonGraphNode*, int32>> Stack{{Root, 0}};
    Marks[Root] = EMark::Open;
    while (!Stack.empty()) {
      auto& [Node, Index] = Stack.back();
      const auto& Next = Node->GetOutgoingNodes(0);
      if (Index >= Num(Next)) {
        Marks[Node] = EMark::Done;
        Stack.pop_back();
        continue;
      }
      const UQD_CommonGraphNode* Succ = Next[Index++].Get();
      if (!Cast<UQD_QuestFlowNode>(Succ)) continue;
      EMark& Mark = Marks[Succ];
      if (Mark == EMark::Open) return true;
      if (Mark == EMark::None) {
        Mark = EMark::Open;
        Stack.push_back({Succ, 0});
      }
    }
  }
  return false;
}

bool ExceedsDepth(const FJson& Root, int32 MaxDepth) {
  TArray<std::pair<const FJson*, int32>> Stack{{&Root, 1}};
  while (!Stack.empty()) {
    const auto [Value, Depth] = Stack.back();
    Stack.pop_back();
    if (Depth > MaxDepth) return true;
    if (!Value->is_structured()) continue;
    for (const FJson& Child : *Value) Stack.push_back({&Child, Depth + 1});
  }
  return false;
}

const FJson* Member(const FJson& Object, const char* Name) {
  auto It = Object.find(Name);
  return It == Object.end() ? nullptr : &*It;
}
}  // namespace

UQD_QuestAsset* FQD_QuestGraphBuilder::NewQuest(FGameplayTag QuestTag, UObject* Outer, FName Name) {
  auto* Quest = NewObject<UQD_QuestAsset>(Outer ? Outer : GetTransientPackage(), Name);
  Quest->QuestTag = QuestTag;
  return Quest;
}

UQD_QuestBaseNode* FQD_QuestGraphBuilder::AddNode(UClass* NodeClass, FName Name) {
  if (!NodeClass || !NodeClass->IsChildOf(UQD_QuestBaseNode::StaticClass()) || !NodeClass->CanBeInstantiated()) {
    return nullptr;
  }
  auto* Node = NewObject<UQD_QuestBaseNode>(Asset, NodeClass, Name);
  Asset->AllNodes.push_back(Node);
  return Node;
}

void FQD_QuestGraphBuilder::Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot) {
  if (!From || Slot < 0 || Slot >= MaxLinksPerNode) return;
  if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
  From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
}

void FQD_QuestGraphBuilder::Chain(std::initializer_list<UQD_CommonGraphNode*> Nodes) {
  for (auto It = Nodes.begin(); It + 1 < Nodes.end(); ++It) Link(*It, *(It + 1));
}

EQD_CompilationState FQD_QuestGraphBuilder::Compile(FString* OutError) {
  FString Error;
  auto Fail = [&](FString Reason) {
    Error = std::move(Reason);
    Asset->CompilationState = EQD_CompilationState::Error;
    if (OutError) *OutError = Error;
    return EQD_CompilationState::Error;
  };
  if (Num(Asset->AllNodes) > MaxNodes) return Fail(FString::Printf("more than %d nodes", MaxNodes));
  Asset->StartNode = nullptr;
  Asset->EndNode = nullptr;
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (!Node) return Fail("a node is missing");
    Node->IngoingNodes.clear();
    if (auto* Start = Cast<UQD_QuestStartNode>(Node)) {
      if (Asset->StartNode) return Fail("more than one start node");
      Asset->StartNode = Start;
    }
    if (auto* End = Cast<UQD_QuestEndNode>(Node); End && !Asset->EndNode) Asset->EndNode = End;
    if (!Node->NodeID.IsValid()) {
      Node->NodeID = FGuid::NewDeterministicGuid(Asset->QuestTag.ToString() + "/" + Node->GetName());
    }
  }
  if (!Asset->StartNode) return Fail("no start node");
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (Asset->FindNodeByGuid(Node->NodeID) != Node) return Fail("two nodes share the NodeID " + Node->NodeID.ToString());
    for (const FQD_OutgoingNodesList& Slot : Node->OutgoingNodes) {
      if (Num(Slot.OutgoingNodes) > MaxLinksPerNode) return Fail("node " + Node->GetName() + " has too many links");
      for (UQD_CommonGraphNode* Next : Slot.OutgoingNodes) {
        if (!Next) continue;
        if (!IsInGraph(Asset, Next)) return Fail("node " + Node->GetName() + " links to a node outside the graph");
        AddUnique(Next->IngoingNodes, TObjectPtr<UQD_CommonGraphNode>(Node));
      }
    }
  }
  if (HasFlowCycle(Asset)) return Fail("its flow nodes form a cycle");
  Asset->CompilationState = Asset->EndNode ? EQD_CompilationState::Compiled : EQD_CompilationState::Warning;
  if (OutError) *OutError = Asset->EndNode ? FString() : FString("no end node");
  return Asset->CompilationState;
}

bool FQD_QuestGraphBuilder::ReadDocument(UObject* Object, const FString& DocumentText, FString& OutError) {
  auto* Asset = Cast<UQD_QuestAsset>(Object);
  auto Refuse = [&](const FString& Reason) {
    OutError = Reason;
    UE_LOG(LogQDQuestStateSubsystem, Error, "Quest asset %s refused: %s", *GetPathNameSafe(Object), *Reason);
    return false;
  };
  if (!Asset) return Refuse("not a quest asset");
  if (static_cast<int64>(DocumentText.size()) > MaxDocumentBytes) return Refuse("the document is too large");
  const FJson Doc = FJson::parse(DocumentText, nullptr, /*allow_exceptions=*/false);
  if (Doc.is_discarded() || !Doc.is_object()) return Refuse("the document is not a JSON object");
  if (ExceedsDepth(Doc, MaxDocumentDepth)) return Refuse("the document nests too deeply");

  if (const FJson* Props = Member(Doc, "Properties"); Props && Props->is_object()) {
    FJson Own = *Props;
    // What the compile finds is not taken from the document.
    for (const char* Derived : {"CompilationState", "StartNode", "EndNode", "AllNodes"}) Own.erase(Derived);
    FString Error;
    if (!FDataAssetLoader::ApplyPropertiesFromText(Asset, Own.dump(), &Error)) return Refuse(Error);
  }
  // A tag that names no registered tag would make a quest no trigger or save could find.
  if (!UGameplayTagsManager::Get().RequestGameplayTag(Asset->QuestTag.GetTagName(), false).IsValid()) {
    return Refuse("it has no known QuestTag");
  }

  const FJson* Nodes = Member(Doc, "Nodes");
  if (!Nodes || !Nodes->is_array()) return Refuse("it has no \"Nodes\" array");
  if (Nodes->size() > static_cast<std::size_t>(MaxNodes)) return Refuse(FString::Printf("more than %d nodes", MaxNodes));
  FQD_QuestGraphBuilder Builder(Asset);
  TMap<FString, UQD_QuestBaseNode*> ByName;
  for (const FJson& Entry : *Nodes) {
    const FJson* Name = Entry.is_object() ? Member(Entry, "Name") : nullptr;
    const FJson* Class = Entry.is_object() ? Member(Entry, "Class") : nullptr;
    if (!Name || !Name->is_string() || Name->get_ref<const std::string&>().empty() || Name->get_ref<const std::string&>().size() > 64) {
      return Refuse("a node has no usable \"Name\"");
    }
    const FString NodeName = Name->get<std::string>();
    if (ByName.contains(NodeName)) return Refuse("two nodes are named " + NodeName);
    UClass* NodeClass = Class && Class->is_string() ? FindClassByPath(Class->get<std::string>()) : nullptr;
    UQD_QuestBaseNode* Node = Builder.AddNode(NodeClass, FName(NodeName));
    if (!Node) return Refuse("node " + NodeName + " has an unknown node class");
    if (const FJson* Id = Member(Entry, "NodeID")) {
      if (!Id->is_string() || !FGuid::Parse(Id->get<std::string>(), Node->NodeID)) return Refuse("node " + NodeName + " has an unreadable NodeID");
    }
    if (const FJson* Props = Member(Entry, "Properties"); Props && Props->is_object()) {
      FJson Own = *Props;
      for (const char* Derived : {"OutgoingNodes", "IngoingNodes", "NodeID"}) Own.erase(Derived);
      FString Error;
      if (!FDataAssetLoader::ApplyPropertiesFromText(Node, Own.dump(), &Error)) return Refuse("node " + NodeName + ": " + Error);
    }
    ByName.insert_or_assign(NodeName, Node);
  }
  for (const FJson& Entry : *Nodes) {
    const FJson* Next = Member(Entry, "Next");
    if (!Next) continue;
    UQD_QuestBaseNode* From = ByName[Entry["Name"].get<std::string>()];
    if (!Next->is_array() || Next->size() > static_cast<std::size_t>(MaxLinksPerNode)) {
      return Refuse("node " + From->GetName() + " has an unusable \"Next\"");
    }
    for (const FJson& To : *Next) {
      auto It = To.is_string() ? ByName.find(To.get<std::string>()) : ByName.end();
      if (It == ByName.end()) return Refuse("node " + From->GetName() + " links to an unknown node");
      Builder.Link(From, It->second);
    }
  }
  FString Error;
  if (Builder.Compile(&Error) == EQD_CompilationState::Error) return Refuse(Error);
  return true;
}
