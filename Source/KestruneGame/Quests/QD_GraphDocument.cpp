/*
 * Builds a graph asset from JSON text and tests graphs for cycles. Read bounds the text and its
 * nesting, applies the asset's own properties, then goes over the nodes twice: the first pass
 * creates them all, the second links them by name, since a link may point to a node further down.
 * The first problem stops the reading with a reason in OutError, and whatever was applied or
 * linked by then stays in place.
 */
#include "KestruneGame/Quests/QD_GraphDocument.h"

#include <nlohmann/json.hpp>

#include "KestruneGame/Quests/QD_CommonGraph.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"

using FJson = nlohmann::json;

namespace {
// Measures with its own stack, so deep nesting cannot exhaust the call stack. The root counts as
// depth 1 and plain values count too: {"Nodes":[{"Name":"a"}]} reaches 4.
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

// Null means the member is absent; a member holding a JSON null comes back as a value, which the
// callers' type checks then sort out.
const FJson* Member(const FJson& Object, const char* Name) {
  auto It = Object.find(Name);
  return It == Object.end() ? nullptr : &*It;
}

// Node names become object names: short, and nothing that reads as a path.
bool IsUsableName(const FJson* Name, int32 MaxLength) {
  if (!Name || !Name->is_string()) return false;
  const std::string& Text = Name->get_ref<const std::string&>();
  if (Text.empty() || Text.size() > static_cast<std::size_t>(MaxLength)) return false;
  for (const char C : Text) {
    const bool bWord = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-';
    if (!bWord) return false;
  }
  return true;
}

// Works on a copy without the derived names, so a document cannot overwrite fields that are filled
// by other means. Such names are dropped silently, not refused.
bool ApplyOwnProperties(UObject* Object, const FJson& Props, std::initializer_list<const char*> Derived, FString& Error) {
  FJson Own = Props;
  for (const char* Name : Derived) Own.erase(Name);
  return FDataAssetLoader::ApplyPropertiesFromText(Object, Own.dump(), &Error);
}
}  // namespace

void FQD_GraphDocument::Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot) {
  if (!From || Slot < 0) return;
  // Slots are added up to the one asked for: slot 2 on a node with one slot gives three, with slot
  // 1 left empty. Only the forward link is written; the target's IngoingNodes is not touched.
  if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
  From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
}

// Follows slot 0 only. Open marks nodes on the current path and Done those fully explored, so
// meeting an Open node is a cycle. With A to B, A to C and B to C, C is Done when A reaches it,
// which is no cycle. IsMember is asked before any null test, so it has to cope with null.
bool FQD_GraphDocument::HasCycleThrough(const UQD_CommonGraphAsset* Asset, bool (*IsMember)(const UQD_CommonGraphNode*)) {
  enum class EMark : uint8 { None, Open, Done };
  TMap<const UQD_CommonGraphNode*, EMark> Marks;
  for (const UQD_CommonGraphNode* Root : Asset->AllNodes) {
    if (!IsMember(Root) || Marks[Root] != EMark::None) continue;
    // Depth first with an explicit stack: (node, next successor index).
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
      // The index moves on before the push below, which may reallocate the stack and leave Node
      // and Index dangling; neither may be used after it.
      const UQD_CommonGraphNode* Succ = Next[Index++].Get();
      if (!IsMember(Succ)) continue;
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

bool FQD_GraphDocument::Read(UQD_CommonGraphAsset* Asset, const FString& DocumentText, const FQD_GraphDocumentLimits& Limits,
                             std::initializer_list<const char*> DerivedAssetProperties, const FAddNode& AddNode,
                             FString& OutError) {
  auto Refuse = [&](const FString& Reason) {
    OutError = Reason;
    return false;
  };
  if (!Asset) return Refuse("no asset");
  // Tested on the raw text, so an oversized document is never parsed.
  if (static_cast<uint64>(DocumentText.size()) > static_cast<uint64>(Limits.MaxBytes)) return Refuse("the document is too large");
  // With exceptions off, a syntax error yields a discarded value, which the next test catches.
  const FJson Doc = FJson::parse(DocumentText, nullptr, /*allow_exceptions=*/false);
  if (Doc.is_discarded() || !Doc.is_object()) return Refuse("the document is not a JSON object");
  if (ExceedsDepth(Doc, Limits.MaxDepth)) return Refuse("the document nests too deeply");

  if (const FJson* Props = Member(Doc, "Properties"); Props && Props->is_object()) {
    FString Error;
    if (!ApplyOwnProperties(Asset, *Props, DerivedAssetProperties, Error)) return Refuse(Error);
  }

  const FJson* Nodes = Member(Doc, "Nodes");
  if (!Nodes || !Nodes->is_array()) return Refuse("it has no \"Nodes\" array");
  if (Nodes->size() > static_cast<std::size_t>(Limits.MaxNodes)) return Refuse(FString::Printf("more than %d nodes", Limits.MaxNodes));
  TMap<FString, UQD_CommonGraphNode*> ByName;
  for (const FJson& Entry : *Nodes) {
    const FJson* Name = Entry.is_object() ? Member(Entry, "Name") : nullptr;
    if (!IsUsableName(Name, Limits.MaxNameLength)) return Refuse("a node has no usable \"Name\"");
    const FString NodeName = Name->get<std::string>();
    // Links refer to nodes by name, so a name must stand for one node only.
    if (ByName.contains(NodeName)) return Refuse("two nodes are named " + NodeName);
    const FJson* Class = Member(Entry, "Class");
    UClass* NodeClass = Class && Class->is_string() ? FindClassByPath(Class->get<std::string>()) : nullptr;
    // The caller's AddNode makes the node and may turn a class down by returning null, which is
    // reported like a class path that was not found.
    UQD_CommonGraphNode* Node = NodeClass ? AddNode(NodeClass, FName(NodeName)) : nullptr;
    if (!Node) return Refuse("node " + NodeName + " has an unknown node class");
    // The ID is optional: without one the node keeps what it had after AddNode. One that is
    // present but unreadable refuses the document.
    if (const FJson* Id = Member(Entry, "NodeID")) {
      if (!Id->is_string() || !FGuid::Parse(Id->get<std::string>(), Node->NodeID)) return Refuse("node " + NodeName + " has an unreadable NodeID");
    }
    if (const FJson* Props = Member(Entry, "Properties"); Props && Props->is_object()) {
      FString Error;
      if (!ApplyOwnProperties(Node, *Props, {"OutgoingNodes", "IngoingNodes", "NodeID"}, Error)) return Refuse("node " + NodeName + ": " + Error);
    }
    ByName.insert_or_assign(NodeName, Node);
  }

  auto LinkSlot = [&](UQD_CommonGraphNode* From, const FJson& Names, int32 Slot) {
    if (!Names.is_array() || Names.size() > static_cast<std::size_t>(Limits.MaxLinksPerSlot)) return false;
    for (const FJson& To : Names) {
      // A value that is not a string and a name that no node has both end up as end(), so one test
      // refuses either.
      auto It = To.is_string() ? ByName.find(To.get<std::string>()) : ByName.end();
      if (It == ByName.end()) return false;
      Link(From, It->second, Slot);
    }
    return true;
  };
  for (const FJson& Entry : *Nodes) {
    // The first pass made sure that each entry has a string "Name" with a node in ByName, so
    // neither lookup can miss here.
    UQD_CommonGraphNode* From = ByName[Entry["Name"].get<std::string>()];
    const FJson* Next = Member(Entry, "Next");
    const FJson* Outputs = Member(Entry, "Outputs");
    // "Next" is the short form for slot 0: ["b"] there links like [["b"]] in "Outputs", so having
    // both would be ambiguous.
    if (Next && Outputs) return Refuse("node " + From->GetName() + " has both \"Next\" and \"Outputs\"");
    if (Next && !LinkSlot(From, *Next, 0)) return Refuse("node " + From->GetName() + " has an unusable \"Next\"");
    if (Outputs) {
      // With a limit of one slot or less, "Outputs" is refused altogether and "Next" is the only
      // way to link.
      if (Limits.MaxSlots <= 1 || !Outputs->is_array() || Outputs->size() > static_cast<std::size_t>(Limits.MaxSlots)) {
        return Refuse("node " + From->GetName() + " has unusable \"Outputs\"");
      }
      for (std::size_t Slot = 0; Slot < Outputs->size(); ++Slot) {
        // Done even for an empty list, so the node gets as many slots as the document gives:
        // [["a"],[],[]] makes three, though only the first holds a link.
        if (Num(From->OutgoingNodes) <= static_cast<int32>(Slot)) From->OutgoingNodes.resize(Slot + 1);
        if (!LinkSlot(From, (*Outputs)[Slot], static_cast<int32>(Slot))) return Refuse("node " + From->GetName() + " has unusable \"Outputs\"");
      }
    }
  }
  return true;
}
