/*
 * Registers the plain pawn class and lets it tick; it adds no other behaviour of its own.
 */
#include "KestruneGame/Player/KestrunePawn.h"

#include "Framework/PlayerState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Player/KestruneSpectatorPawn.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "Object/Reflection.h"
#include "QD_LocationGenSource.h"
#include "QD_PCGGenSourceComponent.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestrunePawn, KestruneGame) {}

// This only permits ticking, so derived pawns can tick without setting the flag themselves.
AKestrunePawn::AKestrunePawn() { PrimaryActorTick.bCanEverTick = true; }
