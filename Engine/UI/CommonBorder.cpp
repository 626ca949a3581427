/*
 * Registers the border class for reflection; its behaviour is inline in the header.
 */
#include "UI/CommonBorder.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCommonBorder, CommonUI) {}
