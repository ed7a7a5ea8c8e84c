#ifndef RESTORESEQUENCE_H
#define RESTORESEQUENCE_H

#include <QStringList>

// The requests of a full restore with the built-in configuration on channel 1, in order: identity,
// RF off, firmware, PA type, every setting, then every read-back.
inline QStringList defaultRestoreRequests()
{
    return {"$IDN,1",
            "$ECS,1,0",
            "$VER,1",
            "$PATG,1",
            "$PWRDS,1,20",
            "$FCS,1,2450",
            "$PCS,1,0",
            "$DCFS,1,1000,0,0",
            "$DCS,1,100",
            "$DLCS,1,2400,2500,2400,1,0.5,0",
            "$ALCS,1,0.85,1.2,0.2",
            "$ST,1",
            "$VER,1",
            "$ECG,1",
            "$FCG,1",
            "$PCG,1",
            "$PWRG,1",
            "$PWRDG,1",
            "$DLCG,1",
            "$DLEG,1",
            "$DCG,1",
            "$DCG,1",
            "$DCG,1",
            "$PATG,1",
            "$CSG,1",
            "$ALCG,1",
            "$ALEG,1"};
}

#endif // RESTORESEQUENCE_H
