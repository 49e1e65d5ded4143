// Start-up of the rollback layer: its variables and a clean context.
#include "runner/net/rollback/session.h"
#include "runner/world/run/run.h"

void Rollback_Install() {
    // A new runner starts without a session; objects of an earlier run are not touched again.
    g_Rollback.eventParam = nullptr;
    Rollback_Shutdown();
    Run_SetFrameCallback(nullptr);
    Run_SetRollbackActive(false);
    Run_SetFrameNumber(0);
    Run_SetConfirmedFrame(0);
    Rollback_RegisterVariables();
}
