#ifndef SGLINK_H
#define SGLINK_H

// The board protocol's free functions in one include: transport, command set, sweep and pass-through.
#include "commands.h"
#include "sweep_passthrough.h"
#include "transport.h"

#endif // SGLINK_H
