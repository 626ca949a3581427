/*
 * Keeps a graph of which pieces touch and computes, a small step at a time, how much support
 * reaches each piece from the grounded ones. When a piece changes, its grid cells and contacts are
 * rebuilt at once and the ids concerned go into DirtyIds. A pass starts from one of those,
 * collects its linked component, seeds the grounded pieces, spreads support along the links and
 * queues results until they are taken. A change to the records aborts the running pass and puts
 * its ids back, so a pass can rely on its nodes and links staying as they are.
 */
#include "KestruneGame/Construction/QD_StructureSupportGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "Object/CoreStructs.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_StructureSupportInput, KestruneGame) {
  constexpr EPropertyFlags Script = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, Id, Script);
  QD_PROPERTY(R, ParentId, Script);
  QD_PROPERTY(R, Location, Script);
  QD_PROPERTY(R, Sockets, Script);
  QD_PROPERTY(R, BodyTransform, Script);
  QD_PROPERTY(R, BodyBounds, Script);
  QD_PROPERTY(R, bHasBody, Script);
  QD_PROPERTY(R, bReady, Script);
  QD_PROPERTY(R, bCanCollapse, Script);
  QD_PROPERTY(R, bGrounded, Script);
  QD_PROPERTY(R, MaxSupport, Script);
  QD_PROPERTY(R, MinSupport, Script);
  QD_PROPERTY(R, HorizontalLoss, Script);
  QD_PROPERTY(R, VerticalLoss, Script);
}

QD_IMPLEMENT_STRUCT(FQD_StructureSupportResult, KestruneGame) {
  // Results are copies made by MakeResult, so scripts read them but cannot change the graph
  // through them.
  constexpr EPropertyFlags ReadOnly = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, Id, ReadOnly);
  QD_PROPERTY(R, Support, ReadOnly);
  QD_PROPERTY(R, MinSupport, ReadOnly);
  QD_PROPERTY(R, MaxSupport, ReadOnly);
  QD_PROPERTY(R, bFailing, ReadOnly);
  QD_PROPERTY(R, bGrounded, ReadOnly);
  QD_PROPERTY(R, Location, ReadOnly);
}

QD_IMPLEMENT_CLASS(UQD_StructureSupportGraph, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  // Step is not in this table, so scripts drive a pass through Advance.
  QD_FUNCTION(R, UpdateRecord, Callable, {"Input"});
  QD_FUNCTION(R, RemoveRecord, Callable, {"Id"});
  QD_FUNCTION(R, Advance, Callable, {"BudgetMilliseconds"});
  QD_FUNCTION(R, TakeResults, Callable, {"MaxResults"});
  QD_FUNCTION(R, ResetGraph, Callable);
  QD_FUNCTION(R, HasPendingWork, Callable | FUNC_Const);
  QD_FUNCTION(R, GetSupportChain, Callable | FUNC_Const, {"Id"});
  QD_FUNCTION(R, GetNeighborLocations, Callable | FUNC_Const, {"Id"});
  QD_FUNCTION(R, GetRecordCount, Callable | FUNC_Const);
  QD_FUNCTION(R, GetContactCount, Callable | FUNC_Const);
}

namespace {

// Measured in the body's own space, so a body scaled by 2 is reached from 80 world units away.
constexpr double ContactReach = 40.0;
constexpr double CellScale = 0.002;  // cells of 500 units
// A piece covering 16 x 16 x 16 cells, a cube of about 8000 units, is still filed cell by cell;
// anything above goes to OversizedIds.
constexpr double MaxCellsPerNode = 4096.0;
constexpr int32 MaxChainLength = 256;

// Floor rather than truncation keeps the cells equal on both sides of zero: 499 gives cell 0, 500
// gives 1 and -1 gives -1.
int64 CellCoord(double C) { return static_cast<int64>(std::floor(C * CellScale)); }

// Packs 21 bits per axis into 63 bits, which tells cells -1048576 to 1048575 apart on each axis.
uint64 CellKey(int64 X, int64 Y, int64 Z) {
  constexpr uint64 Mask = (uint64(1) << 21) - 1;
  return (uint64(X) & Mask) | ((uint64(Y) & Mask) << 21) | ((uint64(Z) & Mask) << 42);
}

// One axis of a cell key, sign-extended from its 21 bits.
int64 CellAxis(uint64 Key, int32 Axis) {
  const int64 Bits = static_cast<int64>((Key >> (21 * Axis)) & ((uint64(1) << 21) - 1));
  // The upper half of the 21-bit range stands for negative cells: cell -1 is stored as 2097151,
  // and taking off 2097152 gives -1 again.
  return Bits >= (int64(1) << 20) ? Bits - (int64(1) << 21) : Bits;
}

// Into the body's space; a scale of (almost) zero inverts to zero rather than to infinity.
FVector ToBodySpace(const FTransform& Body, const FVector& Point) {
  // A transform scales, rotates and then translates a point, so its inverse undoes the steps from
  // last to first.
  const FVector Unrotated = Body.GetRotation().UnrotateVector(Point - Body.GetTranslation());
  const FVector S = Body.GetScale3D();
  auto Inverse = [](double V) { return std::abs(V) <= 1e-8 ? 0.0 : 1.0 / V; };
  return FVector(Unrotated.X * Inverse(S.X), Unrotated.Y * Inverse(S.Y), Unrotated.Z * Inverse(S.Z));
}

// Bounds that merely touch count as overlapping, which matters for the box of a single socket, as
// it has no volume.
bool Overlaps(const FBox& A, const FBox& B) {
  return A.Min.X <= B.Max.X && B.Min.X <= A.Max.X && A.Min.Y <= B.Max.Y && B.Min.Y <= A.Max.Y &&
         A.Min.Z <= B.Max.Z && B.Min.Z <= A.Max.Z;
}

}  // namespace

// The ids are sorted first, so 3 and 7 give the same key as 7 and 3 and a contact is found
// whichever piece asks.
UQD_StructureSupportGraph::FPairKey UQD_StructureSupportGraph::PairKey(int32 A, int32 B) {
  const auto Lo = static_cast<uint32>(std::min(A, B));
  const auto Hi = static_cast<uint32>(std::max(A, B));
  // The maps hash a 64-bit key as itself: neighbours' pairs share their low bits and would pile
  // up in runs of buckets. A bijective mix keeps every pair's key its own and spreads them.
  uint64 Key = (uint64(Lo) << 32) | Hi;
  Key = (Key ^ (Key >> 30)) * 0xbf58476d1ce4e5b9ull;
  Key = (Key ^ (Key >> 27)) * 0x94d049bb133111ebull;
  return Key ^ (Key >> 31);
}

// One-sided: asks whether a socket of A reaches the body of B, so TestPair calls it both ways
// round. A piece without a body can touch others with its sockets but cannot be touched itself.
bool UQD_StructureSupportGraph::SocketsTouchBody(const FNode& A, const FNode& B) {
  const FQD_StructureSupportInput& Body = B.Input;
  if (!Body.bHasBody || !Body.BodyBounds.IsValid || A.Input.Sockets.empty()) return false;
  for (const FVector& Socket : A.Input.Sockets) {
    const FVector Local = ToBodySpace(Body.BodyTransform, Socket);
    if (Body.BodyBounds.ComputeSquaredDistanceToPoint(Local) <= ContactReach * ContactReach) return true;
  }
  return false;
}

// Goes up one level only and may return a parent that has no record yet, which the caller has to
// check. An id without a node is its own root.
int32 UQD_StructureSupportGraph::RootOf(int32 Id) const {
  const auto It = Nodes.find(Id);
  if (It == Nodes.end()) return Id;
  return It->second.Input.ParentId >= 0 ? It->second.Input.ParentId : Id;
}

// ---- Records ---------------------------------------------------------------------------------

void UQD_StructureSupportGraph::AbortPass() {
  // Ids of the cut-off pass and of results not yet taken become dirty again, because their support
  // may depend on what is about to change. A result already taken is computed again only if its id
  // is in the running pass.
  for (const int32 Id : PassIds) DirtyIds.insert(Id);
  for (std::size_t I = static_cast<std::size_t>(ResultCursor); I < PendingResults.size(); ++I) {
    DirtyIds.insert(PendingResults[I].Id);
  }
  PassIds.clear();
  PassVisited.clear();
  PassQueue.clear();
  PendingResults.clear();
  ResultCursor = 0;
  PassCursor = 0;
  PassPhase = EQD_SupportPassPhase::Idle;
}

void UQD_StructureSupportGraph::RemoveFromParent(int32 Id, int32 ParentId) {
  if (ParentId < 0) return;
  if (auto Set = ChildIdsByParent.find(ParentId); Set != ChildIdsByParent.end()) {
    Set.value().unordered_erase(Id);
    if (Set->second.empty()) ChildIdsByParent.unordered_erase(Set);
  }
}

// Adds a piece or replaces its input; a negative id is ignored. The old parent has to be read
// before Input is overwritten, or the piece would stay listed among that parent's parts. Each call
// restarts the running pass, so changes are best fed in together before Advance.
void UQD_StructureSupportGraph::UpdateRecord(const FQD_StructureSupportInput& Input) {
  if (Input.Id < 0) return;
  const int32 Id = Input.Id;
  AbortPass();
  const auto Existing = Nodes.find(Id);
  const bool bNew = Existing == Nodes.end();
  if (!bNew) RemoveFromParent(Id, Existing->second.Input.ParentId);
  if (!bNew) Unlink(Id);
  Nodes[Id].Input = Input;
  // Filed even when the parent has no record yet, so that the parent finds its waiting parts when
  // it arrives.
  if (Input.ParentId >= 0) ChildIdsByParent[Input.ParentId].insert(Id);
  DirtyIds.insert(Id);
  Link(Id);
  // TestPair leaves out links to a root without a node. Parts that came before this piece may lack
  // such links, so they are tested again now that their root exists.
  if (bNew) {
    if (const auto Children = ChildIdsByParent.find(Id); Children != ChildIdsByParent.end()) {
      const TSet<int32> Parts = Children->second;
      for (const int32 Part : Parts) {
        if (!Nodes.contains(Part)) continue;
        Unlink(Part);
        Link(Part);
      }
    }
  }
}

void UQD_StructureSupportGraph::RemoveRecord(int32 Id) {
  const auto Found = Nodes.find(Id);
  if (Found == Nodes.end()) return;
  AbortPass();
  Unlink(Id);
  // Id must stay in Nodes until its parts are unlinked: their contacts can hold links to it, and
  // RemoveContact would create a blank node by indexing a missing id. The parts keep their nodes,
  // but stay out of the cells until they are updated or a record with this id returns.
  if (const auto Children = ChildIdsByParent.find(Id); Children != ChildIdsByParent.end()) {
    const TSet<int32> Parts = Children->second;
    for (const int32 Part : Parts) {
      if (!Nodes.contains(Part)) continue;
      Unlink(Part);
      DirtyIds.insert(Part);
    }
  }
  RemoveFromParent(Id, Nodes.at(Id).Input.ParentId);
  Nodes.unordered_erase(Id);
  // Comes last, since the abort and the unlinking above may have marked Id dirty.
  DirtyIds.unordered_erase(Id);
}

// Leaves the node in place without contacts, cells or bounds, which is the state Link expects;
// linking twice in a row would list its cell keys twice.
void UQD_StructureSupportGraph::Unlink(int32 Id) {
  const auto Found = Nodes.find(Id);
  if (Found == Nodes.end()) return;
  // A copy, because RemoveContact erases from the node's own set during the loop.
  const TSet<int32> Neighbors = Found->second.NeighborIds;
  for (const int32 Other : Neighbors) RemoveContact(Id, Other);
  FNode& Node = Nodes[Id];
  for (const uint64 Key : Node.CellKeys) {
    if (auto Cell = CellMembers.find(Key); Cell != CellMembers.end()) {
      Cell.value().unordered_erase(Id);
      if (Cell->second.empty()) CellMembers.unordered_erase(Cell);
    }
  }
  Node.CellKeys.clear();
  Node.ContactBounds = FBox();
  OversizedIds.unordered_erase(Id);
}

// Takes back what TestPair counted. Several contacts may carry one link: if sockets of piece 7
// touch the bodies of 11 and 12, both parts of 10, then 7 and 10 are linked with a count of 2.
// Losing the contact with 11 lowers it to 1 and the link stays; at 0 it goes.
void UQD_StructureSupportGraph::RemoveContact(int32 A, int32 B) {
  const auto Entry = Contacts.find(PairKey(A, B));
  if (Entry == Contacts.end()) return;
  for (const auto& [X, Y] : Entry->second) {
    for (const auto& [From, To] : {std::pair{X, Y}, std::pair{Y, X}}) {
      FNode& Node = Nodes[From];
      if (auto Count = Node.LinkCounts.find(To); Count != Node.LinkCounts.end()) {
        if (--Count.value() <= 0) Node.LinkCounts.unordered_erase(Count);
      }
      DirtyIds.insert(From);
    }
  }
  Nodes[A].NeighborIds.unordered_erase(B);
  Nodes[B].NeighborIds.unordered_erase(A);
  Contacts.unordered_erase(Entry);
}

void UQD_StructureSupportGraph::Link(int32 Id) {
  FNode& Node = Nodes[Id];
  FBox Bounds;
  const FQD_StructureSupportInput& In = Node.Input;
  // The body grows by the reach before it is transformed, so rotation and scale act on the reach
  // as they do in SocketsTouchBody.
  if (In.bHasBody && In.BodyBounds.IsValid) Bounds = In.BodyBounds.ExpandBy(ContactReach).TransformBy(In.BodyTransform);
  for (const FVector& Socket : In.Sockets) Bounds += Socket;
  Node.ContactBounds = Bounds;
  // With neither a valid body nor a socket the piece can touch nothing and is filed nowhere.
  if (!Bounds.IsValid) return;
  const int64 X0 = CellCoord(Bounds.Min.X), X1 = CellCoord(Bounds.Max.X);
  const int64 Y0 = CellCoord(Bounds.Min.Y), Y1 = CellCoord(Bounds.Max.Y);
  const int64 Z0 = CellCoord(Bounds.Min.Z), Z1 = CellCoord(Bounds.Max.Z);
  // Multiplied as doubles, since the product of three large ranges could overflow an integer.
  const double CellCount = double(X1 - X0 + 1) * double(Y1 - Y0 + 1) * double(Z1 - Z0 + 1);
  // Oversized pieces are in no cell, so they have to be candidates from the start.
  TArray<int32> Candidates(OversizedIds.begin(), OversizedIds.end());
  if (CellCount > MaxCellsPerNode) {
    // Too large to file: every later piece tests it. Its own candidates are the pieces filed in
    // occupied cells inside its range (every piece is filed under the cells its bounds cover),
    // so the search is bounded by the occupied cells rather than by every piece of the graph.
    for (const auto& [Key, Members] : CellMembers) {
      const int64 X = CellAxis(Key, 0), Y = CellAxis(Key, 1), Z = CellAxis(Key, 2);
      if (X < X0 || X > X1 || Y < Y0 || Y > Y1 || Z < Z0 || Z > Z1) continue;
      Candidates.insert(Candidates.end(), Members.begin(), Members.end());
    }
    OversizedIds.insert(Id);
  } else {
    for (int64 X = X0; X <= X1; ++X) {
      for (int64 Y = Y0; Y <= Y1; ++Y) {
        for (int64 Z = Z0; Z <= Z1; ++Z) {
          const uint64 Key = CellKey(X, Y, Z);
          TSet<int32>& Cell = CellMembers[Key];
          // A piece that shares several cells with this one is listed several times; once its
          // contact is recorded, TestPair returns early for the repeats.
          Candidates.insert(Candidates.end(), Cell.begin(), Cell.end());
          Cell.insert(Id);
          Nodes[Id].CellKeys.push_back(Key);
        }
      }
    }
  }
  for (const int32 Other : Candidates) TestPair(Id, Other);
}

// A contact joins the two pieces that touch, while a link joins the socket's owner to the root of
// the piece whose body it reaches. If a socket of 7 touches 11, a part of 10, contact 7-11 stores
// link 7-10. A contact already recorded is skipped, as counting it twice would leave links that
// RemoveContact takes back only once.
void UQD_StructureSupportGraph::TestPair(int32 A, int32 B) {
  if (A == B || Contacts.contains(PairKey(A, B))) return;
  const auto NodeA = Nodes.find(A);
  const auto NodeB = Nodes.find(B);
  if (NodeA == Nodes.end() || NodeB == Nodes.end()) return;
  if (!NodeA->second.ContactBounds.IsValid || !NodeB->second.ContactBounds.IsValid ||
      !Overlaps(NodeA->second.ContactBounds, NodeB->second.ContactBounds)) {
    return;
  }
  TArray<std::pair<int32, int32>> Links;
  auto AddLink = [&](int32 From, int32 ToPiece) {
    const int32 Root = RootOf(ToPiece);
    if (From == Root || !Nodes.contains(Root)) return;
    const std::pair<int32, int32> Link{std::min(From, Root), std::max(From, Root)};
    // Sockets that match both ways can give the same link, which counts once per contact.
    if (!Contains(Links, Link)) Links.push_back(Link);
  };
  if (SocketsTouchBody(NodeA->second, NodeB->second)) AddLink(A, B);
  if (SocketsTouchBody(NodeB->second, NodeA->second)) AddLink(B, A);
  if (Links.empty()) return;
  for (const auto& [X, Y] : Links) {
    ++Nodes[X].LinkCounts[Y];
    ++Nodes[Y].LinkCounts[X];
    DirtyIds.insert(X);
    DirtyIds.insert(Y);
  }
  Nodes[A].NeighborIds.insert(B);
  Nodes[B].NeighborIds.insert(A);
  Contacts[PairKey(A, B)] = std::move(Links);
}

// ---- Passes ----------------------------------------------------------------------------------

void UQD_StructureSupportGraph::Advance(double BudgetMilliseconds) {
  using FClock = std::chrono::steady_clock;
  const auto Start = FClock::now();
  const auto Deadline = Start + std::chrono::duration_cast<FClock::duration>(
                                    std::chrono::duration<double, std::milli>(std::max(BudgetMilliseconds, 0.0)));
  // A budget of zero or less does no work. Past this check at least one step runs, and no step is
  // interrupted, so a piece with many links can overrun the budget.
  if (Deadline <= Start) return;
  do {
    if (!Step()) return;
  } while (FClock::now() < Deadline);
}

bool UQD_StructureSupportGraph::Step() {
  // A phase that has walked its list hands over to the next one, as one step.
  auto Finished = [&](int32 Size, EQD_SupportPassPhase Next) {
    // Collect and Propagate append to the list they walk, so the size has to be passed in afresh
    // at each step.
    if (PassCursor < Size) return false;
    PassCursor = 0;
    PassPhase = Next;
    return true;
  };
  switch (PassPhase) {
    case EQD_SupportPassPhase::Idle: {
      if (DirtyIds.empty()) return false;
      const int32 Id = *DirtyIds.begin();
      DirtyIds.unordered_erase(DirtyIds.begin());
      if (!Nodes.contains(Id)) return true;
      PassIds.clear();
      PassVisited.clear();
      PassQueue.clear();
      PassIds.push_back(Id);
      PassVisited.insert(Id);
      PassCursor = 0;
      bPassReady = true;
      PassPhase = EQD_SupportPassPhase::Collect;
      return true;
    }
    case EQD_SupportPassPhase::Collect: {
      if (Finished(Num(PassIds), EQD_SupportPassPhase::Seed)) return true;
      const int32 Id = PassIds[PassCursor++];
      // PassIds is both the component's list and the queue of this breadth-first walk.
      for (const auto& [Linked, Count] : Nodes.at(Id).LinkCounts) {
        if (!PassVisited.insert(Linked).second) continue;
        PassIds.push_back(Linked);
        // This pass computes the linked piece as well, so it need not start another.
        DirtyIds.unordered_erase(Linked);
      }
      return true;
    }
    case EQD_SupportPassPhase::Seed: {
      if (Finished(Num(PassIds), EQD_SupportPassPhase::Propagate)) return true;
      const int32 Id = PassIds[PassCursor++];
      FNode& Node = Nodes[Id];
      if (!Node.Input.bReady) bPassReady = false;
      Node.SupportSourceId = -1;
      if (Node.Input.bGrounded) {
        Node.Support = Node.Input.MaxSupport;
        PassQueue.push_back(Id);
      } else {
        // Propagate only raises support, so the old value has to be wiped here for a piece to end
        // up with less than before.
        Node.Support = 0.f;
      }
      return true;
    }
    case EQD_SupportPassPhase::Propagate: {
      if (Finished(Num(PassQueue), EQD_SupportPassPhase::Emit)) return true;
      const int32 SourceId = PassQueue[PassCursor++];
      const FNode& Source = Nodes.at(SourceId);
      for (const auto& [TargetId, Count] : Source.LinkCounts) {
        FNode& Target = Nodes[TargetId];
        const FVector Delta = Source.Input.Location - Target.Input.Location;
        const double Distance = Delta.Size();
        double Loss = Target.Input.HorizontalLoss;
        // Delta points from target to source, so a negative Z means that support climbs. The loss
        // then moves from HorizontalLoss towards VerticalLoss, reached straight up. At 30 degrees
        // the slope is 0.5, acos(0.5) is a third of pi, and two thirds of the way is covered: 0.15
        // with the default losses.
        if (Delta.Z < 0.0) {
          const double Slope = Delta.SizeSquared() < 1e-8 ? 0.0 : Delta.Z / Distance;
          const double Angle = std::acos(std::clamp(1.0 - std::abs(Slope), -1.0, 1.0));
          Loss = Target.Input.HorizontalLoss +
                 (Target.Input.VerticalLoss - Target.Input.HorizontalLoss) * Angle * 2.0 / std::numbers::pi;
        }
        // With the default losses, 200 units on the level leave 1 - 200 * 0.2 * 0.01 = 0.6 of the
        // source's support, so 100 becomes 60 and then 36; 200 units straight up leave 75. Beyond
        // 500 level units the factor turns negative, and the clamp makes it zero.
        double Candidate = (1.0 - Distance * Loss * 0.01) * Source.Support;
        Candidate = std::max(std::min(Candidate, static_cast<double>(Target.Input.MaxSupport)), 0.0);
        // A piece is queued again when a better route reaches it, so that its neighbours see the
        // higher value. Support is capped and a gain must exceed 0.01, so a ring of links cannot
        // keep the queue going.
        if (Candidate > Target.Support + 0.01) {
          Target.Support = static_cast<float>(Candidate);
          Target.SupportSourceId = SourceId;
          PassQueue.push_back(TargetId);
        }
      }
      return true;
    }
    case EQD_SupportPassPhase::Emit: {
      if (PassCursor == Num(PassIds)) {
        PassIds.clear();
        PassVisited.clear();
        PassQueue.clear();
        PassCursor = 0;
        PassPhase = EQD_SupportPassPhase::Idle;
        return true;
      }
      const FNode& Node = Nodes.at(PassIds[PassCursor++]);
      // One piece that is not ready keeps its whole component from failing. Support equal to
      // MinSupport still holds: with default values and level hops of 200 units, the fourth piece
      // from the ground has 12.96 and the fifth, with 7.776, is the first to fail.
      const bool bFailing = bPassReady && Node.Input.bCanCollapse && !Node.Input.bGrounded &&
                            Node.Input.MinSupport > Node.Support;
      PendingResults.push_back(MakeResult(Node, bFailing));
      return true;
    }
  }
  return false;
}

FQD_StructureSupportResult UQD_StructureSupportGraph::MakeResult(const FNode& Node, bool bFailing) const {
  FQD_StructureSupportResult Result;
  Result.Id = Node.Input.Id;
  Result.Location = Node.Input.Location;
  Result.Support = Node.Support;
  Result.MinSupport = Node.Input.MinSupport;
  Result.MaxSupport = Node.Input.MaxSupport;
  Result.bGrounded = Node.Input.bGrounded;
  Result.bFailing = bFailing;
  return Result;
}

// Reads on from ResultCursor instead of erasing from the front, and clears the list once all of it
// is read: 10 results taken 4 at a time come as 4, 4 and 2. A MaxResults of zero or less takes
// nothing.
TArray<FQD_StructureSupportResult> UQD_StructureSupportGraph::TakeResults(int32 MaxResults) {
  TArray<FQD_StructureSupportResult> Out;
  const int32 Available = Num(PendingResults) - ResultCursor;
  const int32 Count = std::min(MaxResults, Available);
  if (Count > 0) {
    Out.assign(PendingResults.begin() + ResultCursor, PendingResults.begin() + ResultCursor + Count);
    ResultCursor += Count;
  }
  if (ResultCursor >= Num(PendingResults)) {
    PendingResults.clear();
    ResultCursor = 0;
  }
  return Out;
}

// Unlike AbortPass, this drops untaken results for good and marks nothing dirty. bPassReady needs
// no reset, as the next pass sets it.
void UQD_StructureSupportGraph::ResetGraph() {
  Nodes.clear();
  ChildIdsByParent.clear();
  CellMembers.clear();
  OversizedIds.clear();
  Contacts.clear();
  DirtyIds.clear();
  PassIds.clear();
  PassVisited.clear();
  PassQueue.clear();
  PendingResults.clear();
  ResultCursor = 0;
  PassCursor = 0;
  PassPhase = EQD_SupportPassPhase::Idle;
}

// Results not yet taken count as work too, so this stays true until TakeResults has drained them.
bool UQD_StructureSupportGraph::HasPendingWork() const {
  return PassPhase != EQD_SupportPassPhase::Idle || !DirtyIds.empty() || ResultCursor < Num(PendingResults);
}

// Follows SupportSourceId from the piece itself back towards the ground. Empty while work is
// pending, because sources may be half computed; untaken results therefore have to be fetched
// first. The walk ends before a piece that is missing, not ready or already visited, and after 256
// entries at most.
TArray<FQD_StructureSupportResult> UQD_StructureSupportGraph::GetSupportChain(int32 Id) const {
  TArray<FQD_StructureSupportResult> Chain;
  if (HasPendingWork()) return Chain;
  TSet<int32> Visited;
  int32 Current = Id;
  while (Num(Chain) < MaxChainLength) {
    const auto Found = Nodes.find(Current);
    if (Found == Nodes.end() || !Found->second.Input.bReady || !Visited.insert(Current).second) break;
    // The chain does not judge failure, so bFailing is false in its entries.
    Chain.push_back(MakeResult(Found->second, false));
    if (Found->second.Input.bGrounded || Found->second.SupportSourceId < 0) break;
    Current = Found->second.SupportSourceId;
  }
  return Chain;
}

// Goes by links rather than by contacts, so touching the body of a part yields the location of its
// parent. Links are rebuilt as records change, so no pass has to finish first.
TArray<FVector> UQD_StructureSupportGraph::GetNeighborLocations(int32 Id) const {
  TArray<FVector> Locations;
  const auto Found = Nodes.find(Id);
  if (Found == Nodes.end()) return Locations;
  for (const auto& [Linked, Count] : Found->second.LinkCounts) {
    if (const auto Other = Nodes.find(Linked); Other != Nodes.end()) Locations.push_back(Other->second.Input.Location);
  }
  return Locations;
}
