// Umbrella header of the board protocol.

#ifndef SGLINK_H
#define SGLINK_H

// The board protocol's free functions in one include: text input/output, transport, command set, sweep
// and pass-through.
#include "commands.h"
#include "passthrough.h"
#include "sweep.h"
#include "textio.h"
#include "transport.h"

#endif // SGLINK_H
