// The table of libmpv entry points the video engine resolves from the loaded library,
// and the engine's instance; the video commands work through both.
#pragma once
#include <mpv/client.h>

struct MpvApi {
  decltype(&mpv_create) create;
  decltype(&mpv_initialize) initialize;
  decltype(&mpv_destroy) destroy;
  decltype(&mpv_terminate_destroy) terminate_destroy;
  decltype(&mpv_set_option) set_option;
  decltype(&mpv_set_option_string) set_option_string;
  decltype(&mpv_command) command;
  decltype(&mpv_command_async) command_async;
  decltype(&mpv_command_string) command_string;
  decltype(&mpv_set_property) set_property;
  decltype(&mpv_set_property_string) set_property_string;
  decltype(&mpv_get_property) get_property;
  decltype(&mpv_get_property_string) get_property_string;
  decltype(&mpv_observe_property) observe_property;
  decltype(&mpv_wait_event) wait_event;
  decltype(&mpv_free) free;
  decltype(&mpv_free_node_contents) free_node_contents;
  decltype(&mpv_error_string) error_string;
};

// The resolved entry points and the running instance (null when none).
const MpvApi& MpvFunctions();
mpv_handle* MpvInstance();

// Tests put a fake library in place of the loaded one, with an instance or without (then
// InitMpv makes one through the fake); an empty table and a null handle remove it.
void InstallMpvForTests(const MpvApi& api, mpv_handle* instance);
