#pragma once
// The settings objects of the program's web views.
#include <webkit2/webkit2.h>

namespace nookling::shell::gtk {

// New settings (the caller owns the reference) for the program's pages; with `cpu_only` WebKit
// never composites through GL and paints every view on the CPU. Views sharing a web process
// must get one and the same object: views whose settings differ in their acceleration policy no
// longer share one web process, even when related, and then fail to paint.
WebKitSettings* make_view_settings(bool cpu_only);

// Where the opaque views paint on the CPU, a translucent window still needs WebKit's
// compositing: without it each update of the page is blended over what the view held before, so
// whatever the page draws translucent keeps the earlier pictures beneath it. Such a window gets
// these settings and a web process of its own (its tiles are still painted on the CPU).
WebKitSettings* make_translucent_view_settings();

}  // namespace nookling::shell::gtk
