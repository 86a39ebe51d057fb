/* What the end-to-end scripts' X helpers share: the display they run under, its screen and
 * its atoms. */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// The display of $DISPLAY and its screen; a display that cannot be opened ends the program
// with status 1.
inline xcb_connection_t *connectToDisplay(const char *program, const xcb_screen_t **screen)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "%s: cannot open the display\n", program);
        exit(1);
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    if (screen)
        *screen = screens.data;
    return connection;
}

inline xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}
