#pragma once
// The unsaved-changes mark of packages: tools that edit an asset or actor mark its package, and
// editors save what is marked. Game thread.

class UObject;
class UPackage;

namespace PackageDirty {
// Marks the object's package; false without one.
bool MarkPackageDirty(const UObject* Object);
bool IsPackageDirty(const UPackage* Package);
void ClearDirtyFlag(const UPackage* Package);
}  // namespace PackageDirty
