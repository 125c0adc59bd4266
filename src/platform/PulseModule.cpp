// The sound-server module, "ondrel-pulse.so": PulseAudio's calls for
// PulseCapture, which only this module links.
#include "PulseLibrary.h"

// Exported with C linkage and default visibility so the symbol can be found by name in the loaded
// module; the table it returns points straight at PulseAudio's own functions, resolved when this
// module is loaded.
extern "C" __attribute__((visibility("default"))) const PulseLibrary* ondrel_pulse_library()
{
    // A function-local static is built once, on the first call, so every caller gets the same
    // pointer for as long as the module stays loaded. Aggregate initialization fills the fields in
    // order, so these entries must follow PulseLibrary's field order exactly.
    static const PulseLibrary library{
        &pa_channel_map_init_extend,
        &pa_context_connect,
        &pa_context_disconnect,
        &pa_context_errno,
        &pa_context_get_server_info,
        &pa_context_get_sink_info_by_name,
        &pa_context_get_source_info_by_name,
        &pa_context_get_state,
        &pa_context_new,
        &pa_context_rttime_new,
        &pa_context_set_state_callback,
        &pa_context_unref,
        &pa_operation_cancel,
        &pa_operation_unref,
        &pa_rtclock_now,
        &pa_sample_spec_valid,
        &pa_stream_connect_record,
        &pa_stream_disconnect,
        &pa_stream_drop,
        &pa_stream_get_state,
        &pa_stream_new,
        &pa_stream_peek,
        &pa_stream_readable_size,
        &pa_stream_set_read_callback,
        &pa_stream_set_state_callback,
        &pa_stream_unref,
        &pa_threaded_mainloop_free,
        &pa_threaded_mainloop_get_api,
        &pa_threaded_mainloop_lock,
        &pa_threaded_mainloop_new,
        &pa_threaded_mainloop_signal,
        &pa_threaded_mainloop_start,
        &pa_threaded_mainloop_stop,
        &pa_threaded_mainloop_unlock,
        &pa_threaded_mainloop_wait,
        &pa_usec_to_bytes,
    };
    return &library;
}
