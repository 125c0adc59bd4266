#pragma once

#include <pulse/pulseaudio.h>

// The PulseAudio calls of PulseCapture. libpulse and the sound-file and codec
// libraries behind it are linked only into the module "ondrel-pulse.so",
// loaded when a recording first asks for the sound server (see ModuleLoader):
// the window does not load and relocate them at every start.
struct PulseLibrary {
    decltype(&::pa_channel_map_init_extend) channelMapInitExtend;
    decltype(&::pa_context_connect) contextConnect;
    decltype(&::pa_context_disconnect) contextDisconnect;
    decltype(&::pa_context_errno) contextErrno;
    decltype(&::pa_context_get_server_info) contextGetServerInfo;
    decltype(&::pa_context_get_sink_info_by_name) contextGetSinkInfoByName;
    decltype(&::pa_context_get_source_info_by_name) contextGetSourceInfoByName;
    decltype(&::pa_context_get_state) contextGetState;
    decltype(&::pa_context_new) contextNew;
    decltype(&::pa_context_rttime_new) contextRttimeNew;
    decltype(&::pa_context_set_state_callback) contextSetStateCallback;
    decltype(&::pa_context_unref) contextUnref;
    decltype(&::pa_operation_cancel) operationCancel;
    decltype(&::pa_operation_unref) operationUnref;
    decltype(&::pa_rtclock_now) rtclockNow;
    decltype(&::pa_sample_spec_valid) sampleSpecValid;
    decltype(&::pa_stream_connect_record) streamConnectRecord;
    decltype(&::pa_stream_disconnect) streamDisconnect;
    decltype(&::pa_stream_drop) streamDrop;
    decltype(&::pa_stream_get_state) streamGetState;
    decltype(&::pa_stream_new) streamNew;
    decltype(&::pa_stream_peek) streamPeek;
    decltype(&::pa_stream_readable_size) streamReadableSize;
    decltype(&::pa_stream_set_read_callback) streamSetReadCallback;
    decltype(&::pa_stream_set_state_callback) streamSetStateCallback;
    decltype(&::pa_stream_unref) streamUnref;
    decltype(&::pa_threaded_mainloop_free) threadedMainloopFree;
    decltype(&::pa_threaded_mainloop_get_api) threadedMainloopGetApi;
    decltype(&::pa_threaded_mainloop_lock) threadedMainloopLock;
    decltype(&::pa_threaded_mainloop_new) threadedMainloopNew;
    decltype(&::pa_threaded_mainloop_signal) threadedMainloopSignal;
    decltype(&::pa_threaded_mainloop_start) threadedMainloopStart;
    decltype(&::pa_threaded_mainloop_stop) threadedMainloopStop;
    decltype(&::pa_threaded_mainloop_unlock) threadedMainloopUnlock;
    decltype(&::pa_threaded_mainloop_wait) threadedMainloopWait;
    decltype(&::pa_usec_to_bytes) usecToBytes;

    // The calls, the module loaded at the first call; null when it cannot be
    // loaded. Any thread.
    static const PulseLibrary* get();
};
