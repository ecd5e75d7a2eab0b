#pragma once
// The entity families that keep tables of their own beside the engine context's eight. The
// program (and every test that starts the engine) registers them once, before the first
// engine start, so that each start creates them and each stop empties them.

void gvRegisterEntityTables();
