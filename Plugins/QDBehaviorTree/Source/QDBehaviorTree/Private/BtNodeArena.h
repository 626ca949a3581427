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
// The bytes of the blocks open arenas hold in the shared chunks (which are not counted as
// allocations of their own until a block is placed in them).
std::size_t PooledArenaBytes();
}  // namespace QDBehaviorTree
