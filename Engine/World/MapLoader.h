#pragma once
// Loads a map: a JSON document under the content folder listing the actors placed in the
// persistent level. "/Game/Maps/DefaultWorld" is read from "Content/Maps/DefaultWorld.json":
//
//   { "Actors": [ { "Class": "/Script/QDEngineVoxel.VoxelWorld", "Name": "VoxelWorld",
//                   "Transform": { "Location": [0, 0, 0], "Rotation": [0, 90, 0], "Scale": [1, 1, 1] },
//                   "Properties": { "WorldExtent": 12800.0 } } ],
//     "WorldSettings": { "Properties": { "DefaultGameMode": "/Script/KestruneGame.KestruneGameMode" } } }
//
// The world settings' properties are set first, on the actor every world has.
// Actors are spawned as loaded with the level (net startup, stable names) in document order,
// their properties set as a data asset's are before they finish spawning. A faulty entry is
// skipped with a warning; a faulty document places nothing.

#include "Core/CoreMinimal.h"

class ULevel;
class UWorld;
struct FTransform;

struct FMapLoader {
  // Bounds on what a document may ask for.
  static constexpr int32 MaxActors = 4096;
  static constexpr int64 MaxDocumentBytes = 16 * 1024 * 1024;
  static constexpr int32 MaxNameLength = 128;
  // The deepest nesting of arrays and objects a map document may have: property values are
  // written out and read again recursively.
  static constexpr int32 MaxDepth = 64;

  // The content file of a map package ("/Game/Maps/Name"), or empty when it is not one.
  static FString GetMapFilename(const FString& MapPackage);
  // Places the actors of a map's document into the world's persistent level. Returns the
  // number placed, or -1 (with the failure) when the document is missing or refused whole.
  static int32 LoadMap(UWorld& World, const FString& MapPackage, FString* OutError = nullptr);
  static int32 PlaceActorsFromText(UWorld& World, const FString& JsonText, const FString& MapName,
                                   FString* OutError = nullptr);
  // Whether the content folder holds the map's document.
  static bool HasMapDocument(const FString& MapPackage);
  // Places the actors of a map's document into a streamed level, each relative to the level's
  // transform. A world's map (a document with "WorldSettings") is refused: it is no level.
  // Returns as LoadMap does, without logging the failure.
  static int32 LoadLevelDocument(UWorld& World, ULevel& Level, const FString& MapPackage,
                                 const FTransform& LevelTransform, FString* OutError = nullptr);
};
