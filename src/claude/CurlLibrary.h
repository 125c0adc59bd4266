#pragma once

#include <curl/curl.h>

// The libcurl calls of HTTPTransfer. libcurl and the TLS, Kerberos and LDAP
// libraries behind it are linked only into the module "ondrel-http.so",
// loaded at the first exchange (see ModuleLoader): the window, which may never
// talk to Claude in a run, does not load and relocate them at every start.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_cleanup) multiCleanup;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_multi_wakeup) multiWakeup;
    decltype(&::curl_multi_strerror) multiStrerror;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;

    // The calls, the module loaded (and libcurl initialised) at the first
    // call; null when it cannot be loaded. Any thread.
    static const CurlLibrary* get();
};
