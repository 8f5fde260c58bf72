/*
 * Asks the X server whether a compositing manager runs, over a connection of its own that is
 * closed before returning.
 */
#include "Quorlith/Platform/WindowCompositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace WindowCompositing {

bool active() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    bool composited = false;
    if (!xcb_connection_has_error(connection)) {
        // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        // The 1 asks only for an atom that already exists; if no program has named it, the reply
        // holds XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            composited = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    // Also needed after a failed connect, since xcb_connect() returns an error object then, not
    // null.
    xcb_disconnect(connection);
    return composited;
}

}
