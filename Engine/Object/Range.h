#pragma once
// Integer ranges as authored data names them: each bound is inclusive, exclusive or open, and
// carries its value whatever its kind, so readers that only want the two numbers can take them.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

enum class ERangeBoundTypes : uint8 { Exclusive = 0, Inclusive = 1, Open = 2 };
QD_DECLARE_ENUM(ERangeBoundTypes)

struct FInt32RangeBound {
  QD_STRUCT(FInt32RangeBound)

  FInt32RangeBound() = default;
  static FInt32RangeBound Inclusive(int32 InValue) { return Make(ERangeBoundTypes::Inclusive, InValue); }
  static FInt32RangeBound Exclusive(int32 InValue) { return Make(ERangeBoundTypes::Exclusive, InValue); }
  static FInt32RangeBound Open() { return Make(ERangeBoundTypes::Open, 0); }

  bool IsOpen() const { return Type == ERangeBoundTypes::Open; }
  int32 GetValue() const { return Value; }

  ERangeBoundTypes Type = ERangeBoundTypes::Inclusive;
  int32 Value = 0;

 private:
  static FInt32RangeBound Make(ERangeBoundTypes InType, int32 InValue) {
    FInt32RangeBound Bound;
    Bound.Type = InType;
    Bound.Value = InValue;
    return Bound;
  }
};

struct FInt32Range {
  QD_STRUCT(FInt32Range)

  FInt32Range() = default;
  // Both bounds inclusive.
  FInt32Range(int32 Lower, int32 Upper)
      : LowerBound(FInt32RangeBound::Inclusive(Lower)), UpperBound(FInt32RangeBound::Inclusive(Upper)) {}

  bool HasLowerBound() const { return !LowerBound.IsOpen(); }
  bool HasUpperBound() const { return !UpperBound.IsOpen(); }
  int32 GetLowerBoundValue() const { return LowerBound.Value; }
  int32 GetUpperBoundValue() const { return UpperBound.Value; }

  FInt32RangeBound LowerBound;
  FInt32RangeBound UpperBound;
};
