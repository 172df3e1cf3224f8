// A small X client that owns the CLIPBOARD selection with chosen targets, for the clipboard
// layer's tests. It can refuse a target it lists (answer with property None), stall (never
// answer a target), die or stall in the middle of an INCR transfer, and it reports every target
// it is asked for on stdout ("request NAME"). "NAME=" hands over zero bytes.
//
//   clipboard_owner_client [--chunk BYTES] [--refuse TARGET] [--stall TARGET] [--die-mid-incr TARGET]
//                          [--stall-mid-incr TARGET] [--filler COUNT] [--keep-running]
//                          [--quit-after-done TARGET] [--quit-after-clear MS]
//                          NAME=text | NAME=@file | NAME=#bytes ...
//
// --filler offers COUNT more targets ("x-vanto-filler-N", each refused when asked for) after
// the named ones, as a hostile owner would.
//
// It prints "ready" once it owns the selection, "done NAME" when it has handed over a target's
// data, and exits when it loses the selection, unless --keep-running. --quit-after-done TARGET
// quits the moment TARGET is handed over whole, as a screenshot tool does. A line "clear" on
// stdin empties the clipboard (owner None) as GIMP does; with --quit-after-clear MS it then quits
// MS later, as GIMP does when it closes.

#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One offer from the command line: the target's name, its atom once there is a connection, and its
// whole value. The list of them is filled while the arguments are parsed and neither grows nor
// shrinks afterwards, as running transfers point into it.
struct Target {
    std::string name;
    xcb_atom_t atom = 0;
    std::string data;
};

// One INCR transfer that is under way. The requestor's window and the property together identify
// it, since a later property event brings just these two.
struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    xcb_atom_t type = 0;
    // Borrowed from the Target that is being served, so a transfer must not outlive the target
    // list.
    const std::string *data = nullptr;
    size_t offset = 0;
    bool stallAfterFirst = false;
    bool dieAfterFirst = false;
    // Counts pieces of data only. The INCR announcement is not one, so 0 means that the requestor
    // has not yet taken the announcement.
    int chunksSent = 0;
};

// Set once in main() before any helper runs; the helpers all talk to the server through it.
xcb_connection_t *connection = nullptr;

// The monotonic clock keeps the moment of quitting right when the wall clock is set meanwhile.
long long nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Waits for the server's answer. The 0 stands for "only if it exists" being off, so an unknown
// name gets a new atom; a failed request gives atom 0.
xcb_atom_t intern(const std::string &name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

// The name in the reply has no terminating NUL, so it is copied by its length. An atom the server
// does not know gives an empty name.
std::string atomName(xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return {};
    std::string name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    free(reply);
    return name;
}

// Turns the part after NAME= into the bytes to offer: "@" reads a file, "#" makes that many
// patterned bytes, and other text is taken as it stands.
std::string makeValue(const std::string &argument)
{
    if (!argument.empty() && argument[0] == '@') {
        // In one read: a picture of tens of megabytes is there at once.
        std::ifstream in(argument.substr(1), std::ios::binary | std::ios::ate);
        // The file was opened at its end, so the position is its size. A file that cannot be
        // opened reports -1, which becomes 0 and yields an empty value.
        std::string data(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(data.data(), std::streamsize(data.size()));
        return data;
    }
    if (!argument.empty() && argument[0] == '#') {
        const size_t size = std::strtoull(argument.c_str() + 1, nullptr, 10);
        std::string data(size, 'x');
        // Each run of 26 bytes starts one letter further on: index 0 gives 'a', index 1 'h', index
        // 26 'b'. The pattern repeats only after 676 bytes, so a lost or doubled piece of 4096
        // bytes shows. pattern() in X11PasteboardTest.cpp must use the same formula.
        for (size_t i = 0; i < size; ++i)
            data[i] = char('a' + (i * 7 + i / 26) % 26);
        return data;
    }
    return argument;
}

// Where NAME ends in NAME=VALUE; a name may carry parameters, quoted or not
// ("text/plain;charset=utf-8", "application/x-a;windows_formatname=\"A (B)\"").
size_t nameEnd(const std::string &argument)
{
    // With "text/plain;charset=utf-8=hello" the first stop is the ';' at 10. The '=' at 18 belongs
    // to the parameter and is passed over, and the search from 19 finds the '=' at 24, which ends
    // the name.
    size_t at = argument.find_first_of(";=");
    while (at != std::string::npos && argument[at] == ';') {
        at = argument.find('=', at);
        if (at == std::string::npos)
            return at;
        // A quoted parameter is skipped to its closing quote, so a ';' or '=' inside the quotes
        // does not end anything. Without a closing quote there is no split, and main() rejects the
        // argument.
        if (at + 1 < argument.size() && argument[at + 1] == '"') {
            at = argument.find('"', at + 2);
            if (at == std::string::npos)
                return at;
        }
        at = argument.find_first_of(";=", at + 1);
    }
    return at;
}

// The same value given for several targets is made once.
std::string valueOf(const std::string &argument)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(argument);
    if (found == made.end())
        found = made.emplace(argument, makeValue(argument)).first;
    return found->second;
}

// Answers a request; property None tells the requestor that it was refused. Call it after the
// property has been written, because the requestor reads the property as soon as this arrives.
// With an empty event mask it goes to the client that created the window, whatever that client
// selected.
void notify(const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
}

// Writes the next piece and moves the offset on. With pieces of 4096 bytes a value of 200000 goes
// out as 48 full ones and one of 3392. Call it only while data is left: an empty piece would tell
// the requestor that the transfer is over.
void sendChunk(Transfer &transfer, size_t chunk)
{
    const size_t size = std::min(chunk, transfer.data->size() - transfer.offset);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
                        size, transfer.data->data() + transfer.offset);
    transfer.offset += size;
    ++transfer.chunksSent;
}

} // namespace

// Parses the arguments, takes the selection, then answers X events and stdin lines in one loop.
// Returns 2 for an argument it does not understand, 1 when there is no display or the selection
// was not obtained, and 0 otherwise.
int main(int argc, char **argv)
{
    size_t chunk = 0;
    size_t filler = 0;
    bool keepRunning = false;
    // -1 means that a clear sets no time to quit; 0 is a real value and quits without delay.
    long long quitAfterClearMs = -1;
    std::set<std::string> refuse, stall, dieMidIncr, stallMidIncr, quitAfterDone;
    std::vector<Target> targets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails this kind of test, and having no '='
        // it ends up as an unknown argument.
        if (arg == "--chunk" && i + 1 < argc)
            chunk = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--filler" && i + 1 < argc)
            filler = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--refuse" && i + 1 < argc)
            refuse.insert(argv[++i]);
        else if (arg == "--stall" && i + 1 < argc)
            stall.insert(argv[++i]);
        else if (arg == "--die-mid-incr" && i + 1 < argc)
            dieMidIncr.insert(argv[++i]);
        else if (arg == "--stall-mid-incr" && i + 1 < argc)
            stallMidIncr.insert(argv[++i]);
        else if (arg == "--keep-running")
            keepRunning = true;
        else if (arg == "--quit-after-done" && i + 1 < argc)
            quitAfterDone.insert(argv[++i]);
        else if (arg == "--quit-after-clear" && i + 1 < argc)
            quitAfterClearMs = std::strtoll(argv[++i], nullptr, 10);
        else if (size_t split = nameEnd(arg); split != std::string::npos)
            targets.push_back({arg.substr(0, split), 0, valueOf(arg.substr(split + 1))});
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // The server states its limit in units of four bytes; the 100 bytes taken off leave room for
    // the request's own header. A limit of 65535 units gives pieces of 262040 bytes.
    if (chunk == 0)
        chunk = size_t(xcb_get_maximum_request_length(connection)) * 4 - 100;

    const xcb_atom_t clipboard = intern("CLIPBOARD");
    const xcb_atom_t targetsAtom = intern("TARGETS");
    const xcb_atom_t incr = intern("INCR");
    for (Target &target : targets)
        target.atom = intern(target.name);
    // Protocol targets are offered too: a reader must never list or request them (but TARGETS).
    std::vector<xcb_atom_t> offered = {targetsAtom, intern("TIMESTAMP"), intern("MULTIPLE"), intern("DELETE"),
                                       intern("SAVE_TARGETS"), intern("INSERT_SELECTION")};
    for (const Target &target : targets)
        offered.push_back(target.atom);
    // All the requests are sent before the first reply is awaited, so thousands of names do not
    // cost a round trip each. The atoms go into the offered list but not into the targets, which
    // is why a request for one is refused.
    std::vector<xcb_intern_atom_cookie_t> fillerCookies;
    for (size_t i = 0; i < filler; ++i) {
        const std::string name = "x-vanto-filler-" + std::to_string(i);
        fillerCookies.push_back(xcb_intern_atom(connection, 0, name.size(), name.c_str()));
    }
    for (xcb_intern_atom_cookie_t cookie : fillerCookies) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply)
            offered.push_back(reply->atom);
        free(reply);
    }

    // A window that is never mapped; it exists because a selection needs a window as its owner.
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    // Taking a selection has no reply of its own. Asking for the owner shows whether it worked,
    // and makes sure that the server has handled it before "ready" is printed.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    free(owner);
    if (!owns)
        return 1;
    std::printf("ready\n");
    // Stdout is usually a pipe here and would hold the line back, while the test waits for it.
    std::fflush(stdout);

    // To be called once a target's data is complete. _Exit() writes out no buffers, so the last
    // requests are flushed to the server first; otherwise the requestor might never get the end of
    // its data.
    auto handedOver = [&](const std::string &name) {
        std::printf("done %s\n", name.c_str());
        std::fflush(stdout);
        if (quitAfterDone.count(name)) {
            xcb_flush(connection);
            std::_Exit(0);
        }
    };
    std::vector<Transfer> transfers;
    std::string input;
    bool inputOpen = true;
    long long quitAt = -1;
    for (;;) {
        // Events that xcb has already read do not make the socket readable, so its queue must be
        // empty before poll() may block.
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            if (quitAt >= 0 && nowMs() >= quitAt)
                break;
            pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {0, POLLIN, 0}};
            // The time may have run out since the check above. It is held at 0 then, because
            // poll() takes a negative time-out as forever.
            const int timeout = quitAt >= 0 ? int(std::max(0LL, quitAt - nowMs())) : -1;
            poll(fds, inputOpen ? 2 : 1, timeout);
            if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
                char buffer[256];
                const ssize_t got = read(0, buffer, sizeof buffer);
                // At the end of stdin it is no longer polled: a closed pipe is always ready and
                // would keep the loop spinning.
                if (got <= 0)
                    inputOpen = false;
                else
                    input.append(buffer, size_t(got));
                // Takes whole lines only. A read that ends in "cle" leaves it in the buffer until
                // "ar" and the line feed follow.
                for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                    if (input.substr(0, end) == "clear") {
                        xcb_set_selection_owner(connection, XCB_NONE, clipboard, XCB_CURRENT_TIME);
                        // The focus is of no interest. Its reply shows that the server has carried
                        // out the clear, so "cleared" is never printed too early.
                        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                        std::printf("cleared\n");
                        std::fflush(stdout);
                        if (quitAfterClearMs >= 0)
                            quitAt = nowMs() + quitAfterClearMs;
                    }
                    input.erase(0, end + 1);
                }
            }
            continue;
        }
        // The top bit marks events sent by another client and is dropped. Errors have type 0, for
        // instance when a requestor's window is gone; they match no branch and are just freed.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            free(event);
            // Its own clear is answered so too: it stays for as long as it was told to.
            if (keepRunning || quitAt >= 0)
                continue;
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            const std::string name = atomName(request->target);
            std::printf("request %s\n", name.c_str());
            std::fflush(stdout);
            // Old clients may leave the property out; by the selection conventions the target's
            // atom then serves as the property.
            const xcb_atom_t property = request->property ? request->property : request->target;
            // No answer at all, not even a refusal, so the requestor has to give up by itself. The
            // request was printed above and still counts in the log.
            if (stall.count(name)) {
                free(event);
                continue;
            }
            if (request->target == targetsAtom) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    offered.size(), offered.data());
                notify(request, property);
            } else {
                const Target *found = nullptr;
                for (const Target &target : targets) {
                    if (target.atom == request->target)
                        found = &target;
                }
                if (!found || refuse.count(name)) {
                    // Data that fits into one piece goes out at once. A target that is to die or
                    // stall midway takes the INCR path however small it is, as there is no midway
                    // otherwise.
                    notify(request, XCB_NONE);
                } else if (found->data.size() <= chunk && !dieMidIncr.count(name) && !stallMidIncr.count(name)) {
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, found->atom, 8,
                                        found->data.size(), found->data.data());
                    notify(request, property);
                    handedOver(name);
                } else {
                    // Asks for the property events of the requestor's window, which leaves the
                    // requestor's own event mask alone. It must come before the announcement is
                    // written, or its deletion could be missed and the transfer would never start.
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
                    const uint32_t size = uint32_t(found->data.size());
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1,
                                        &size);
                    notify(request, property);
                    Transfer transfer;
                    transfer.requestor = request->requestor;
                    transfer.property = property;
                    transfer.type = found->atom;
                    transfer.data = &found->data;
                    transfer.dieAfterFirst = dieMidIncr.count(name) > 0;
                    transfer.stallAfterFirst = stallMidIncr.count(name) > 0;
                    transfers.push_back(transfer);
                }
            }
            xcb_flush(connection);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto *notifyEvent = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // The requestor deletes the property when it has read it, and that asks for the next
            // piece. Our own writes raise events here too, with another state, and must not drive
            // the transfer.
            if (notifyEvent->state == XCB_PROPERTY_DELETE) {
                for (size_t i = 0; i < transfers.size(); ++i) {
                    Transfer &transfer = transfers[i];
                    if (transfer.requestor != notifyEvent->window || transfer.property != notifyEvent->atom)
                        continue;
                    // The first deletion takes the announcement and finds 0 pieces sent, so one
                    // piece still goes out. The second finds 1 and ends the process, with the
                    // requestor left in the middle of its data.
                    if (transfer.chunksSent >= 1 && transfer.dieAfterFirst) {
                        std::printf("dying\n");
                        std::fflush(stdout);
                        std::_Exit(0);
                    }
                    if (transfer.chunksSent >= 1 && transfer.stallAfterFirst)
                        break;
                    // After the last piece one more deletion leads to an empty property, which
                    // ends an INCR transfer. For 200000 bytes in pieces of 4096, deletions 1 to 49
                    // bring data and the 50th brings the end.
                    if (transfer.offset < transfer.data->size()) {
                        sendChunk(transfer, chunk);
                    } else {
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                                            transfer.type, 8, 0, nullptr);
                        // The name is fetched before the erase, which leaves the reference to the
                        // transfer dangling.
                        const std::string name = atomName(transfer.type);
                        transfers.erase(transfers.begin() + long(i));
                        handedOver(name);
                    }
                    break;
                }
                xcb_flush(connection);
            }
        }
        free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
