// SPDX-License-Identifier: GPL-3.0-or-later
#include "task_bar.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace qdv::platform {

namespace {

    xcb_atom_t atom(xcb_connection_t *connection, const char *name)
    {
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // The atoms of the window's _NET_WM_STATE as it stands.
    std::vector<xcb_atom_t> states(
        xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
    {
        constexpr std::uint32_t kMostStates = 64; // far more than any window manager sets
        const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, kMostStates);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        std::vector<xcb_atom_t> atoms;
        if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return atoms;
    }

    // Qt's X connection, or none on another platform. The offscreen platform
    // answers for X11 too, without a connection.
    xcb_connection_t *xConnection()
    {
        auto *x11
            = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

} // namespace

void makeTransientFor(QWindow &window, QWindow &owner)
{
    xcb_connection_t *connection = xConnection();
    if (!connection || !window.handle() || !owner.handle())
        return;
    const auto id = xcb_window_t(window.winId());
    const auto ownerId = xcb_window_t(owner.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}

void leaveOutOfTaskBar(QWindow &window)
{
    xcb_connection_t *connection = xConnection();
    if (!connection || !window.handle())
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    // Added to what the property holds: Qt merges its own states into it when
    // it maps the window.
    std::vector<xcb_atom_t> atoms = states(connection, id, state);
    if (std::find(atoms.begin(), atoms.end(), skip) != atoms.end())
        return;
    atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
        std::uint32_t(atoms.size()), atoms.data());
    xcb_flush(connection);
}

} // namespace qdv::platform
