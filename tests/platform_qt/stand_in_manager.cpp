// The stand-in window manager, on a connection and a thread of its own.
#include "tests/platform_qt/stand_in_manager.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace zv::test {

// Plays the window manager for a test: it announces its abilities on the root window, then a
// thread answers frame requests and records focus requests. The constructor finishes the X setup
// before it starts the thread, which then has the connection to itself until the destructor has
// joined it. The request count is atomic and the recorded activations sit behind a mutex, because
// tests read them from another thread. An atom lookup without a reply gives XCB_ATOM_NONE.
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

StandInManager::StandInManager(StandInOptions options)
    : options_(options), connection_(xcb_connect(nullptr, nullptr)) {
    // On failure the manager stays not ready and no thread starts. xcb_connect returns an object
    // even then, so the destructor still has one to disconnect.
    if (xcb_connection_has_error(connection_) != 0) {
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    request_ = AtomOf(connection_, "_NET_REQUEST_FRAME_EXTENTS");
    extents_ = AtomOf(connection_, "_NET_FRAME_EXTENTS");
    active_ = AtomOf(connection_, "_NET_ACTIVE_WINDOW");
    // Client messages to the root window reach it (Qt sends its request for the focus to those
    // who watch the root's own structure); it redirects nothing, so windows map at once.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    std::vector<xcb_atom_t> supported{extents_};
    if (options_.listsFrameRequest) {
        supported.push_back(request_);
    }
    if (options_.listsActivation) {
        supported.push_back(active_);
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root,
                        AtomOf(connection_, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(supported.size()), supported.data());
    // The server replies only after working through the earlier requests, and waiting for the
    // reply also flushes them.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                        nullptr));  // all of it in place before the test
    ready_ = true;
    thread_ = std::thread([this] { Serve(); });
}

StandInManager::~StandInManager() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    xcb_disconnect(connection_);
}

std::vector<ActivationRequest> StandInManager::Activations() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return activations_;
}

void StandInManager::Serve() {
    while (!stop_) {
        // Waits at most 20 ms, so that the stop flag is seen soon even when no event comes.
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&readable, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // The top bit marks events sent by a client through SendEvent, so it is masked off
            // before the type is compared.
            const bool isMessage = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE;
            if (isMessage && message->type == request_) {
                ++frameRequests_;
                if (options_.answerAfter) {
                    std::this_thread::sleep_for(*options_.answerAfter);
                    const std::uint32_t frame[] = {4, 5, 24, 6};  // left, right, top, bottom
                    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, message->window,
                                        extents_, XCB_ATOM_CARDINAL, 32, 4, frame);
                    // Without the flush the answer could stay in the output buffer, since polling
                    // for events does not send it.
                    xcb_flush(connection_);
                }
            } else if (isMessage && message->type == active_) {
                const std::lock_guard<std::mutex> lock(mutex_);
                // The first two data words of a _NET_ACTIVE_WINDOW message are the source and the
                // time stamp.
                activations_.push_back(
                    {message->window, message->data.data32[0], message->data.data32[1]});
            }
            std::free(event);
        }
    }
}

}  // namespace zv::test
