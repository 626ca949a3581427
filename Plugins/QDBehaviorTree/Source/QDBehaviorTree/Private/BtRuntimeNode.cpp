/*
 * Decides where node objects live and links each node to the host that runs it. While an arena is
 * open on the thread, new nodes are packed into it one after another; without one, or when it is
 * full, they come from the heap, and the mark behind each object lets deletion tell which. An
 * arena is freed when it is both closed and without live users, whichever happens last. Node
 * methods reach their host through Instance and return an empty or false answer when it is gone.
 * UBtSetTo is a small task that copies a value between two providers.
 */
#include "BtRuntimeNode.h"

#include <cstdint>
#include <new>

#include "BtNodeArena.h"

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "Core/HugePagePool.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

// ---- Node placement -----------------------------------------------------------------------

// Every node object is followed by a mark naming its arena (none: it came from the heap). The
// mark sits past the object's size rounded to 8, and sized deletion finds it again; objects stay
// 16-byte aligned.
struct FBtNodeMark {
  FBtNodeArena* Arena = nullptr;
};

// The alignment makes the size of this header a multiple of 16, so the bytes right behind it are
// as well aligned as the header itself.
struct alignas(16) FBtNodeArena {
  std::size_t Capacity = 0;
  // Counts from Bytes(), head included. It only grows, as deleting a node does not give its room
  // back.
  std::size_t Used = 0;
  FBtNodeArena* Previous = nullptr;  // the arena open before this one, restored at close
  // Nodes not yet deleted, plus one for the head if there is one.
  int32 Live = 0;
  bool bOpen = true;
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {
// The innermost open arena, from which Previous leads to the outer ones. Being per thread, it does
// not catch nodes created on other threads.
thread_local FBtNodeArena* GOpenArena = nullptr;

// Rounds up to 16: 16 stays 16 and 17 becomes 32. MarkOffset does the same with 8, so 20 becomes
// 24.
constexpr std::size_t RoundUp(std::size_t Size) { return (Size + 15) & ~static_cast<std::size_t>(15); }
constexpr std::size_t MarkOffset(std::size_t Size) { return (Size + 7) & ~static_cast<std::size_t>(7); }

// Arena blocks, instances and contexts come from huge-page chunks: a tick of many instances in
// turn then walks a few pages instead of one or two new ones per instance.
// Never destroyed: node objects may be deleted during static destruction.
FHugePageBlockPool& BlockPool() {
  static FHugePageBlockPool* Pool = new FHugePageBlockPool();
  return *Pool;
}

std::size_t ArenaBytes(std::size_t Capacity) { return sizeof(FBtNodeArena) + Capacity; }

void FreeArena(FBtNodeArena* Arena) {
  // The size is worked out before the destructor ends the header's life, and must equal the one
  // used at allocation.
  const std::size_t Bytes = ArenaBytes(Arena->Capacity);
  Arena->~FBtNodeArena();
  BlockPool().Free(Arena, Bytes);
}
}  // namespace

namespace QDBehaviorTree {
// The room one node takes. With an 8-byte pointer, a size of 44 puts the mark at 48, ends at 56
// and takes 64 bytes, which keeps the next node aligned to 16.
std::size_t NodeArenaFootprint(std::size_t Size) { return RoundUp(MarkOffset(Size) + sizeof(FBtNodeMark)); }

FBtNodeArena* OpenNodeArena(std::size_t Capacity, std::size_t HeadBytes) {
  // The head is reserved on top of the capacity asked for: 20 head bytes and a capacity of 100
  // give a total of 132 with 32 used, leaving the full 100 for nodes.
  const std::size_t Head = RoundUp(HeadBytes);
  void* Memory = BlockPool().Allocate(ArenaBytes(Head + Capacity));
  FBtNodeArena* Arena = new (Memory) FBtNodeArena();
  Arena->Capacity = Head + Capacity;
  Arena->Used = Head;
  Arena->Live = Head > 0 ? 1 : 0;  // the head counts as one user
  Arena->Previous = GOpenArena;
  GOpenArena = Arena;
  return Arena;
}

std::size_t PooledArenaBytes() { return BlockPool().BytesInUse(); }

void* AllocatePooled(std::size_t Bytes) { return BlockPool().Allocate(Bytes); }

// Bytes must be the number passed to AllocatePooled; null is ignored.
void FreePooled(void* Memory, std::size_t Bytes) {
  if (Memory) BlockPool().Free(Memory, Bytes);
}

void* NodeArenaHead(FBtNodeArena* Arena) { return Arena ? Arena->Bytes() : nullptr; }

void ReleaseNodeArenaHead(FBtNodeArena* Arena) {
  // Gives up the head's share in the arena but runs no destructor for what was built there. The
  // arena may be gone afterwards.
  if (Arena && --Arena->Live == 0 && !Arena->bOpen) FreeArena(Arena);
}

void CloseNodeArena(FBtNodeArena* Arena) {
  if (!Arena) return;
  // Arenas are to be closed in the reverse order of opening, since only the innermost one hands
  // over to its Previous.
  if (GOpenArena == Arena) GOpenArena = Arena->Previous;
  Arena->bOpen = false;
  // Nodes that are still alive keep a closed arena in being, and the last one deleted frees it.
  if (Arena->Live == 0) FreeArena(Arena);
}
}  // namespace QDBehaviorTree

void* UBtRuntimeNode::operator new(std::size_t Size) {
  const std::size_t Footprint = QDBehaviorTree::NodeArenaFootprint(Size);
  FBtNodeArena* Arena = GOpenArena;
  unsigned char* Block;
  // Used does not exceed Capacity, so the unsigned subtraction cannot wrap.
  if (Arena && Arena->Capacity - Arena->Used >= Footprint) {
    Block = Arena->Bytes() + Arena->Used;
    Arena->Used += Footprint;
    ++Arena->Live;
  } else {
    // The mark must say heap even when an arena is open but too full.
    Arena = nullptr;
    Block = static_cast<unsigned char*>(::operator new(Footprint));
  }
  // The mark lies beyond the object, so neither its constructor nor its destructor overwrites it.
  new (Block + MarkOffset(Size)) FBtNodeMark{Arena};
  return Block;
}

void UBtRuntimeNode::operator delete(void* Pointer, std::size_t Size) {
  if (!Pointer) return;
  unsigned char* Block = static_cast<unsigned char*>(Pointer);
  // Size must be the one given to operator new, or the mark is sought in the wrong place. A node
  // deleted through a base pointer therefore needs a virtual destructor to supply its full size.
  FBtNodeArena* Arena = reinterpret_cast<FBtNodeMark*>(Block + MarkOffset(Size))->Arena;
  if (!Arena) {
    ::operator delete(static_cast<void*>(Block));
    return;
  }
  if (--Arena->Live == 0 && !Arena->bOpen) FreeArena(Arena);
}

bool UBtRuntimeNode::Initialize(UBtContext* InContext) { return InContext && IsValid(InContext); }

UWorld* UBtRuntimeNode::GetWorld() const { return Context ? Context->GetWorld() : nullptr; }

FBtActivationToken UBtRuntimeNode::GetActivationToken() const {
  UBtNodeHost* Owner = Instance.Get();
  return Owner ? Owner->GetActivationToken(OccurrenceId) : FBtActivationToken();
}

bool UBtRuntimeNode::Complete(const FBtActivationToken& Token, EBtResult Result) {
  UBtNodeHost* Owner = Instance.Get();
  // The token has to name this node's own occurrence, so a node cannot complete another one
  // through this call.
  return Owner && Token.Occurrence == OccurrenceId && Owner->Complete(Token, Result);
}

bool UBtRuntimeNode::AcknowledgeCancellation(const FBtActivationToken& Token) {
  UBtNodeHost* Owner = Instance.Get();
  return Owner && Token.Occurrence == OccurrenceId && Owner->AcknowledgeCancellation(Token);
}

bool UBtRuntimeNode::SendEvent(const FBtEvent& Event) {
  UBtNodeHost* Owner = Instance.Get();
  return Owner && Owner->SendEvent(Event);
}

UBtNodeDefinition* UBtRuntimeNode::GetDeclaration() const {
  UBtNodeHost* Owner = Instance.Get();
  UBtDefinition* Definition = Owner ? Owner->GetDefinition() : nullptr;
  return Definition ? Definition->GetOccurrenceDefinition(OccurrenceId) : nullptr;
}

FBtProviderContext UBtRuntimeNode::GetInputs() const {
  UBtNodeHost* Owner = Instance.Get();
  // Inputs are given only while this node's own callback is in scope during a tick; at other times
  // the caller gets an empty context.
  if (!Owner || !Owner->IsTicking() || OccurrenceId < 0 || Owner->GetScope().Occurrence != OccurrenceId) {
    return FBtProviderContext();
  }
  return Owner->InputsFor(OccurrenceId);
}

void UBtRuntimeNode::RecordDebugValue(FName Name, const FString& Value) {
  // Plain values share the entry format with timers and pass -1.0 where a timer passes its
  // deadline.
  if (UBtNodeHost* Owner = Instance.Get()) Owner->RecordDebugEntry(OccurrenceId, Name.IsNone() ? FString() : Name.ToString(), Value, -1.0, 0.0);
}

void UBtRuntimeNode::RecordDebugTimer(FName Name, double Deadline, double Duration) {
  if (UBtNodeHost* Owner = Instance.Get()) {
    Owner->RecordDebugEntry(OccurrenceId, Name.IsNone() ? FString() : Name.ToString(), FString(), Deadline, Duration);
  }
}

bool UBtSetTo::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  UBtProvider* Source = Declaration ? Declaration->GetProvider("Source") : nullptr;
  UBtProvider* Destination = Declaration ? Declaration->GetProvider("Destination") : nullptr;
  // Both providers must exist before their types are compared, so the order of these tests
  // matters.
  if (!Source || !Destination || !Destination->IsWritable() || Source->GetValueType() != Destination->GetValueType()) {
    Error = "SetTo requires Source and writable Destination providers of the same type.";
    return false;
  }
  return true;
}

// Finishes within Enter and does not stay Running. GetInputs yields real inputs here because Enter
// runs inside this node's own callback scope.
EBtResult UBtSetTo::Enter() {
  UBtNodeDefinition* Declaration = GetDeclaration();
  UBtProvider* Source = Declaration ? Declaration->GetProvider("Source") : nullptr;
  UBtProvider* Destination = Declaration ? Declaration->GetProvider("Destination") : nullptr;
  if (!Source) return EBtResult::Failure;
  return Source->CopyTo(GetInputs(), Destination) ? EBtResult::Success : EBtResult::Failure;
}

QD_IMPLEMENT_CLASS(UBtRuntimeNode, QDBehaviorTree) {
  QD_PROPERTY(R, Instance);
  QD_PROPERTY(R, Context);
  QD_PROPERTY(R, OccurrenceId);
  QD_FUNCTION(R, GetActivationToken);
  QD_FUNCTION(R, Complete);
  QD_FUNCTION(R, AcknowledgeCancellation);
  QD_FUNCTION(R, SendEvent);
  QD_FUNCTION(R, GetContext);
  QD_FUNCTION(R, GetOccurrenceId);
  QD_FUNCTION(R, GetDeclaration);
  QD_FUNCTION(R, GetInputs);
  QD_FUNCTION(R, RecordDebugValue);
  QD_FUNCTION(R, RecordDebugTimer);
}
// Marked abstract, like UBtGuard below, as a base for concrete classes; UBtSetTo carries no such
// flag.
QD_IMPLEMENT_CLASS(UBtTask, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UBtSetTo, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtGuard, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
