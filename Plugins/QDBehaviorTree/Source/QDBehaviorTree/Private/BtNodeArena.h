#pragma once
// The node objects of one instance are placed side by side in one block, so a tick walks
// adjacent memory instead of objects scattered over the heap. While an arena is open on this
// thread, node objects are carved from it; any other node (or one that does not fit) comes from
// the heap. An arena frees itself when it is closed and its last node has been deleted, so
// nodes may outlive their instance until the garbage collector deletes them. The instance keeps
// its own per-occurrence state at the head of the same block, so one tick reads one block.

#include <cstddef>

struct FBtNodeArena;

namespace QDBehaviorTree {
// Capacity bytes for node objects, after HeadBytes (16-byte aligned) that the opener uses for
// itself until it calls ReleaseNodeArenaHead.
FBtNodeArena* OpenNodeArena(std::size_t Capacity, std::size_t HeadBytes = 0);
void CloseNodeArena(FBtNodeArena* Arena);
void* NodeArenaHead(FBtNodeArena* Arena);
void ReleaseNodeArenaHead(FBtNodeArena* Arena);
// The room one node object of Size bytes takes in an arena.
std::size_t NodeArenaFootprint(std::size_t Size);
// The bytes of the blocks in use in the shared chunks: those open arenas hold and the pooled
// objects below (the chunks are not counted as allocations of their own until a block is placed
// in them).
std::size_t PooledArenaBytes();
// Memory for the objects a tick reads besides its block (instances and contexts), from the same
// chunks, so that a tick of many instances in turn walks a few huge pages instead of small heap
// pages. Free takes the size Allocate was given.
void* AllocatePooled(std::size_t Bytes);
void FreePooled(void* Memory, std::size_t Bytes);
}  // namespace QDBehaviorTree
