/*
 * Asks the X server which local process is behind a window, in two halves: request() sends the
 * query and hands back its sequence number, and reply() waits for that answer and picks out the
 * process id. Sequence 0 marks a query that was not sent, for which reply() returns 0 at once.
 */
#include "platform/workspace/X11ClientProcess.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vanto {

X11ClientProcess::Pending X11ClientProcess::request(xcb_connection_t *connection, quint32 window)
{
    if (!connection || window == 0)
        return {};
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return {};
    xcb_res_client_id_spec_t spec;
    spec.client = window;
    spec.mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID;
    return {xcb_res_query_client_ids(connection, 1, &spec).sequence};
}

qint64 X11ClientProcess::reply(xcb_connection_t *connection, Pending pending)
{
    if (!connection || pending.sequence == 0)
        return 0;
    xcb_res_query_client_ids_cookie_t cookie{pending.sequence};
    xcb_generic_error_t *error = nullptr;
    xcb_res_query_client_ids_reply_t *answer = xcb_res_query_client_ids_reply(connection, cookie, &error);
    free(error);
    if (!answer)
        return 0;
    qint64 process = 0;
    // The answer is a list; the first item marked as a process id that carries at least one 32-bit
    // word is used.
    for (auto it = xcb_res_query_client_ids_ids_iterator(answer); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0
            || xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        quint32 value = 0;
        std::memcpy(&value, xcb_res_client_id_value_value(it.data), sizeof value);
        process = value;
        break;
    }
    free(answer);
    return process;
}

} // namespace vanto
