#pragma once
// The one settings object every web view of the program shares.
#include <webkit2/webkit2.h>

namespace nookling::shell::gtk {

// New settings (the caller owns the reference) for the program's pages; with `cpu_only` WebKit
// never composites through GL and paints every view on the CPU. Every view must get this same
// object: views whose settings differ in their acceleration policy no longer share one web
// process, even when related, and then fail to paint.
WebKitSettings* make_view_settings(bool cpu_only);

}  // namespace nookling::shell::gtk
