/*
 * Supplies scripts with camera axes, numeric limits, a three-way minimum and power-of-two
 * rounding, all without stored state. Both axis functions read a rotation matrix but differ in
 * what they return: BuildCameraBasis keeps the signs and normalises, while GetScaledAxis drops the
 * signs.
 */
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Core/Math/Matrix.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "Input/InputComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/FunctionLibraries/GameplayFunctionLibrariesHelpers.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace GameplayLibraries;

QD_IMPLEMENT_ENUM(EQD_Axis, KestruneGame) {
  E.Value("None", int64(EQD_Axis::None));
  E.Value("X", int64(EQD_Axis::X));
  E.Value("Y", int64(EQD_Axis::Y));
  E.Value("Z", int64(EQD_Axis::Z));
}

QD_IMPLEMENT_CLASS(UQD_MathFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, BuildCameraBasis, Callable, {"Rotation", "OutForward", "OutRight", "OutUp"});
  QD_FUNCTION(R, GetScaledAxis, Pure, {"Rotation", "InAxis"});
  QD_FUNCTION(R, Min3, Pure, {"A", "B", "C"});
  QD_FUNCTION(R, MinFloat, Pure);
  QD_FUNCTION(R, MinInt, Pure);
  QD_FUNCTION(R, RoundUpToPowerOfTwo, Pure, {"Value"});
}

// ---- Math ----

void UQD_MathFunctionLibrary::BuildCameraBasis(const FRotator& Rotation, FVector& OutForward, FVector& OutRight,
                                               FVector& OutUp) {
  const FRotationMatrix Matrix(Rotation);
  auto Normalised = [](const FVector& V) {
    const double SizeSquared = V.SizeSquared();
    // The test is on the squared length, so an axis shorter than 1e-4 becomes zero instead of
    // being divided by a length near zero.
    return SizeSquared < 1e-8 ? FVector::ZeroVector : V / std::sqrt(SizeSquared);
  };
  OutForward = Normalised(Matrix.GetScaledAxis(EAxis::X));
  OutRight = Normalised(Matrix.GetScaledAxis(EAxis::Y));
  OutUp = Normalised(Matrix.GetScaledAxis(EAxis::Z));
}

FVector UQD_MathFunctionLibrary::GetScaledAxis(const FRotator& Rotation, EQD_Axis InAxis) {
  // Each script-facing value is mapped by name, so the two enums need not share numbers.
  EAxis::Type Axis = EAxis::None;
  switch (InAxis) {
    case EQD_Axis::X: Axis = EAxis::X; break;
    case EQD_Axis::Y: Axis = EAxis::Y; break;
    case EQD_Axis::Z: Axis = EAxis::Z; break;
    case EQD_Axis::None: return FVector::ZeroVector;
  }
  const FVector V = FRotationMatrix(Rotation).GetScaledAxis(Axis);
  // Direction is lost here: a yaw of 180 degrees turns X into about (-1, 0, 0), which comes back
  // as about (1, 0, 0).
  return FVector(std::abs(V.X), std::abs(V.Y), std::abs(V.Z));
}

float UQD_MathFunctionLibrary::Min3(float A, float B, float C) { return FMath::Min3(A, B, C); }
// Uses lowest, about -3.4e38, because min for a float is the smallest positive normal value.
float UQD_MathFunctionLibrary::MinFloat() { return std::numeric_limits<float>::lowest(); }
// Gives -2147483647, whose negation fits in an int32; negating -2147483648 would overflow.
int32 UQD_MathFunctionLibrary::MinInt() { return -std::numeric_limits<int32>::max(); }

uint32 UQD_MathFunctionLibrary::RoundUpToPowerOfTwo(uint32 Value) {
  if (Value <= 1) return 1;
  // Must come before bit_ceil, whose behaviour is undefined when the result does not fit the type.
  // Exactly 2^31 passes and is returned unchanged.
  if (Value > (1u << 31)) return 0;
  // For example, 5 gives 8, and 8 stays 8.
  return std::bit_ceil(Value);
}
