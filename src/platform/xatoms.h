#pragma once

#include <xcb/xcb.h>

// The server's atom for the name, made if no client has asked for it yet; XCB_ATOM_NONE when the
// request fails.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);
