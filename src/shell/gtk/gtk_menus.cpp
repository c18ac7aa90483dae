/*
 * Turns menu data into GTK items, walking the entries in order and calling itself for submenus.
 * Program items report their id through a callback, while standard edit items run a WebKit editing
 * command on a view looked up when they are chosen. Each item holds its own copy of the callback
 * it needs, so the MenuActions passed in may be gone once the build returns. The first bad
 * accelerator stops the build.
 */
#include "src/shell/gtk/gtk_menus.h"

#include <glib/gi18n.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "src/shell/gtk/accelerator.h"

namespace nookling::shell::gtk {

namespace {

using Kind = MenuEntry::Kind;

struct StandardItem {
  const char* label;  // GTK's own mnemonic label, translated through its catalogue
  const char* accelerator;
  const char* command;  // WebKit editing command
};

StandardItem standard_item(Kind kind) {
  switch (kind) {
    case Kind::Undo: return {"_Undo", "<Primary>z", WEBKIT_EDITING_COMMAND_UNDO};
    case Kind::Redo: return {"_Redo", "<Primary><Shift>z", WEBKIT_EDITING_COMMAND_REDO};
    case Kind::Cut: return {"Cu_t", "<Primary>x", WEBKIT_EDITING_COMMAND_CUT};
    case Kind::Copy: return {"_Copy", "<Primary>c", WEBKIT_EDITING_COMMAND_COPY};
    case Kind::Paste: return {"_Paste", "<Primary>v", WEBKIT_EDITING_COMMAND_PASTE};
    case Kind::SelectAll: return {"Select _All", "<Primary>a", WEBKIT_EDITING_COMMAND_SELECT_ALL};
    default: return {nullptr, nullptr, nullptr};
  }
}

// Signal data that lives as long as its menu item.
template <class T>
void connect_with(GtkWidget* item, const char* signal, T data, void (*handler)(GtkMenuItem*, gpointer)) {
  // The heap copy is freed by the closure's destroy notify, when the handler is disconnected or
  // the item is finalized.
  g_signal_connect_data(item, signal, G_CALLBACK(handler), new T(std::move(data)),
                        [](gpointer p, GClosure*) { delete static_cast<T*>(p); }, GConnectFlags{});
}

Status add_accelerator(GtkWidget* item, const std::string& gtk_accel, GtkAccelGroup* group) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(gtk_accel.c_str(), &key, &mods);
  // GTK reports text it cannot parse as key 0; "<Primary>z" gives the key z with Control.
  if (key == 0) return fail("invalid accelerator: " + gtk_accel);
  gtk_widget_add_accelerator(item, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
  return {};
}

}  // namespace

// On failure the entries before the bad one stay in `shell`, so the caller has to destroy it.
Status fill_menu(GtkMenuShell* shell, const Menu& menu, const MenuActions& actions) {
  for (const auto& entry : menu) {
    GtkWidget* item = nullptr;
    switch (entry.kind) {
      case Kind::Item: {
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        struct Data {
          std::string id;
          std::function<void(const std::string&)> on_item;
        };
        connect_with(item, "activate", Data{entry.id, actions.on_item}, [](GtkMenuItem*, gpointer p) {
          auto* data = static_cast<Data*>(p);
          if (data->on_item) data->on_item(data->id);
        });
        // Without an accelerator group the text is not even parsed, so a malformed one fails only
        // in menus that have a group.
        if (!entry.accelerator.empty() && actions.accel_group) {
          auto accel = to_gtk_accelerator(entry.accelerator);
          if (!accel) {
            // Not appended yet, so destroying the shell would not reach this item.
            gtk_widget_destroy(item);
            return fail(accel.error());
          }
          if (auto added = add_accelerator(item, accel.value(), actions.accel_group); !added) {
            gtk_widget_destroy(item);
            return added;
          }
        }
        break;
      }
      case Kind::Submenu: {
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        GtkWidget* submenu = gtk_menu_new();
        if (actions.accel_group) gtk_menu_set_accel_group(GTK_MENU(submenu), actions.accel_group);
        if (auto filled = fill_menu(GTK_MENU_SHELL(submenu), entry.children, actions); !filled) {
          // The submenu is not attached to its item yet, so each is destroyed separately.
          gtk_widget_destroy(submenu);
          gtk_widget_destroy(item);
          return filled;
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        break;
      }
      default: {
        auto standard = standard_item(entry.kind);
        // The label is the lookup key in GTK's catalogue; a changed spelling would show
        // untranslated.
        item = gtk_menu_item_new_with_mnemonic(g_dgettext("gtk30", standard.label));
        struct Data {
          const char* command;
          std::function<GtkWidget*()> target;
        };
        connect_with(item, "activate", Data{standard.command, actions.edit_target}, [](GtkMenuItem*, gpointer p) {
          auto* data = static_cast<Data*>(p);
          // Asked at each activation, so a view made anew after the menu was built is still found;
          // with no view nothing happens.
          GtkWidget* view = data->target ? data->target() : nullptr;
          if (view && WEBKIT_IS_WEB_VIEW(view)) webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), data->command);
        });
        if (actions.accel_group) {
          if (auto added = add_accelerator(item, standard.accelerator, actions.accel_group); !added) {
            gtk_widget_destroy(item);
            return added;
          }
        }
        break;
      }
    }
    gtk_menu_shell_append(shell, item);
  }
  gtk_widget_show_all(GTK_WIDGET(shell));
  return {};
}

}  // namespace nookling::shell::gtk
