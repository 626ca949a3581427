#pragma once
#include "Core/Text.h"
// Input actions: what a player means ("move", "look"), with the kind of value they carry and
// the triggers that decide when they fire.

#include "Core/CoreMinimal.h"
#include "Input/InputCoreTypes.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Vector2D.h"
#include "Input/InputTriggers.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

enum class EInputActionValueType : uint8 { Boolean, Axis1D, Axis2D, Axis3D };
QD_DECLARE_ENUM(EInputActionValueType)

// An action's value: a bool, a float or a 2-D or 3-D axis, kept as a vector.
struct FInputActionValue {
  QD_STRUCT(FInputActionValue)

  FInputActionValue() = default;
  FInputActionValue(EInputActionValueType InType, const FVector& InValue) : ValueType(InType), Value(InValue) {
    Conform();
  }
  explicit FInputActionValue(bool bValue) : ValueType(EInputActionValueType::Boolean), Value(bValue ? 1.0 : 0.0, 0, 0) {}
  explicit FInputActionValue(float Axis) : ValueType(EInputActionValueType::Axis1D), Value(Axis, 0, 0) {}
  explicit FInputActionValue(const FVector2D& Axis)
      : ValueType(EInputActionValueType::Axis2D), Value(Axis.X, Axis.Y, 0) {}

  bool GetBool() const { return Value.SizeSquared() > 0.0; }
  float GetFloat() const { return static_cast<float>(Value.X); }
  FVector2D GetAxis2D() const { return FVector2D(Value.X, Value.Y); }
  FVector GetAxis3D() const { return Value; }
  double GetMagnitudeSq() const { return Value.SizeSquared(); }
  bool IsNonZero(double Tolerance = 1e-8) const { return GetMagnitudeSq() >= Tolerance * Tolerance; }
  EInputActionValueType GetValueType() const { return ValueType; }

  // Drops the components the type does not carry.
  void Conform() {
    if (ValueType == EInputActionValueType::Boolean) Value = FVector(Value.SizeSquared() > 0.0 ? 1.0 : 0.0, 0, 0);
    if (ValueType == EInputActionValueType::Axis1D) Value = FVector(Value.X, 0, 0);
    if (ValueType == EInputActionValueType::Axis2D) Value.Z = 0;
  }

 private:
  EInputActionValueType ValueType = EInputActionValueType::Boolean;
  FVector Value = FVector::ZeroVector;
};

class UInputAction : public UObject {
  QD_CLASS(UInputAction, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // What the action does, as prompts name it.
  FText ActionDescription;

  EInputActionValueType ValueType = EInputActionValueType::Boolean;
  // Without triggers an action fires every frame it is actuated (as a Down trigger).
  TArray<TObjectPtr<UInputTrigger>> Triggers;
};

