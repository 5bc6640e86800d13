// A libmpv-2.dll stand-in for the engine's loading test: every client function but
// mpv_error_string, each doing nothing.
extern "C" {
void mpv_create() {}
void mpv_initialize() {}
void mpv_destroy() {}
void mpv_terminate_destroy() {}
void mpv_set_option() {}
void mpv_set_option_string() {}
void mpv_command() {}
void mpv_command_async() {}
void mpv_command_string() {}
void mpv_set_property() {}
void mpv_set_property_string() {}
void mpv_get_property() {}
void mpv_get_property_string() {}
void mpv_observe_property() {}
void mpv_wait_event() {}
void mpv_free() {}
void mpv_free_node_contents() {}
}
