/*
 * Registers the structure record types with reflection and implements the helpers that chunk
 * allocation builds on. The property lists decide which fields are saved and exposed, and
 * MakeRecordKey works from the same reflected struct, so a field missing from the list doesn't
 * count toward the key. GetEstimatedBytes and IsTransformValid act as gates before a record is
 * placed, while RelativeTo and UnixNow serve the snapshots.
 */
#include "KestruneGame/Construction/StructureRecord.h"

#include <cmath>

#include "Core/DateTime.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FStructureId, KestruneGame) {
  QD_PROPERTY(R, Id, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
}

QD_IMPLEMENT_STRUCT(FStructureRecord, KestruneGame) {
  constexpr EPropertyFlags Saved = CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_SaveGame;
  QD_PROPERTY(R, InstanceId, Saved);
  QD_PROPERTY(R, Flags, Saved);
  QD_PROPERTY(R, StructureId, Saved);
  QD_PROPERTY(R, AssetId, Saved);
  QD_PROPERTY(R, Transform, Saved);
  QD_PROPERTY(R, ArtMeshOverrideType, Saved);
  QD_PROPERTY(R, CompoundId, Saved);
  QD_PROPERTY(R, bGrounded, Saved);
  QD_PROPERTY(R, bGroundedOnActor, Saved);
  QD_PROPERTY(R, ParentStructureId, Saved);
  QD_PROPERTY(R, SocketTag, Saved);
  QD_PROPERTY(R, bGroundingClassified, Saved);
}

QD_IMPLEMENT_STRUCT(FStructureRecordArray, KestruneGame) { QD_PROPERTY(R, Items, CPF_SaveGame); }
QD_NET_DELTA_SERIALIZER(FStructureRecordArray)

QD_IMPLEMENT_STRUCT(FStructureSupportVisual, KestruneGame) {
  // These fields lack CPF_SaveGame, unlike those of a record: support values are published but not
  // marked for saving.
  QD_PROPERTY(R, StructureId, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Support, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ServerChangeTime, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_STRUCT(FStructureSupportVisualArray, KestruneGame) { QD_PROPERTY(R, Items); }
QD_NET_DELTA_SERIALIZER(FStructureSupportVisualArray)

namespace QD::Structure {

namespace {
int32 NameChars(FName Name) { return static_cast<int32>(Name.ToString().size()); }
}  // namespace

int32 GetEstimatedBytes(const FStructureRecord& Record) {
  const int32 Chars = NameChars(Record.SocketTag.GetTagName()) + NameChars(Record.ArtMeshOverrideType.GetTagName()) +
                      NameChars(Record.AssetId.PrimaryAssetName) + NameChars(Record.AssetId.PrimaryAssetType.GetName());
  // Two empty tags count 4 characters each as "None"; with a 10-character name and a 9-character
  // type that makes 27, so 592 + 108 = 700.
  return 592 + 4 * Chars;
}

FString MakeRecordKey(const FStructureRecord& Record) {
  const FStructureRecord Clean = Record.CleanCopy();
  FString Text;
  FStructureRecord::StaticStruct()->ExportText(Text, &Clean);
  static constexpr char Digits[] = "0123456789ABCDEF";
  FString Key;
  Key.reserve(Text.size() * 2);
  for (const char C : Text) {
    // Plain char may be signed, and a negative value would index outside Digits. 'A' (0x41)
    // becomes "41", so the key consists of hex digits whatever the text contains.
    const auto Byte = static_cast<unsigned char>(C);
    Key.push_back(Digits[Byte >> 4]);
    Key.push_back(Digits[Byte & 15]);
  }
  return Key;
}

bool IsTransformValid(const FTransform& Transform) {
  if (Transform.ContainsNaN()) return false;
  const FVector T = Transform.GetTranslation();
  const FVector S = Transform.GetScale3D();
  const FQuat Q = Transform.GetRotation();
  for (const double V : {T.X, T.Y, T.Z, S.X, S.Y, S.Z, Q.X, Q.Y, Q.Z, Q.W}) {
    if (!std::isfinite(V)) return false;
  }
  const double SizeSquared = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  // The tolerance applies to the squared length: a length of 1.004 passes (1.008), 1.006 does not
  // (1.012), and an all-zero rotation fails. Scale is checked for being finite, so zero scale
  // passes.
  return std::abs(1.0 - SizeSquared) <= 0.01;
}

FTransform RelativeTo(const FTransform& Transform, const FTransform& Base) { return Transform.GetRelativeTransform(Base); }

FString AssetIdText(const FPrimaryAssetId& Id) {
  if (!Id.PrimaryAssetType.IsValid() || Id.PrimaryAssetName.IsNone()) return FString();
  return Id.PrimaryAssetType.ToString() + ":" + Id.PrimaryAssetName.ToString();
}

int64 UnixNow() { return FDateTime::UtcNow().ToUnixTimestamp(); }

}  // namespace QD::Structure
