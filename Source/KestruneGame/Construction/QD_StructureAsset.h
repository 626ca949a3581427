#pragma once
// UQD_StructureAsset: a structure template, a prepared set of records in the template's own
// space (a ruin, a camp) that the world places as one unit through the instance subsystem.

#include "Core/Math/Box.h"
#include "Core/Math/Box2D.h"
#include "Core/Text.h"
#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Construction/StructureRecord.h"
#include "Object/SoftObjectPath.h"

class UQD_StructureAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_StructureAsset, UPrimaryDataAsset)

 public:
  // Appends one text per problem to Errors; true when Errors is empty at the end.
  bool ValidateRecords(TArray<FText>& Errors) const;
  // The template if it is in memory as a structure asset; nothing is loaded.
  static UQD_StructureAsset* Resolve(const TSoftObjectPtr<UQD_StructureAsset>& Template);

  TArray<FStructureRecord> Records;
  int32 TemplateVersion = 0;
  FBox LocalBounds;
  TArray<FBox2D> FoundationFootprint;
  double GroundReferenceZ = 0.0;
};
