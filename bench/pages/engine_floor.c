/* The engine floor: the least a three-window WebKitGTK program costs. Three web views share one
 * web context and one web process (each later view is related to the first), each loads a
 * minimal page of its own, and only the second window is shown, at the panel's size; the other
 * two stay hidden, as the session and pet windows do. page_bench.mjs measures it beside the
 * program.
 * With --cjk the shown page also carries one short line of Chinese, so the floor loads a CJK
 * font as the program's Chinese pages must. With --show-pet the third window shows too, at the
 * pet's size, as the program's pet does. A window asked to close hides, as the program's panel
 * does; the floor runs until it is ended.
 * Usage: engine_floor [--cjk] [--show-pet] [TITLE]   (the panel-sized window's title, "Nookling"
 * by default) */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

struct FloorWindow {
  const char* title;
  int width, height;
  gboolean visible;
  gboolean at_corner; /* placed as the program places its pet: 270 x 310 in from the bottom right */
  const char* page;
};

/* A page paints at once and never changes: a heading and a line of text on a coloured ground. */
#define FLOOR_PAGE(text, line)                                                                  \
  "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"UTF-8\"><title>floor</title></head>" \
  "<body style=\"margin:0;background:#f7f1e9;color:#604c47;font:14px sans-serif\">"             \
  "<h1 style=\"margin:16px\">" text "</h1><p style=\"margin:16px\">" line "</p></body></html>"

static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer data) {
  gtk_widget_hide(window);
  return TRUE;
}

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11,*");
  gtk_init(&argc, &argv);
  int next = 1;
  gboolean cjk = FALSE, show_pet = FALSE;
  for (; argc > next; ++next) {
    if (g_strcmp0(argv[next], "--cjk") == 0) cjk = TRUE;
    else if (g_strcmp0(argv[next], "--show-pet") == 0) show_pet = TRUE;
    else break;
  }
  const char* shown_title = argc > next ? argv[next] : "Nookling";
  const struct FloorWindow windows[] = {
      {"floor-session", 100, 100, FALSE, FALSE, FLOOR_PAGE("session", "session")},
      {shown_title, 570, 770, TRUE, FALSE,
       cjk ? FLOOR_PAGE("panel", "关心TA，寄点心意。") : FLOOR_PAGE("panel", "panel")},
      {"floor-pet", 240, 250, show_pet, TRUE, FLOOR_PAGE("pet", "pet")},
  };

  WebKitWebContext* context = webkit_web_context_new();
  WebKitWebView* first = NULL;
  for (size_t i = 0; i < G_N_ELEMENTS(windows); ++i) {
    WebKitWebView* view =
        first ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, NULL))
              : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    if (!first) first = view;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), windows[i].title);
    gtk_window_set_default_size(GTK_WINDOW(window), windows[i].width, windows[i].height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), NULL);
    if (windows[i].at_corner) {
      GdkRectangle area = {0, 0, 1280, 1024};
      GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
      if (monitor) gdk_monitor_get_geometry(monitor, &area);
      gtk_window_move(GTK_WINDOW(window), area.x + area.width - 270, area.y + area.height - 310);
    }
    gtk_widget_realize(window);
    webkit_web_view_load_html(view, windows[i].page, "about:blank");
    if (windows[i].visible) gtk_widget_show(window);
  }
  gtk_main();
  g_object_unref(context);
  return 0;
}
