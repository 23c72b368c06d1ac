/*
 * A GObject subclass of WebKit's input-method context passes WebKit's requests on to a GTK
 * multicontext, and passes the multicontext's signals back as WebKit's. attach_input_method
 * creates it, follows the view through a weak pointer and the view's realize signals, and hands it
 * to the view, which keeps it alive. Caret positions come from two sources: WebKit's cursor-area
 * notices, and a script that answers where the focused frame and field lie. Both meet in a
 * CaretState, and each change places the caret on the system context, scaled by the page zoom.
 * Preedit text goes back with one underline per attribute run, and the surrounding text is kept as
 * a copy so that the multicontext can ask for it again.
 */
#include "input_method.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "caret_placement.h"
#include "text_scaling.h"

namespace tovrik::shell {
namespace {

// Runs in a world of its own, so that no page script can change what it reads.
constexpr const char* shell_world = "tovrik-shell";

// Instance layout for G_DEFINE_TYPE; parent must stay the first field, because self_of and the
// signal handlers cast a pointer to the parent straight to this struct.
struct TovrikInputMethod {
  WebKitInputMethodContext parent;
  GtkIMContext* system;   // owned
  WebKitWebView* view;    // not owned: the view owns this context
  CaretState caret;       // WebKit's caret, the focused frame's offset and the field's own caret
  gchar* surrounding;     // the text around the caret as WebKit last told it, owned
  // The byte length and caret index that notify_surrounding last passed; both are zero while
  // surrounding is null.
  gint surrounding_bytes, surrounding_cursor;
};

struct TovrikInputMethodClass {
  WebKitInputMethodContextClass parent_class;
};

// Defines tovrik_input_method_get_type and tovrik_input_method_parent_class, and ties in the init
// and class_init functions below.
G_DEFINE_TYPE(TovrikInputMethod, tovrik_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

TovrikInputMethod* self_of(WebKitInputMethodContext* context) {
  return reinterpret_cast<TovrikInputMethod*>(context);
}

// The frame's offset and the field's caret, measured by the page, are in CSS pixels,
// which the text scaling zooms; WebKit's caret is in widget pixels already.
void place_caret(TovrikInputMethod* self) {
  // system is null once dispose has run, which can happen before a late focus answer arrives;
  // nothing is placed then.
  if (self->system == nullptr) return;
  // With no view (the weak pointer cleared) the zoom counts as 1. When caret_to_place answers no
  // caret, the system context keeps its last location.
  const auto caret = caret_to_place(self->caret, self->view != nullptr ? page_zoom(self->view) : 1);
  if (!caret) return;
  GdkRectangle area{caret->x, caret->y, caret->width, caret->height};
  gtk_im_context_set_cursor_location(self->system, &area);
}

// The data of one script call. The object's reference keeps it alive until the answer comes, and
// number is the value caret_focus_in gave for this focus-in, handed back to caret_answer together
// with the result.
struct FocusQuestion {
  TovrikInputMethod* self;  // a reference of its own
  unsigned number;
};

void on_focus_answer(GObject* view, GAsyncResult* result, gpointer data) {
  // Copied out before the heap object is freed, so its fields stay usable below.
  const FocusQuestion question = *static_cast<FocusQuestion*>(data);
  delete static_cast<FocusQuestion*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A failed script counts as a missing answer: the error is dropped, value is null and the answer
  // passed on is nullopt.
  if (error != nullptr) g_error_free(error);
  gchar* text = value != nullptr ? jsc_value_to_string(value) : nullptr;
  // A view into text, which is freed only after caret_answer has used it.
  const auto answer = text != nullptr ? std::optional<std::string_view>(text) : std::nullopt;
  if (caret_answer(question.self->caret, question.number, answer)) place_caret(question.self);
  g_free(text);
  if (value != nullptr) g_object_unref(value);
  // Drops the reference taken when the question was asked, after the last use of self.
  g_object_unref(question.self);
}

// The focus may have moved to another frame or field: learn where they lie.
void ask_where_focus_lies(TovrikInputMethod* self) {
  // Runs before the view check, so the caret state hears of every focus-in even when no script can
  // be run.
  const unsigned number = caret_focus_in(self->caret);
  if (self->view == nullptr) return;
  const std::string script(focused_frame_offset_script);
  // The FocusQuestion goes to on_focus_answer, which frees it and the reference it holds.
  webkit_web_view_evaluate_javascript(
      self->view, script.c_str(), static_cast<gssize>(script.size()), shell_world, nullptr, nullptr, on_focus_answer,
      new FocusQuestion{static_cast<TovrikInputMethod*>(g_object_ref(self)), number});
}

// The system's preedit in WebKit's terms: one underline for each run of equal
// attributes, so that the segments of a conversion show apart. The input method may
// mark no run at all (fcitx5 marks only the segment being converted, by colours);
// the text it composes is underlined still. Underlines keep the text's colour (given
// the highlight's colour, WebKit painted it over only part of the segment). Pango
// counts bytes, WebKit characters.
GList* segment_underlines(const char* text, PangoAttrList* attributes) {
  if (text == nullptr) return nullptr;
  const gint text_bytes = static_cast<gint>(std::strlen(text));
  // No preedit, or an empty one, gives no underlines.
  if (text_bytes == 0) return nullptr;
  // Turns Pango's byte offsets into character offsets: bytes 0 to 6 of a text of two three-byte
  // characters become characters 0 to 2.
  auto underline_for = [text](gint start, gint end) {
    return webkit_input_method_underline_new(static_cast<guint>(g_utf8_pointer_to_offset(text, text + start)),
                                             static_cast<guint>(g_utf8_pointer_to_offset(text, text + end)));
  };
  // Without attributes, the whole text is one segment.
  if (attributes == nullptr) return g_list_append(nullptr, underline_for(0, text_bytes));
  GList* underlines = nullptr;
  PangoAttrIterator* runs = pango_attr_list_get_iterator(attributes);
  do {
    gint start = 0, end = 0;
    pango_attr_iterator_range(runs, &start, &end);
    // A run's end may reach past the text, so it is clipped to the text's length. Runs that are
    // empty after clipping give no underline.
    end = std::min(end, text_bytes);
    if (start < end) underlines = g_list_append(underlines, underline_for(start, end));
  } while (pango_attr_iterator_next(runs));
  pango_attr_iterator_destroy(runs);
  return underlines;
}

void get_preedit(WebKitInputMethodContext* context, gchar** text, GList** underlines, guint* cursor_offset) {
  auto* self = self_of(context);
  gchar* preedit = nullptr;
  PangoAttrList* attributes = nullptr;
  gint cursor = 0;
  // The preedit string, its attribute list and the cursor come back as new values owned here.
  gtk_im_context_get_preedit_string(self->system, &preedit, &attributes, &cursor);
  if (underlines != nullptr) *underlines = segment_underlines(preedit, attributes);
  if (cursor_offset != nullptr) *cursor_offset = static_cast<guint>(cursor);
  // The text passes to the caller when asked for; otherwise it is freed here.
  if (text != nullptr) {
    *text = preedit;
  } else {
    g_free(preedit);
  }
  if (attributes != nullptr) pango_attr_list_unref(attributes);
}

void set_enable_preedit(WebKitInputMethodContext* context, gboolean enabled) {
  gtk_im_context_set_use_preedit(self_of(context)->system, enabled);
}

gboolean filter_key_event(WebKitInputMethodContext* context, GdkEventKey* event) {
  return gtk_im_context_filter_keypress(self_of(context)->system, event);
}

void notify_focus_in(WebKitInputMethodContext* context) {
  auto* self = self_of(context);
  gtk_im_context_focus_in(self->system);
  // The system context hears of the focus first; the frame and field offsets are then asked for
  // again.
  ask_where_focus_lies(self);
}

void notify_focus_out(WebKitInputMethodContext* context) { gtk_im_context_focus_out(self_of(context)->system); }

void notify_cursor_area(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  auto* self = self_of(context);
  // WebKit's rectangle, in widget pixels, is stored and then combined with the last focus answer
  // before it is placed.
  caret_told(self->caret, {x, y, width, height});
  place_caret(self);
}

void notify_surrounding(WebKitInputMethodContext* context, const gchar* text, guint length, guint cursor_index,
                        guint selection_index) {
  (void)selection_index;
  auto* self = self_of(context);
  // The old copy is freed before the new one replaces it. The copy takes at most length bytes and
  // is kept for on_retrieve_surrounding. The selection index is not passed on.
  g_free(self->surrounding);
  self->surrounding = g_strndup(text, length);
  self->surrounding_bytes = static_cast<gint>(length);
  self->surrounding_cursor = static_cast<gint>(cursor_index);
  gtk_im_context_set_surrounding(self->system, self->surrounding, self->surrounding_bytes, self->surrounding_cursor);
}

void reset(WebKitInputMethodContext* context) { gtk_im_context_reset(self_of(context)->system); }

// WebKit's purpose and hints, told to the system's input method in its own terms.
void on_purpose(GObject* object, GParamSpec*, gpointer) {
  auto* self = reinterpret_cast<TovrikInputMethod*>(object);
  static constexpr GtkInputPurpose purposes[] = {GTK_INPUT_PURPOSE_FREE_FORM, GTK_INPUT_PURPOSE_DIGITS,
                                                 GTK_INPUT_PURPOSE_NUMBER,    GTK_INPUT_PURPOSE_PHONE,
                                                 GTK_INPUT_PURPOSE_URL,       GTK_INPUT_PURPOSE_EMAIL,
                                                 GTK_INPUT_PURPOSE_PASSWORD};
  // WebKit's purpose serves as an index into purposes, so the table follows the order of WebKit's
  // enum; any value past the table falls back to free form.
  const auto purpose = static_cast<guint>(webkit_input_method_context_get_input_purpose(&self->parent));
  g_object_set(self->system, "input-purpose",
               purpose < G_N_ELEMENTS(purposes) ? purposes[purpose] : GTK_INPUT_PURPOSE_FREE_FORM, nullptr);
}

void on_hints(GObject* object, GParamSpec*, gpointer) {
  auto* self = reinterpret_cast<TovrikInputMethod*>(object);
  const WebKitInputHints hints = webkit_input_method_context_get_input_hints(&self->parent);
  // Each WebKit hint listed below sets its GTK counterpart; hints with no line here are dropped.
  guint system = GTK_INPUT_HINT_NONE;
  if (hints & WEBKIT_INPUT_HINT_SPELLCHECK) system |= GTK_INPUT_HINT_SPELLCHECK;
  if (hints & WEBKIT_INPUT_HINT_LOWERCASE) system |= GTK_INPUT_HINT_LOWERCASE;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_CHARS) system |= GTK_INPUT_HINT_UPPERCASE_CHARS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_WORDS) system |= GTK_INPUT_HINT_UPPERCASE_WORDS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_SENTENCES) system |= GTK_INPUT_HINT_UPPERCASE_SENTENCES;
  if (hints & WEBKIT_INPUT_HINT_INHIBIT_OSK) system |= GTK_INPUT_HINT_INHIBIT_OSK;
  g_object_set(self->system, "input-hints", static_cast<GtkInputHints>(system), nullptr);
}

// The system's signals, passed on as WebKit's.
void on_preedit_start(GtkIMContext*, gpointer self) { g_signal_emit_by_name(self, "preedit-started"); }
void on_preedit_changed(GtkIMContext*, gpointer self) { g_signal_emit_by_name(self, "preedit-changed"); }
void on_preedit_end(GtkIMContext*, gpointer self) { g_signal_emit_by_name(self, "preedit-finished"); }
void on_commit(GtkIMContext*, const char* text, gpointer self) { g_signal_emit_by_name(self, "committed", text); }
gboolean on_delete_surrounding(GtkIMContext*, int offset, int count, gpointer self) {
  // GTK gives the count as an int and WebKit takes it unsigned; TRUE tells GTK the deletion was
  // handled.
  g_signal_emit_by_name(self, "delete-surrounding", offset, static_cast<guint>(count));
  return TRUE;
}

gboolean on_retrieve_surrounding(GtkIMContext* system, gpointer data) {
  auto* self = static_cast<TovrikInputMethod*>(data);
  // Until WebKit has told any surrounding text, FALSE tells the input method there is none.
  if (self->surrounding == nullptr) return FALSE;
  gtk_im_context_set_surrounding(system, self->surrounding, self->surrounding_bytes, self->surrounding_cursor);
  return TRUE;
}

// The system context takes the view's GdkWindow as its client window, so it follows the view's
// realize and unrealize.
void on_view_realize(GtkWidget* view, gpointer self) {
  gtk_im_context_set_client_window(static_cast<TovrikInputMethod*>(self)->system, gtk_widget_get_window(view));
}

void on_view_unrealize(GtkWidget*, gpointer self) {
  gtk_im_context_set_client_window(static_cast<TovrikInputMethod*>(self)->system, nullptr);
}

void tovrik_input_method_init(TovrikInputMethod* self) {
  self->system = gtk_im_multicontext_new();
  self->view = nullptr;
  // Placement new is needed because GObject zero-fills instance memory and runs no C++
  // constructor.
  new (&self->caret) CaretState();
  self->surrounding = nullptr;
  self->surrounding_bytes = 0;
  self->surrounding_cursor = 0;
  // Each handler gets self as its data, which lets dispose disconnect them all by that one
  // pointer.
  g_signal_connect(self->system, "retrieve-surrounding", G_CALLBACK(on_retrieve_surrounding), self);
  g_signal_connect(self->system, "preedit-start", G_CALLBACK(on_preedit_start), self);
  g_signal_connect(self->system, "preedit-changed", G_CALLBACK(on_preedit_changed), self);
  g_signal_connect(self->system, "preedit-end", G_CALLBACK(on_preedit_end), self);
  g_signal_connect(self->system, "commit", G_CALLBACK(on_commit), self);
  g_signal_connect(self->system, "delete-surrounding", G_CALLBACK(on_delete_surrounding), self);
  // These are notifications on this object's own properties; they map WebKit's purpose and hints
  // onto the system context.
  g_signal_connect(self, "notify::input-purpose", G_CALLBACK(on_purpose), nullptr);
  g_signal_connect(self, "notify::input-hints", G_CALLBACK(on_hints), nullptr);
}

void tovrik_input_method_dispose(GObject* object) {
  auto* self = reinterpret_cast<TovrikInputMethod*>(object);
  if (self->system != nullptr) {
    // The handlers go before the context is released, so none of them can reach this object
    // afterwards.
    g_signal_handlers_disconnect_by_data(self->system, self);
    gtk_im_context_set_client_window(self->system, nullptr);
    g_clear_object(&self->system);
  }
  g_clear_pointer(&self->surrounding, g_free);
  // dispose may run more than once; each step clears what it frees, so a second run finds null and
  // does nothing.
  if (self->view != nullptr) {
    g_signal_handlers_disconnect_by_data(self->view, self);
    // The weak pointer is removed before the field is cleared; otherwise GLib would write through
    // it when the view is finalized.
    g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
    self->view = nullptr;
  }
  G_OBJECT_CLASS(tovrik_input_method_parent_class)->dispose(object);
}

void tovrik_input_method_class_init(TovrikInputMethodClass* klass) {
  // Each WebKit virtual method set here points at its forwarder above; those not set keep the
  // parent class's.
  G_OBJECT_CLASS(klass)->dispose = tovrik_input_method_dispose;
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
  context->set_enable_preedit = set_enable_preedit;
  context->get_preedit = get_preedit;
  context->filter_key_event = filter_key_event;
  context->notify_focus_in = notify_focus_in;
  context->notify_focus_out = notify_focus_out;
  context->notify_cursor_area = notify_cursor_area;
  context->notify_surrounding = notify_surrounding;
  context->reset = reset;
}

}  // namespace

void attach_input_method(WebKitWebView* view) {
  // The new object starts with one reference, which is held here until the view takes its own.
  auto* self = static_cast<TovrikInputMethod*>(g_object_new(tovrik_input_method_get_type(), nullptr));
  self->view = view;
  // GLib clears view when the view is finalized; place_caret and ask_where_focus_lies check for
  // that.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
  g_signal_connect(view, "realize", G_CALLBACK(on_view_realize), self);
  g_signal_connect(view, "unrealize", G_CALLBACK(on_view_unrealize), self);
  // A view that is realized already gets no realize signal, so the client window is set at once.
  if (gtk_widget_get_realized(GTK_WIDGET(view))) on_view_realize(GTK_WIDGET(view), self);
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(self));
  // The view holds the context from here on; this first reference is given up, so the context
  // lives as long as the view keeps it.
  g_object_unref(self);
}

}  // namespace tovrik::shell
