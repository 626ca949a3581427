#pragma once
// UDeveloperSettings: the base of settings classes. A subclass names its configuration file
// (R.Config) and marks its properties config; the class default object is filled from that
// file when it is made, and code reads the class default object.

#include "Object/Class.h"
#include "Object/Object.h"

class UDeveloperSettings : public UObject {
  QD_CLASS(UDeveloperSettings, UObject)

  // Where the settings are listed: the container, the category and the section. The section is
  // the class's name unless a class says otherwise.
  virtual FName GetContainerName() const { return FName("Project"); }
  virtual FName GetCategoryName() const;
  virtual FName GetSectionName() const;
};
