#pragma once
// THierarchicalHashGrid2D: a spatial index of items with boxes on levels of square cells (level L
// cells are BaseCellSize x LevelRatio^L wide). Only X and Y of boxes take part.
//
// - An item lives in the cell that holds the centre of its box, on the finest level whose cell
//   is at least as wide as the box's larger side. The level test compares against
//   single-precision reciprocals of the cell widths, which lie slightly above the exact values:
//   a box exactly one cell wide already goes one level up, and a box as wide as the coarsest
//   cell fits no level. Boxes that fit no level go to the spill list.
// - A query visits, level by level from the finest and skipping levels without items, every
//   cell whose items can reach into the box (the box widened by half a cell on each side), rows
//   from low Y to high Y and within a row from low X to high X; a cell gives its newest item
//   first. The spill list comes last. Items are not tested against the box: callers filter.
// - Removal looks only in the cell of the box given for the item and unlinks the first equal
//   item there (operator==); nothing happens when there is none. Cells are never removed.
//
// Cell coordinates are clamped to the int32 range, and a query whose rectangle holds more cells
// than the level has occupied walks the occupied cells instead (in the same order), so a huge
// box or far-away coordinates cost no more than the grid holds.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Core/CoreTypes.h"
#include "Core/Math/Box.h"

template <int32 InNumLevels, int32 InLevelRatio, typename InItemType, int32 InBaseCellSize = 500>
class THierarchicalHashGrid2D {
  static_assert(InNumLevels >= 1, "a grid has at least one level");
  static_assert(InLevelRatio >= 2, "each level is coarser than the one below");
  static_assert(InBaseCellSize > 0, "cells have a positive width");

 public:
  using ItemType = InItemType;
  static constexpr int32 NumLevels = InNumLevels;
  static constexpr int32 LevelRatio = InLevelRatio;

  // Where an item of a box is stored; Level -1 is the spill list.
  struct FCellLocation {
    int32 X = 0;
    int32 Y = 0;
    int32 Level = -1;
    bool operator==(const FCellLocation& Other) const = default;
    bool IsSpill() const { return Level < 0; }
  };

  explicit THierarchicalHashGrid2D(float InCellSize = static_cast<float>(InBaseCellSize)) { Initialize(InCellSize); }

  // Empties the grid and sets the finest cell width. A width that is not a positive finite
  // number keeps the current one (QD_ENSURE), since the reciprocal would be meaningless.
  void Initialize(float InCellSize) {
    Reset();
    if (!QD_ENSURE(std::isfinite(InCellSize) && InCellSize > 0.f)) return;
    float Size = InCellSize;
    for (int32 Level = 0; Level < NumLevels; ++Level) {
      CellSize[Level] = Size;
      InvCellSize[Level] = 1.0f / Size;
      Size *= static_cast<float>(LevelRatio);
    }
  }

  void Reset() {
    Items.clear();
    FreeItem = -1;
    Cells.clear();
    CellIndex.clear();
    for (std::vector<int32>& Level : CellsByLevel) Level.clear();
    LevelItemCount.fill(0);
    Spill.clear();
  }

  float GetCellSize(int32 Level) const { return CellSize[Level]; }
  float GetInvCellSize(int32 Level) const { return InvCellSize[Level]; }

  FCellLocation CalcCellLocation(const FBox& Bounds) const {
    const FVector Center = Bounds.GetCenter();
    const FVector Extent = Bounds.GetExtent();
    const double Diameter = std::max(Extent.X, Extent.Y) * 2.0;
    FCellLocation Location;
    for (int32 Level = 0; Level < NumLevels; ++Level) {
      // Written so that a NaN size fits no level.
      if (std::ceil(Diameter * static_cast<double>(InvCellSize[Level])) <= 1.0) {
        Location.Level = Level;
        Location.X = ToCell(Center.X * static_cast<double>(InvCellSize[Level]));
        Location.Y = ToCell(Center.Y * static_cast<double>(InvCellSize[Level]));
        break;
      }
    }
    return Location;
  }

  void Add(const ItemType& Item, const FCellLocation& Location) {
    if (Location.IsSpill() || Location.Level >= NumLevels) {
      Spill.push_back(Item);
      return;
    }
    FCell& Cell = FindOrAddCell(Location);
    const int32 Index = AllocateItem(Item);
    Items[Index].Next = Cell.First;
    if (Cell.First >= 0) Items[Cell.First].Prev = Index;
    Cell.First = Index;
    ++LevelItemCount[Location.Level];
  }
  void Add(const ItemType& Item, const FBox& Bounds) { Add(Item, CalcCellLocation(Bounds)); }

  // True when an equal item was found in that cell (or in the spill list) and unlinked.
  bool Remove(const ItemType& Item, const FCellLocation& Location) {
    if (Location.IsSpill() || Location.Level >= NumLevels) {
      const auto It = std::find(Spill.begin(), Spill.end(), Item);
      if (It == Spill.end()) return false;
      Spill.erase(It);
      return true;
    }
    const auto Found = CellIndex.find(Location);
    if (Found == CellIndex.end()) return false;
    FCell& Cell = Cells[Found->second];
    for (int32 Index = Cell.First; Index >= 0; Index = Items[Index].Next) {
      if (!(Items[Index].Item == Item)) continue;
      FItem& Node = Items[Index];
      if (Node.Prev >= 0) Items[Node.Prev].Next = Node.Next;
      else Cell.First = Node.Next;
      if (Node.Next >= 0) Items[Node.Next].Prev = Node.Prev;
      ReleaseItem(Index);
      --LevelItemCount[Location.Level];
      return true;
    }
    return false;
  }
  bool Remove(const ItemType& Item, const FBox& Bounds) { return Remove(Item, CalcCellLocation(Bounds)); }

  // Calls Func(const ItemType&) for every candidate of the box, in query order.
  template <typename FuncT>
  void ForEachInBox(const FBox& Bounds, FuncT&& Func) const {
    for (int32 Level = 0; Level < NumLevels; ++Level) {
      if (LevelItemCount[Level] == 0) continue;
      const double Inv = static_cast<double>(InvCellSize[Level]);
      const int32 MinX = ToCell(Bounds.Min.X * Inv - 0.5);
      const int32 MinY = ToCell(Bounds.Min.Y * Inv - 0.5);
      const int32 MaxX = ToCell(Bounds.Max.X * Inv + 0.5);
      const int32 MaxY = ToCell(Bounds.Max.Y * Inv + 0.5);
      if (MinX > MaxX || MinY > MaxY) continue;
      const int64 Area = (static_cast<int64>(MaxX) - MinX + 1) * (static_cast<int64>(MaxY) - MinY + 1);
      const std::vector<int32>& Occupied = CellsByLevel[Level];
      if (Area > static_cast<int64>(Occupied.size())) {
        VisitOccupiedCells(Occupied, MinX, MinY, MaxX, MaxY, Func);
        continue;
      }
      for (int32 Y = MinY;; ++Y) {
        for (int32 X = MinX;; ++X) {
          const auto Found = CellIndex.find(FCellLocation{X, Y, Level});
          if (Found != CellIndex.end()) VisitCell(Cells[Found->second], Func);
          if (X == MaxX) break;
        }
        if (Y == MaxY) break;
      }
    }
    for (const ItemType& Item : Spill) Func(Item);
  }

  // Appends the candidates of the box to OutResults (which is not emptied).
  void Query(const FBox& Bounds, std::vector<ItemType>& OutResults) const {
    ForEachInBox(Bounds, [&OutResults](const ItemType& Item) { OutResults.push_back(Item); });
  }

  int32 GetNumItems() const {
    int32 Count = static_cast<int32>(Spill.size());
    for (const int32 N : LevelItemCount) Count += N;
    return Count;
  }
  int32 GetLevelItemCount(int32 Level) const { return LevelItemCount[Level]; }
  const std::vector<ItemType>& GetSpillList() const { return Spill; }

 private:
  struct FItem {
    ItemType Item{};
    int32 Next = -1;
    int32 Prev = -1;
  };
  struct FCell {
    FCellLocation Location;
    int32 First = -1;
  };
  struct FCellHash {
    std::size_t operator()(const FCellLocation& L) const {
      const uint64 Packed = (static_cast<uint64>(static_cast<uint32>(L.X)) << 32) | static_cast<uint32>(L.Y);
      return static_cast<std::size_t>((Packed ^ (static_cast<uint64>(L.Level) << 61)) * 0x9E3779B97F4A7C15ull);
    }
  };

  static int32 ToCell(double Scaled) {
    const double Cell = std::floor(Scaled);
    if (!(Cell == Cell)) return 0;
    if (Cell <= static_cast<double>(std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
    if (Cell >= static_cast<double>(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
    return static_cast<int32>(Cell);
  }

  FCell& FindOrAddCell(const FCellLocation& Location) {
    const auto [It, bAdded] = CellIndex.try_emplace(Location, static_cast<int32>(Cells.size()));
    if (bAdded) {
      Cells.push_back(FCell{Location, -1});
      CellsByLevel[Location.Level].push_back(It->second);
    }
    return Cells[It->second];
  }

  int32 AllocateItem(const ItemType& Item) {
    if (FreeItem >= 0) {
      const int32 Index = FreeItem;
      FreeItem = Items[Index].Next;
      Items[Index] = FItem{Item, -1, -1};
      return Index;
    }
    Items.push_back(FItem{Item, -1, -1});
    return static_cast<int32>(Items.size()) - 1;
  }
  void ReleaseItem(int32 Index) {
    Items[Index] = FItem{};
    Items[Index].Next = FreeItem;
    FreeItem = Index;
  }

  template <typename FuncT>
  void VisitCell(const FCell& Cell, FuncT& Func) const {
    for (int32 Index = Cell.First; Index >= 0; Index = Items[Index].Next) Func(Items[Index].Item);
  }

  template <typename FuncT>
  void VisitOccupiedCells(const std::vector<int32>& Occupied, int32 MinX, int32 MinY, int32 MaxX, int32 MaxY,
                          FuncT& Func) const {
    std::vector<int32> InRect;
    for (const int32 Index : Occupied) {
      const FCellLocation& L = Cells[Index].Location;
      if (L.X >= MinX && L.X <= MaxX && L.Y >= MinY && L.Y <= MaxY) InRect.push_back(Index);
    }
    std::sort(InRect.begin(), InRect.end(), [this](int32 A, int32 B) {
      const FCellLocation& LA = Cells[A].Location;
      const FCellLocation& LB = Cells[B].Location;
      return LA.Y != LB.Y ? LA.Y < LB.Y : LA.X < LB.X;
    });
    for (const int32 Index : InRect) VisitCell(Cells[Index], Func);
  }

  std::array<float, NumLevels> CellSize{};
  std::array<float, NumLevels> InvCellSize{};
  std::vector<FItem> Items;
  int32 FreeItem = -1;
  std::vector<FCell> Cells;
  std::unordered_map<FCellLocation, int32, FCellHash> CellIndex;
  std::array<std::vector<int32>, NumLevels> CellsByLevel;
  std::array<int32, NumLevels> LevelItemCount{};
  std::vector<ItemType> Spill;
};
