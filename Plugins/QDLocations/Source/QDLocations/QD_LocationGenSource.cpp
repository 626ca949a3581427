#include "QD_LocationGenSource.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LocationGenSource, QDLocations) {}
