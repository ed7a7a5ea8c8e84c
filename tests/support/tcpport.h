#ifndef TCPPORT_H
#define TCPPORT_H

#include <QString>

// The TCP port on which the program serves TCP remote command mode. Only one process of the machine
// can listen on it, so every test that makes the program listen there takes ctest's RESOURCE_LOCK
// tcp9001 and checks first that the port is free.
constexpr quint16 remoteTcpPort = 9001;

// Empty when a server can listen on the port on every address now; otherwise a plain sentence that
// says the port is taken and why, for a test to fail with at once instead of on a later, puzzling
// assertion (the program would only log that it could not listen).
QString tcpPortTaken(quint16 port = remoteTcpPort);

#endif // TCPPORT_H
