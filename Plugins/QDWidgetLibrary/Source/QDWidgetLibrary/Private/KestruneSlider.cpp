#include "KestruneSlider.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneSlider, QDWidgetLibrary) {}
