// A Weston module that gives the compositor one seat with a keyboard.
// Weston's headless backend has no input devices at all, and Qt then never
// sees a window activated: a dialog's name edit never takes the focus.  The
// keyboard sends no keys of its own; the tests drive Qt's windows directly,
// and no pointer wanders over them.
//
//     weston --backend=headless-backend.so --modules=/path/to/WestonSeat.so

extern "C" {
#include <libweston/libweston.h>

// Exported by libweston for its backends, not declared in its public
// headers.
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor,
                      const char *seat_name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);

// The entry point Weston looks for in a module it loads.
WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);
}

namespace {

struct Seat {
    weston_seat seat{};
    wl_listener compositorDestroyed{};
};

Seat testSeat;

void ReleaseSeat(wl_listener * /*listener*/, void * /*data*/)
{
    wl_list_remove(&testSeat.compositorDestroyed.link);
    weston_seat_release(&testSeat.seat);
}

} // namespace

int wet_module_init(struct weston_compositor *compositor, int * /*argc*/, char * /*argv*/[])
{
    weston_seat_init(&testSeat.seat, compositor, "default");
    if (weston_seat_init_keyboard(&testSeat.seat, nullptr) < 0) {
        weston_seat_release(&testSeat.seat);
        return -1;
    }
    testSeat.compositorDestroyed.notify = ReleaseSeat;
    wl_signal_add(&compositor->destroy_signal, &testSeat.compositorDestroyed);
    return 0;
}
