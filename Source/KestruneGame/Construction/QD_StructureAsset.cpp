/*
 * Checks the records of a structure template and looks up template assets. ValidateRecords first
 * tests each record by itself, then its parent link and its clashes with earlier records, and last
 * the template's version and bounds. It collects messages instead of stopping at the first
 * problem, so one call shows them together. The helpers supply the tolerant comparisons, because
 * stored transforms are not expected to match bit for bit.
 */
#include "KestruneGame/Construction/QD_StructureAsset.h"

#include <cmath>

#include "Framework/AssetManager.h"
#include "Object/CoreStructs.h"
#include "Object/Reflection.h"

using namespace QD::Structure;

QD_IMPLEMENT_CLASS(UQD_StructureAsset, KestruneGame) {
  constexpr EPropertyFlags Shown = CPF_Edit | CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, Records, Shown);
  QD_PROPERTY(R, TemplateVersion, Shown);
  QD_PROPERTY(R, LocalBounds, Shown);
  QD_PROPERTY(R, FoundationFootprint, Shown);
  QD_PROPERTY(R, GroundReferenceZ, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, ValidateRecords, FUNC_Native | FUNC_BlueprintCallable | FUNC_Const, {"Errors"});
}

namespace {

constexpr int32 MaxDuplicateTexts = 10;

// The tolerance is absolute, 0.01 in the unit of the values, and a NaN on either side compares as
// not near.
bool Near(double A, double B) { return std::abs(A - B) <= 0.01; }

// A quaternion and its negation are the same rotation, so both signs are tried: (0, 0, 0, 1)
// equals (0, 0, 0, -1).
bool NearQuat(const FQuat& A, const FQuat& B) {
  return (Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z) && Near(A.W, B.W)) ||
         (Near(A.X, -B.X) && Near(A.Y, -B.Y) && Near(A.Z, -B.Z) && Near(A.W, -B.W));
}

bool NearVector(const FVector& A, const FVector& B) { return Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z); }

bool IsFiniteTransform(const FTransform& T) {
  const FVector L = T.GetTranslation();
  const FVector S = T.GetScale3D();
  const FQuat Q = T.GetRotation();
  for (const double V : {L.X, L.Y, L.Z, S.X, S.Y, S.Z, Q.X, Q.Y, Q.Z, Q.W}) {
    if (!std::isfinite(V)) return false;
  }
  // The squared length must lie within 0.01 of 1, which rejects an all-zero rotation: |0 - 1| is
  // 1.
  return std::abs(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W - 1.0) <= 0.01;
}

bool IsDuplicateRoot(const FStructureRecord& A, const FStructureRecord& B) {
  return A.IsRoot() && B.IsRoot() && A.AssetId == B.AssetId && A.ArtMeshOverrideType == B.ArtMeshOverrideType &&
         NearVector(A.Transform.GetLocation(), B.Transform.GetLocation()) &&
         NearQuat(A.Transform.GetRotation(), B.Transform.GetRotation()) &&
         NearVector(A.Transform.GetScale3D(), B.Transform.GetScale3D());
}

}  // namespace

// The result is true only if Errors is empty at the end, so pass in an empty array; messages
// already there make it false.
bool UQD_StructureAsset::ValidateRecords(TArray<FText>& Errors) const {
  auto Add = [&](const FString& Text) { Errors.push_back(FText::FromString(Text)); };
  if (!std::isfinite(GroundReferenceZ)) Add("Ground Reference Z must be finite.");

  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TSet<int32> SeenIds;
  TSet<int32> TemplateIds;
  // Ids are gathered up front so that a child record may come before its parent.
  for (const FStructureRecord& Record : Records) TemplateIds.insert(Record.StructureId.Id);
  for (const FStructureRecord& Record : Records) {
    const bool bFresh = SeenIds.insert(Record.StructureId.Id).second;
    if (Record.StructureId.Id < 0 || !bFresh) Add("Invalid or duplicate structure id.");
    const FString IdText = AssetIdText(Record.AssetId);
    // The null test comes before any use of Manager, and the else branch relies on it. Without an
    // asset manager every record counts as unresolved.
    if (IdText.empty() || !Manager || Manager->GetPrimaryAssetPath(Record.AssetId).IsNull()) {
      Add("Unresolved definition: " + IdText);
    } else if (Manager->GetPrimaryAssetRules(Record.AssetId).CookRule != EPrimaryAssetCookRule::AlwaysCook) {
      Add("Definition is not marked AlwaysCook: " + IdText);
    }
    if (!IsFiniteTransform(Record.Transform) || Record.InstanceId.IsValid() || Record.bGrounded ||
        Record.bGroundedOnActor || Record.bGroundingClassified) {
      Add("Template contains invalid transform or runtime instance/grounding state.");
    }
    if (Record.Flags > 1) Add("Unknown record flags.");
  }

  int32 Duplicates = 0;
  for (std::size_t K = 0; K < Records.size(); ++K) {
    const FStructureRecord& Record = Records[K];
    if (!Record.IsRoot()) {
      // Stays false when the parent is missing or is itself attached, so attachments can only be
      // one level deep.
      bool bParentIsRoot = false;
      if (TemplateIds.contains(Record.ParentStructureId.Id)) {
        for (const FStructureRecord& Parent : Records) {
          if (Parent.StructureId.Id == Record.ParentStructureId.Id) {
            bParentIsRoot = Parent.IsRoot();
            break;
          }
        }
      }
      if (!bParentIsRoot || !Record.SocketTag.IsValid()) Add("Cladding must reference a root piece and a socket.");
    }
    // Looking only at earlier records reports a pair once, and the break counts a record at most
    // once. Three identical roots give two duplicates: the second and the third each match the
    // first.
    for (std::size_t J = 0; J < K; ++J) {
      const FStructureRecord& Earlier = Records[J];
      FString Text;
      if (Record.IsRoot() && IsDuplicateRoot(Earlier, Record)) {
        const FVector L = Record.Transform.GetLocation();
        Text = FString::Printf("Records %d and %d duplicate definition %s art %s at %s.", Earlier.StructureId.Id,
                               Record.StructureId.Id, *AssetIdText(Record.AssetId),
                               *Record.ArtMeshOverrideType.GetTagName().ToString(),
                               *FString::Printf("X=%3.3f Y=%3.3f Z=%3.3f", L.X, L.Y, L.Z));
      } else if (!Record.IsRoot() && Earlier.ParentStructureId == Record.ParentStructureId &&
                 Earlier.SocketTag == Record.SocketTag) {
        Text = FString::Printf("Records %d and %d occupy parent %d socket %s.", Earlier.StructureId.Id,
                               Record.StructureId.Id, Record.ParentStructureId.Id,
                               *Record.SocketTag.GetTagName().ToString());
      } else {
        continue;
      }
      // Counting goes on past the cap, so 13 duplicates give 10 texts and a closing line for the
      // other 3.
      if (++Duplicates <= MaxDuplicateTexts) Add(Text);
      break;
    }
  }
  if (Duplicates > MaxDuplicateTexts) {
    Add(FString::Printf("%d additional duplicate records omitted.", Duplicates - MaxDuplicateTexts));
  }

  // An empty template needs only a version of at least 1; bounds are required once it has records.
  if (TemplateVersion < 1 || (!Records.empty() && !LocalBounds.IsValid)) Add("Missing template version or cached bounds.");
  return Errors.empty();
}

UQD_StructureAsset* UQD_StructureAsset::Resolve(const TSoftObjectPtr<UQD_StructureAsset>& Template) {
  // ResolveObject finds an object already in memory and does not load it, so the result is null
  // for an unloaded template or one of another class.
  return Cast<UQD_StructureAsset>(Template.ToSoftObjectPath().ResolveObject());
}
