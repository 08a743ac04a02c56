// GTK 3, GDK, WebKitGTK and cairo, opened when the first web view or file
// chooser needs them rather than at start: linked into the player they
// would make it load some two hundred libraries before its first frame.
// The files that call them include this header after the libraries' own
// headers, then KitGtkCalls.h, which sends each call through the table.
#ifndef KEL_PLATFORM_IOS_KIT_KITGTKLIBRARY_H
#define KEL_PLATFORM_IOS_KIT_KITGTKLIBRARY_H

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

// The functions called, by library.
#define KEL_GTK_CALLS(X)                                                                                   \
    X(gtk_container_add) X(gtk_container_get_type) X(gtk_disable_setlocale) X(gtk_file_chooser_add_filter)   \
    X(gtk_file_chooser_get_filename) X(gtk_file_chooser_get_type) X(gtk_file_chooser_native_new)             \
    X(gtk_file_chooser_set_current_folder) X(gtk_file_filter_add_mime_type) X(gtk_file_filter_add_pixbuf_formats) \
    X(gtk_file_filter_new) X(gtk_file_filter_set_name) X(gtk_init_check) X(gtk_native_dialog_get_type)        \
    X(gtk_native_dialog_hide) X(gtk_native_dialog_show) X(gtk_offscreen_window_new) X(gtk_settings_get_default) \
    X(gtk_widget_destroy) X(gtk_widget_event) X(gtk_widget_get_type) X(gtk_widget_get_window)                 \
    X(gtk_widget_set_size_request) X(gtk_widget_show_all) X(gtk_window_get_type) X(gtk_window_resize)         \
    X(gtk_window_set_default_size)
#define KEL_GDK_CALLS(X)                                                                                   \
    X(gdk_display_flush) X(gdk_display_get_default) X(gdk_display_get_default_seat) X(gdk_event_free)         \
    X(gdk_event_new) X(gdk_event_set_device) X(gdk_event_set_source_device) X(gdk_seat_get_pointer)           \
    X(gdk_window_get_type)
#define KEL_WEBKIT_CALLS(X)                                                                                \
    X(webkit_cookie_manager_set_persistent_storage) X(webkit_navigation_action_get_navigation_type)           \
    X(webkit_navigation_action_get_request) X(webkit_navigation_policy_decision_get_navigation_action)        \
    X(webkit_navigation_policy_decision_get_type) X(webkit_network_error_quark) X(webkit_policy_decision_ignore) \
    X(webkit_policy_decision_use) X(webkit_policy_error_quark) X(webkit_settings_set_hardware_acceleration_policy) \
    X(webkit_uri_request_get_uri) X(webkit_web_context_get_type) X(webkit_web_context_get_website_data_manager)   \
    X(webkit_web_context_new_with_website_data_manager) X(webkit_web_view_can_go_back)                        \
    X(webkit_web_view_can_go_forward) X(webkit_web_view_get_settings) X(webkit_web_view_get_snapshot)         \
    X(webkit_web_view_get_snapshot_finish) X(webkit_web_view_get_type) X(webkit_web_view_get_uri)              \
    X(webkit_web_view_go_back) X(webkit_web_view_go_forward) X(webkit_web_view_is_loading)                    \
    X(webkit_web_view_load_html) X(webkit_web_view_load_uri) X(webkit_web_view_new_with_context)              \
    X(webkit_web_view_reload) X(webkit_web_view_set_background_color) X(webkit_web_view_stop_loading)         \
    X(webkit_website_data_manager_clear) X(webkit_website_data_manager_get_cookie_manager)                    \
    X(webkit_website_data_manager_new) X(webkit_web_view_evaluate_javascript)                                 \
    X(webkit_web_view_evaluate_javascript_finish)
#define KEL_JSC_CALLS(X) X(jsc_value_is_boolean) X(jsc_value_to_boolean)
#define KEL_CAIRO_CALLS(X)                                                                                 \
    X(cairo_create) X(cairo_destroy) X(cairo_image_surface_create) X(cairo_image_surface_get_data)            \
    X(cairo_image_surface_get_stride) X(cairo_paint) X(cairo_scale) X(cairo_set_operator)                     \
    X(cairo_set_source_surface) X(cairo_surface_destroy) X(cairo_surface_flush) X(cairo_set_source_rgba)       \
    X(cairo_rectangle) X(cairo_fill) X(cairo_translate) X(cairo_rotate) X(cairo_move_to) X(cairo_line_to)     \
    X(cairo_set_line_width) X(cairo_set_line_cap) X(cairo_stroke) X(cairo_save) X(cairo_restore)

namespace Kel {

struct KitGtkCalls
{
#define KEL_GTK_POINTER(name) decltype(&::name) name = nullptr;
    KEL_GTK_CALLS(KEL_GTK_POINTER)
    KEL_GDK_CALLS(KEL_GTK_POINTER)
    KEL_WEBKIT_CALLS(KEL_GTK_POINTER)
    KEL_JSC_CALLS(KEL_GTK_POINTER)
    KEL_CAIRO_CALLS(KEL_GTK_POINTER)
#undef KEL_GTK_POINTER
};

// Filled by KitGtkLibrary::Open.
extern KitGtkCalls gKitGtk;

class KitGtkLibrary
{
public:
    // Opens the libraries once; true when every function was found. What
    // failed (a missing library or function) is in Error().
    static bool Open();
    static const std::string& Error();
    // gtk_init_check (after Open), leaving the process's locale as it
    // was: GTK would set it from the environment, and with it the way the
    // engine and Lua write and read numbers. True when GTK started.
    static bool InitCheck();
};

} // namespace Kel

#endif
