// The HTTP module, "ondrel-http.so": libcurl's calls for HTTPTransfer, which
// only this module links.
#include "CurlLibrary.h"

extern "C" __attribute__((visibility("default"))) const CurlLibrary* ondrel_curl_library()
{
    static const CurlLibrary library{
        &curl_global_init,       &curl_easy_init,       &curl_easy_cleanup,     &curl_easy_setopt,
        &curl_easy_getinfo,      &curl_easy_strerror,   &curl_multi_init,       &curl_multi_cleanup,
        &curl_multi_add_handle,  &curl_multi_remove_handle, &curl_multi_perform, &curl_multi_info_read,
        &curl_multi_poll,        &curl_multi_wakeup,    &curl_multi_strerror,   &curl_slist_append,
        &curl_slist_free_all,
    };
    return &library;
}
