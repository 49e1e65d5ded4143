// The per-frame network update: pending connections advance, servers are served, client sockets are
// read and reliable UDP is kept going. The frame loop runs it right after the Begin Step events.
#pragma once

void Network_Update();
void Network_ServeServers();
// Game end: every socket and server goes, with reliable UDP's records.
void Network_Shutdown();
