/*
 * Interns an atom with a blocking round trip to the server. The reply is freed through free(), and
 * a failed reply gives XCB_ATOM_NONE.
 */
#include "xatoms.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is false, so the name is created if new.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
