#pragma once
// FTransform: scale, then rotation, then translation. A * B applies A first, then B, so a
// component's world transform is Relative * ParentWorld.

#include "Core/Math/Quat.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Core/String.h"

struct FTransform {
  static const FTransform Identity;

  FTransform() = default;
  explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
  explicit FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
  explicit FTransform(const FRotator& InRotation) : Rotation(InRotation) {}
  FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector)
      : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}
  FTransform(const FRotator& InRotation, const FVector& InTranslation,
             const FVector& InScale3D = FVector::OneVector)
      : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}

  FVector GetLocation() const { return Translation; }
  void SetLocation(const FVector& V) { Translation = V; }
  const FVector& GetTranslation() const { return Translation; }
  void SetTranslation(const FVector& V) { Translation = V; }
  void AddToTranslation(const FVector& V) { Translation += V; }
  const FQuat& GetRotation() const { return Rotation; }
  void SetRotation(const FQuat& Q) { Rotation = Q; }
  FRotator Rotator() const { return Rotation.Rotator(); }
  const FVector& GetScale3D() const { return Scale3D; }
  void SetScale3D(const FVector& S) { Scale3D = S; }
  void SetComponents(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D) {
    Rotation = InRotation;
    Translation = InTranslation;
    Scale3D = InScale3D;
  }
  void SetIdentity() { *this = FTransform(); }
  FVector GetUnitAxis(EAxis::Type Axis) const;
  FVector GetScaledAxis(EAxis::Type Axis) const;
  double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
  double GetMinimumAxisScale() const { return Scale3D.GetAbsMin(); }
  bool IsRotationNormalized() const { return Rotation.IsNormalized(); }
  void NormalizeRotation() { Rotation.Normalize(); }
  bool ContainsNaN() const { return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN(); }

  FVector TransformPosition(const FVector& V) const;
  FVector TransformPositionNoScale(const FVector& V) const;
  FVector TransformVector(const FVector& V) const;
  FVector TransformVectorNoScale(const FVector& V) const;
  FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
  FVector InverseTransformPosition(const FVector& V) const;
  FVector InverseTransformPositionNoScale(const FVector& V) const;
  FVector InverseTransformVector(const FVector& V) const;
  FVector InverseTransformVectorNoScale(const FVector& V) const;
  FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

  // Sets this to the blend of A and B at Alpha: translation and scale interpolated linearly,
  // rotation spherically. Alpha at (or within 1e-5 of) 0 or 1 gives A or B exactly.
  void Blend(const FTransform& A, const FTransform& B, double Alpha);

  FTransform Inverse() const;
  // This transform expressed relative to Other: this == result * Other.
  FTransform GetRelativeTransform(const FTransform& Other) const;
  FTransform operator*(const FTransform& Other) const;
  FTransform& operator*=(const FTransform& Other) { return *this = *this * Other; }

  bool Equals(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const;
  bool EqualsNoScale(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const;
  bool RotationEquals(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const {
    return Rotation.Equals(Other.Rotation, Tolerance);
  }
  bool TranslationEquals(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const {
    return Translation.Equals(Other.Translation, Tolerance);
  }
  bool Scale3DEquals(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const {
    return Scale3D.Equals(Other.Scale3D, Tolerance);
  }

  // "%f,%f,%f|%f,%f,%f|%f,%f,%f": translation | rotation as pitch, yaw, roll degrees | scale.
  FString ToString() const;
  // Reads the ToString form. Every part must hold three numbers; on a malformed text nothing is
  // changed and false is returned, so a caller starting from the identity keeps it.
  bool InitFromString(const FString& Text);

 // Public so that reflection can register the three parts by member pointer; code uses the
  // accessors above.
  FQuat Rotation = FQuat::Identity;
  FVector Translation = FVector::ZeroVector;
  FVector Scale3D = FVector::OneVector;
};

inline const FTransform FTransform::Identity{};
