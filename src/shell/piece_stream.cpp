#include "piece_stream.h"

#include <algorithm>
#include <cstring>

namespace tovrik::shell {
namespace {

struct TovrikPieceStream {
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
  gsize piece;
};

struct TovrikPieceStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(TovrikPieceStream, tovrik_piece_stream, G_TYPE_INPUT_STREAM)

TovrikPieceStream* as_piece_stream(GInputStream* stream) { return reinterpret_cast<TovrikPieceStream*>(stream); }

gssize piece_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  TovrikPieceStream* self = as_piece_stream(stream);
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(self->bytes, &size));
  const gsize n = std::min({count, self->piece, size - self->offset});
  if (n > 0) std::memcpy(buffer, data + self->offset, n);
  self->offset += n;
  return static_cast<gssize>(n);
}

// Memory never blocks, so the asynchronous read needs no worker thread: the task is
// answered now and its callback runs from the main loop.
void piece_read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                      GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  GError* error = nullptr;
  const gssize n = piece_read(stream, buffer, count, cancellable, &error);
  if (n < 0) g_task_return_error(task, error);
  else g_task_return_int(task, n);
  g_object_unref(task);
}

gssize piece_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void tovrik_piece_stream_finalize(GObject* object) {
  g_bytes_unref(reinterpret_cast<TovrikPieceStream*>(object)->bytes);
  G_OBJECT_CLASS(tovrik_piece_stream_parent_class)->finalize(object);
}

void tovrik_piece_stream_class_init(TovrikPieceStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tovrik_piece_stream_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = piece_read;
  input->read_async = piece_read_async;
  input->read_finish = piece_read_finish;
}

void tovrik_piece_stream_init(TovrikPieceStream* self) {
  self->bytes = nullptr;
  self->offset = 0;
  self->piece = 1;
}

}  // namespace

GInputStream* piece_stream_new(GBytes* bytes, gsize piece) {
  auto* self = static_cast<TovrikPieceStream*>(g_object_new(tovrik_piece_stream_get_type(), nullptr));
  self->bytes = g_bytes_ref(bytes);
  self->piece = piece == 0 ? 1 : piece;
  return G_INPUT_STREAM(self);
}

}  // namespace tovrik::shell
