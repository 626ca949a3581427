#pragma once
// Loads the game's data assets: JSON documents under the content folder, built into objects of
// reflected classes. "/Game/Tasks/TC_World.TC_World" is read from "Content/Tasks/TC_World.json":
//
//   { "Class": "/Script/QDTasks.QD_TasksCollection",
//     "Properties": { "Tasks": [ { "Class": "/Script/QDTasks.QD_RunGarbageCollection_Task" } ] } }
//
// Struct values are JSON objects by member name, maps are objects or [{"Key","Value"}] arrays,
// object references are paths, and a JSON object with "Class" makes an instanced subobject of
// the asset. Every class named must be a registered class of the base its property expects.
//
// A document may instead declare a data-only subclass of a native (or another declared) class,
// as a script class would be; "/Game/Gurrows/BP_Gurrow.BP_Gurrow_C" is the class of
// "Content/Gurrows/BP_Gurrow.json", and "Defaults" (read as "Properties" are) fill every object
// of the class, its default object first:
//
//   { "ParentClass": "/Script/Game.Creature", "Defaults": { "Speed": 300, "Brain": { "Properties": {...} } } }
//
// "Subobjects" lists objects each object of the class holds without a property naming them,
// as a script class adds components: [{ "Class": "/Script/Game.Lamp", "Name": "Lamp", "Properties": {...} }].

#include "Core/CoreMinimal.h"

class UClass;
class UObject;

struct FDataAssetLoader {
  // Builds an asset of a class from its whole document in place of the generic property
  // reading: for assets whose documents are not plain property lists (compiled graphs). False,
  // with the failure, refuses the asset.
  using FDocumentReader = bool (*)(UObject* Asset, const FString& DocumentText, FString& OutError);
  // Assets of the class ("/Script/<Module>.<Name>") and its subclasses are read by Reader; the
  // most derived registration wins. Safe to call from static initialisers.
  static void RegisterDocumentReader(const FString& ClassPath, FDocumentReader Reader);

  // Finds or loads the asset of a path; none (with a warning) when it does not exist or the
  // document is invalid. Paths must stay inside the content folder.
  static UObject* LoadAsset(const FString& ObjectPath);
  // Builds an asset from a JSON text, for tests and tools.
  static UObject* LoadAssetFromText(const FString& ObjectPath, const FString& JsonText, FString* OutError = nullptr);
  // Sets an existing object's reflected properties from a JSON object of the same form as an
  // asset's "Properties"; instanced subobjects are made inside the object. Members that name
  // no property are skipped. False, with the failure, when a value does not fit its property.
  static bool ApplyPropertiesFromText(UObject* Object, const FString& PropertiesJson, FString* OutError = nullptr);
  // The content file that holds an object path, or empty when the path is not a content path.
  static FString GetContentFilename(const FString& ObjectPath);
};
